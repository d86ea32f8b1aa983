/*
 * Holds the chosen stock and accent, read from the settings at construction and written back on
 * each change. The palette is worked out from the accent and kept beside it, so the two must
 * change together. A setter ignores an unchanged value; otherwise it updates the members, emits,
 * and writes the setting last, so directly called slots see the new state before it is stored.
 * driveTheme hands the current state to the shared Theme, then keeps it in step through the
 * signals.
 */
#include "appearance.h"

#include "theme.h"

#include <QColor>
#include <QMetaType>
#include <QSettings>

#include <cmath>

namespace {
const QString stockKey = QStringLiteral("appearance.stock");
const QString accentKey = QStringLiteral("appearance.accentHex");

// Goes by the stored type, not by what QVariant could convert: a bool or a text is refused.
bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Short: case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

quint32 low32(const QVariant& value)
{
    if (value.typeId() == QMetaType::ULongLong)
        return quint32(value.toULongLong());
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return Appearance::defaultAccent;
        // The integer part, cut to its low 32 bits.
        const double whole = std::trunc(d);
        // fmod keeps the sign, so a negative remainder is shifted up by 2^32: -1.0 becomes
        // 4294967295, as the integer -1 does below. Reducing first also keeps the cast within
        // qint64's range.
        const double wrapped = std::fmod(whole, 4294967296.0);
        return quint32(qint64(wrapped < 0 ? wrapped + 4294967296.0 : wrapped));
    }
    return quint32(quint64(value.toLongLong()));
}
} // namespace

Appearance::Appearance(QSettings& settings, QObject* parent)
    : QObject(parent), m_settings(settings)
{
    const QVariant stored = settings.value(stockKey);
    const auto stock = stored.typeId() == QMetaType::QString ? stockFromRaw(stored.toString()) : std::nullopt;
    // A missing, non-text or unknown value ends up as dark.
    m_stock = (stock == Stock::system || stock == Stock::light) ? *stock : Stock::dark;

    const QVariant accent = settings.value(accentKey);
    // An absent key gives an invalid QVariant, which fails this test and leaves accent and palette
    // at their initial values.
    if (isNumber(accent)) {
        m_accentHex = low32(accent);
        m_palette = paletteFor(m_accentHex);
    }
}

void Appearance::use(Stock stock)
{
    if (stock == m_stock)
        return;
    m_stock = stock;
    emit stockChanged(stock);
    m_settings.setValue(stockKey, rawValue(stock));
}

void Appearance::useAccentHex(quint32 hex)
{
    if (hex == m_accentHex)
        return;
    // Both values change before anyone is told, so an observer of either
    // never sees an accent with the palette of another.
    const AccentPalette palette = paletteFor(hex);
    // Different accents can share a palette: 0x01123456 and 0x123456 differ only above the 24 bits
    // fromHex keeps, so only accentHexChanged is emitted.
    const bool paletteMoved = !(palette == m_palette);
    m_accentHex = hex;
    m_palette = palette;
    emit accentHexChanged(hex);
    if (paletteMoved)
        emit paletteChanged();
    m_settings.setValue(accentKey, qint64(hex));
}

// These texts are what the settings hold; after changing one, choices already stored under the old
// text would load as dark.
QString Appearance::rawValue(Stock stock)
{
    switch (stock) {
    case Stock::system: return QStringLiteral("system");
    case Stock::light: return QStringLiteral("light");
    case Stock::dark: return QStringLiteral("dark");
    }
    return {};
}

std::optional<Appearance::Stock> Appearance::stockFromRaw(const QString& raw)
{
    for (Stock s : allStocks())
        if (raw == rawValue(s))
            return s;
    return std::nullopt;
}

QString Appearance::title(Stock stock)
{
    switch (stock) {
    case Stock::system: return QStringLiteral("System");
    case Stock::light: return QStringLiteral("Light");
    case Stock::dark: return QStringLiteral("Dark");
    }
    return {};
}

// An empty result is a third answer, given for system, and reaches Theme as such, so it must not
// be folded into false.
std::optional<bool> Appearance::preferredDark(Stock stock)
{
    switch (stock) {
    case Stock::system: return std::nullopt;
    case Stock::light: return false;
    case Stock::dark: return true;
    }
    return std::nullopt;
}

AccentPalette Appearance::paletteFor(quint32 hex)
{
    // Compares all 32 bits, so a value differing from defaultAccent only above the low 24 is
    // derived instead.
    return hex == defaultAccent ? AccentPalette::ember() : AccentPalette::fromHex(hex);
}

std::optional<quint32> Appearance::hexOf(const QColor& color)
{
    if (!color.isValid())
        return std::nullopt;
    const QColor rgb = color.toRgb();
    if (!rgb.isValid())
        return std::nullopt;
    const auto channel = [](float c) -> quint32 {
        double v = c;
        if (!(v > 0.0))
            v = 0.0;
        else if (v > 1.0)
            v = 1.0;
        // Rounds half up, so 0.5 gives 128; alpha plays no part in the result.
        return quint32(std::floor(v * 255.0 + 0.5));
    };
    // Extended-range colours carry components outside 0…1; they clamp.
    const QColor ext = color.toExtendedRgb();
    return (channel(ext.redF()) << 16) | (channel(ext.greenF()) << 8) | channel(ext.blueF());
}

const QList<AccentSwatch>& Appearance::swatches()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid between
    // calls.
    static const QList<AccentSwatch> list{
        {QStringLiteral("champagne"), QStringLiteral("Champagne"), 0xD4BA92},
        {QStringLiteral("gilt"), QStringLiteral("Gilt"), 0xD0AE72},
        {QStringLiteral("brass"), QStringLiteral("Brass"), 0xC9A227},
        {QStringLiteral("ember"), QStringLiteral("Ember"), 0xE5762A},
        {QStringLiteral("rust"), QStringLiteral("Rust"), 0xC0562F},
        {QStringLiteral("cinnabar"), QStringLiteral("Cinnabar"), 0xC2453F},
        {QStringLiteral("rose"), QStringLiteral("Rose"), 0xC66B72},
        {QStringLiteral("wisteria"), QStringLiteral("Wisteria"), 0x9A7CC8},
        {QStringLiteral("tide"), QStringLiteral("Tide"), 0x4E9FB5},
        {QStringLiteral("moss"), QStringLiteral("Moss"), 0x7AAB88},
    };
    return list;
}

void Appearance::driveTheme()
{
    Theme& theme = Theme::instance();
    // The constructor emits nothing, so the loaded state is pushed here before the signals take
    // over. Each call adds its own connections, so a second call would apply later changes twice.
    theme.setPalette(m_palette);
    theme.setPreferredDark(preferredDark(m_stock));
    connect(this, &Appearance::paletteChanged, &theme, [this] { Theme::instance().setPalette(m_palette); });
    connect(this, &Appearance::stockChanged, &theme,
            [](Stock stock) { Theme::instance().setPreferredDark(preferredDark(stock)); });
}
