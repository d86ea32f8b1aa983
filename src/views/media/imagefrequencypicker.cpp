/*
 * Offers the image frequencies as a column of chips of which one is marked. A click is only
 * reported to the owner through the callback, and the mark is set by setFrequency, which the owner
 * calls with the value in force. The table of frequencies and m_chips run in parallel, and both
 * the marking and the lookup rely on that.
 */
#include "imagefrequencypicker.h"

#include "choicegroup.h"
#include "selectchip.h"
#include "smallcontrols.h"
#include "spacing.h"

#include <QVBoxLayout>

using Domain::ImageFrequency;

namespace {
// The order here is the order on screen and also the index into m_chips. A value added to the enum
// needs an entry here to get a chip, and a case in both title and detail.
constexpr ImageFrequency frequencies[] = {ImageFrequency::off, ImageFrequency::sparse, ImageFrequency::cinematic,
                                          ImageFrequency::lavish, ImageFrequency::unlimited};
}

QString ImageFrequencyPicker::title(ImageFrequency frequency)
{
    switch (frequency) {
    case ImageFrequency::off: return QStringLiteral("Off");
    case ImageFrequency::sparse: return QStringLiteral("Sparse");
    case ImageFrequency::cinematic: return QStringLiteral("Cinematic");
    case ImageFrequency::lavish: return QStringLiteral("Lavish");
    case ImageFrequency::unlimited: return QStringLiteral("Unlimited");
    }
    // Reached only by a value outside the cases above, which gets an empty title.
    return {};
}

QString ImageFrequencyPicker::detail(ImageFrequency frequency)
{
    switch (frequency) {
    case ImageFrequency::off: return QStringLiteral("no shots");
    case ImageFrequency::sparse: return QStringLiteral("major beats and scene ends");
    case ImageFrequency::cinematic: return QStringLiteral("up to 1 per turn");
    case ImageFrequency::lavish: return QStringLiteral("up to 3 per turn");
    case ImageFrequency::unlimited: return QStringLiteral("director's call, 8 max");
    }
    return {};
}

ImageFrequencyPicker::ImageFrequencyPicker(Args args, QWidget* parent)
    : QWidget(parent), m_onChange(std::move(args.onChange))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::item);
    column->addWidget(new SectionLabel(QStringLiteral("How often"), Ink::muted, this));
    // One set of tiles, one width.
    auto* group = new ChoiceGroup({.pick = ChoiceGroup::Pick::one, .oneWidth = true}, this);
    for (const ImageFrequency frequency : frequencies) {
        auto* chip = new SelectChip({.title = title(frequency), .detail = detail(frequency)}, this);
        chip->setObjectName(QStringLiteral("images.frequency.") + wire::rawValue(frequency));
        // The frequency is captured by value, so each chip keeps reporting its own after the loop
        // has moved on.
        connect(chip, &QAbstractButton::clicked, this, [this, frequency] {
            if (m_onChange)
                m_onChange(frequency);
        });
        column->addWidget(chip, 0, Qt::AlignLeft);
        group->add(chip);
        // Appended once per pass of the loop, which keeps position i here matched to
        // frequencies[i].
        m_chips.append(chip);
    }
    // Comes after the loop because it walks m_chips. Any earlier, there would be no chip to mark.
    setFrequency(args.frequency, args.isBusy);
}

void ImageFrequencyPicker::setFrequency(ImageFrequency frequency, bool isBusy)
{
    // Every chip is set, not just the new one, so the old mark is cleared in the same pass:
    // cinematic turns on index 2 and turns off 0, 1, 3 and 4.
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setOn(frequencies[i] == frequency);
    // Disabling the picker disables its child chips too, so no choice can be clicked while busy,
    // though the current mark still shows.
    setEnabled(!isBusy);
}

// Finds the chip by its position in the table. The result is null for a value the table does not
// list, so callers need to allow for that.
SelectChip* ImageFrequencyPicker::chip(ImageFrequency frequency) const
{
    for (int i = 0; i < m_chips.size(); ++i) {
        if (frequencies[i] == frequency)
            return m_chips[i];
    }
    return nullptr;
}
