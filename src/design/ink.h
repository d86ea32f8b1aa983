#pragma once

// The colour vocabulary of the interface: adaptive colours that carry one value
// for dark appearances and one for light ones, resolved each time they are drawn,
// and the seventeen named tokens every screen paints with.

#include <QColor>
#include <QtGlobal>

// A colour with a dark and a light form. Nothing is resolved when it is made; a
// widget resolves it for the scheme it is drawn in (Theme::isDark()).
class AdaptiveColor {
public:
    // An opaque colour from two 24-bit sRGB values #RRGGBB; bits above the
    // lowest 24 are ignored.
    static constexpr AdaptiveColor stock(quint32 dark, quint32 light)
    {
        return AdaptiveColor(dark & 0xFFFFFF, light & 0xFFFFFF, 1.0, 1.0);
    }
    // White at opacity `dark` in a dark appearance, black at opacity `light` in a light one.
    static constexpr AdaptiveColor wash(double dark, double light)
    {
        return AdaptiveColor(0xFFFFFF, 0x000000, dark, light);
    }
    // Colour `dark` at opacity `darkAlpha` in a dark appearance, `light` at
    // `lightAlpha` in a light one.
    static constexpr AdaptiveColor veil(quint32 dark, double darkAlpha, quint32 light, double lightAlpha)
    {
        return AdaptiveColor(dark & 0xFFFFFF, light & 0xFFFFFF, darkAlpha, lightAlpha);
    }
    // The same colour in both appearances.
    static constexpr AdaptiveColor fixed(quint32 rgb, double alpha = 1.0)
    {
        return AdaptiveColor(rgb & 0xFFFFFF, rgb & 0xFFFFFF, alpha, alpha);
    }

    QColor resolve(bool dark) const;
    // Resolved for the scheme the interface is drawn in now.
    QColor resolve() const;
    // The same colour at `opacity` times its own alpha.
    constexpr AdaptiveColor withOpacity(double opacity) const
    {
        return AdaptiveColor(m_dark, m_light, m_darkAlpha * opacity, m_lightAlpha * opacity);
    }

    constexpr quint32 darkRgb() const { return m_dark; }
    constexpr quint32 lightRgb() const { return m_light; }
    constexpr double darkAlpha() const { return m_darkAlpha; }
    constexpr double lightAlpha() const { return m_lightAlpha; }

    constexpr bool operator==(const AdaptiveColor&) const = default;

private:
    constexpr AdaptiveColor(quint32 dark, quint32 light, double darkAlpha, double lightAlpha)
        : m_dark(dark), m_light(light), m_darkAlpha(darkAlpha), m_lightAlpha(lightAlpha)
    {
    }
    quint32 m_dark;
    quint32 m_light;
    double m_darkAlpha;
    double m_lightAlpha;
};

// The interface's colour tokens, in declaration order.
namespace Ink {
inline constexpr AdaptiveColor page = AdaptiveColor::stock(0x08070B, 0xF4EFE6);
inline constexpr AdaptiveColor surface = AdaptiveColor::stock(0x100E13, 0xFCF8F1);
inline constexpr AdaptiveColor raised = AdaptiveColor::stock(0x16131B, 0xEAE3D6);
inline constexpr AdaptiveColor sunken = AdaptiveColor::stock(0x050408, 0xEEE8DC);
inline constexpr AdaptiveColor hairline = AdaptiveColor::wash(0.10, 0.12);
inline constexpr AdaptiveColor hairlineLit = AdaptiveColor::wash(0.18, 0.22);
// An edge that must be seen, at 3:1 or more against every ground of the kit:
// the rim of a sheet over its window, the track of a switch that is off.
inline constexpr AdaptiveColor edge = AdaptiveColor::wash(0.40, 0.48);
// Laid over a window while a sheet of it waits for the reader: it dims
// what the sheet keeps out of reach, at 1.5:1 or more from the undimmed
// grounds in both schemes. Black cannot do that over the dark grounds (they
// are nearly black already), so in dark it is a grey haze that lifts the
// ground and mutes the text on it, and the darker sheet stands out of it.
inline constexpr AdaptiveColor scrim = AdaptiveColor::veil(0x55525E, 0.62, 0x000000, 0.32);
// The rim of a sheet: seen at 3:1 or more against the sheet's own fill and
// against the layer beneath it, dimmed by the scrim (a window, or a lower
// sheet under an upper one), in both schemes.
inline constexpr AdaptiveColor rim = AdaptiveColor::wash(0.52, 0.72);
inline constexpr AdaptiveColor prose = AdaptiveColor::stock(0xF3EBE1, 0x1B1813);
inline constexpr AdaptiveColor proseDim = AdaptiveColor::stock(0xD4C9BC, 0x4A443B);
inline constexpr AdaptiveColor muted = AdaptiveColor::stock(0x948B82, 0x665D50);
inline constexpr AdaptiveColor faint = AdaptiveColor::stock(0x897F75, 0x6C6357);
inline constexpr AdaptiveColor ember = AdaptiveColor::stock(0xD4BA92, 0x805F33);
inline constexpr AdaptiveColor emberLit = AdaptiveColor::stock(0xF0E2C8, 0x6B4F27);
inline constexpr AdaptiveColor arcane = AdaptiveColor::stock(0xC66B72, 0xA8434B);
inline constexpr AdaptiveColor moss = AdaptiveColor::stock(0x7AAB88, 0x3F7256);
inline constexpr AdaptiveColor blood = AdaptiveColor::stock(0xC2453F, 0x8A2A26);
// A fully transparent colour, for strokes that are present but invisible.
inline constexpr AdaptiveColor clear = AdaptiveColor::fixed(0x000000, 0.0);
} // namespace Ink

// A 24-bit value as an opaque sRGB colour.
QColor colorFromHex(quint32 rgb);
