#include "contrast.h"

#include "accentpalette.h"
#include "tint.h"

#include <QtMath>
#include <utility>

namespace Contrast {

namespace {

double channel(double c)
{
    return c <= 0.03928 ? c / 12.92 : qPow((c + 0.055) / 1.055, 2.4);
}

} // namespace

double luminance(const QColor& color)
{
    const QColor c = color.toRgb();
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

QColor over(const QColor& top, const QColor& ground)
{
    const QColor t = top.toRgb();
    const QColor g = ground.toRgb();
    const double a = t.alphaF();
    return QColor::fromRgbF(float(t.redF() * a + g.redF() * (1 - a)),
                            float(t.greenF() * a + g.greenF() * (1 - a)),
                            float(t.blueF() * a + g.blueF() * (1 - a)));
}

double ratio(const QColor& foreground, const QColor& ground)
{
    const double a = luminance(over(foreground, ground));
    const double b = luminance(ground);
    return (qMax(a, b) + 0.05) / (qMin(a, b) + 0.05);
}

QList<Pair> kitPairs(bool dark)
{
    const AccentPalette accent = AccentPalette::ember();
    const std::pair<const char*, AdaptiveColor> grounds[] = {{"page", Ink::page},
                                                             {"surface", Ink::surface},
                                                             {"raised", Ink::raised},
                                                             {"sunken", Ink::sunken}};
    const std::pair<const char*, AdaptiveColor> texts[] = {
        {"prose", Ink::prose},   {"proseDim", Ink::proseDim}, {"muted", Ink::muted},
        {"faint", Ink::faint},   {"ember", Ink::ember},       {"emberLit", Ink::emberLit},
        {"arcane", Ink::arcane}, {"danger", Tint::danger},    {"success", Tint::success},
        {"info", Tint::info},    {"current", Tint::current},  {"heading", Tint::heading},
        {"accent", accent.base}, {"accent lit", accent.lit}};
    QList<Pair> pairs;
    auto add = [&](const QString& name, const AdaptiveColor& fg, const QColor& ground,
                   double least) {
        pairs.append({name, fg.resolve(dark), ground, least});
    };
    for (const auto& [groundName, ground] : grounds)
        for (const auto& [textName, fg] : texts)
            add(QStringLiteral("%1 on %2").arg(QLatin1String(textName), QLatin1String(groundName)),
                fg, ground.resolve(dark), text);

    // The focus ring is no text, but must stand out from every ground.
    for (const auto& [groundName, ground] : grounds)
        add(QStringLiteral("focus ring on %1").arg(QLatin1String(groundName)), Tint::focus,
            ground.resolve(dark), nonText);

    // Notices: their message, detail and action on the wash of their tone.
    const std::pair<const char*, AdaptiveColor> tones[] = {
        {"danger", Tint::danger}, {"info", Tint::info}, {"success", Tint::success}};
    for (const auto& [toneName, tone] : tones) {
        const QColor wash = over(tone.withOpacity(0.09).resolve(dark), Ink::surface.resolve(dark));
        const QString on = QStringLiteral(" on the %1 notice").arg(QLatin1String(toneName));
        add(QStringLiteral("prose") + on, Ink::prose, wash, text);
        add(QStringLiteral("proseDim") + on, Ink::proseDim, wash, text);
        add(QLatin1String(toneName) + on, tone, wash, text);
    }

    // A selected tile: its title and its detail line (proseDim there: muted
    // sinks below AA on the accent's wash) on that wash.
    for (const auto& [groundName, ground] : {grounds[1], grounds[2]}) {
        const QColor wash =
            over(accent.base.withOpacity(Tint::selectedWash).resolve(dark), ground.resolve(dark));
        const QString on =
            QStringLiteral(" on a selected tile over %1").arg(QLatin1String(groundName));
        add(QStringLiteral("selected text") + on, accent.lit, wash, text);
        add(QStringLiteral("detail") + on, Ink::proseDim, wash, text);
        // Its mark (the radio dot or the check box) tells it from the others
        // by shape; the mark must stand out from the wash it sits on.
        add(QStringLiteral("selected mark") + on, accent.base, wash, nonText);
    }

    // A selected tile's edge: no text, but what tells a chosen tile from the
    // others at a glance, so it stands 3:1 from every ground a tile lies on
    // and from the fill of an unselected tile beside it.
    for (const auto& [groundName, ground] : grounds)
        add(QStringLiteral("selected edge on %1").arg(QLatin1String(groundName)), accent.base,
            ground.resolve(dark), nonText);
    add(QStringLiteral("selected edge against an unselected tile"), accent.base,
        Ink::raised.resolve(dark), nonText);

    // Edges that carry a shape: the track of a switch that is off (sunken)
    // on every ground it lies on; its knob on that track.
    for (const auto& [groundName, ground] : grounds)
        add(QStringLiteral("edge on %1").arg(QLatin1String(groundName)), Ink::edge, ground.resolve(dark), nonText);
    // A sheet's rim, drawn on the sheet's own fill: against that fill, and
    // against whatever lies beneath the sheet, dimmed by the scrim (the
    // window under a sheet, a lower sheet under an upper one).
    const QColor rim = over(Ink::rim.resolve(dark), Ink::surface.resolve(dark));
    pairs.append({QStringLiteral("a sheet's rim on its own fill"), rim, Ink::surface.resolve(dark), nonText});
    for (const auto& [groundName, ground] : grounds)
        pairs.append({QStringLiteral("a sheet's rim against a dimmed %1 beneath").arg(QLatin1String(groundName)), rim,
                      over(Ink::scrim.resolve(dark), ground.resolve(dark)), nonText});
    // The scrim over each ground, told from that ground undimmed.
    for (const auto& [groundName, ground] : grounds)
        pairs.append({QStringLiteral("a %1 dimmed beneath a sheet against it undimmed").arg(QLatin1String(groundName)),
                      over(Ink::scrim.resolve(dark), ground.resolve(dark)), ground.resolve(dark), dimmed});
    add(QStringLiteral("an off switch's knob on its track"), Ink::proseDim, Ink::sunken.resolve(dark), nonText);

    // Filled buttons: the page colour on the accent and on danger.
    add(QStringLiteral("page on a filled button"), Ink::page, accent.base.resolve(dark), text);
    add(QStringLiteral("page on a destructive button"), Ink::page, Tint::danger.resolve(dark),
        text);
    return pairs;
}

} // namespace Contrast
