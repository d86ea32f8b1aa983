/*
 * Builds the studio's fields and tone sliders from draft enums, so identifiers, labels and pole
 * words come from the enum and not from the caller.
 */
#include "studio/studiofields.h"

StudioField* makeStudioField(HostAPI::DraftField field, StudioFieldArgs args, QWidget* parent)
{
    args.rawValue = wire::rawValue(field);
    args.label = HostAPI::label(field);
    return new StudioField(std::move(args), parent);
}

// A control missing from that table gives two empty words.
std::pair<QString, QString> tonePoles(HostAPI::DraftControl control)
{
    // Every draft control has its pair of words in the slider's table.
    return BipolarSlider::poles(wire::rawValue(control)).value_or(std::pair<QString, QString>());
}

BipolarSlider* makeToneSlider(HostAPI::DraftControl control, int value, QWidget* parent)
{
    const auto [left, right] = tonePoles(control);
    return new BipolarSlider(left, right, value, parent);
}
