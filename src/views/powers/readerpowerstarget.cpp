/*
 * Translates the sheet's pages to raw names and back through one table, and builds a target's id
 * from them.
 */
#include "powers/readerpowerstarget.h"

#include <array>
#include <utility>

namespace {

// A screen without an entry here gets an empty raw value and cannot be found by name.
constexpr std::array<std::pair<ReaderPowerScreen, const char*>, 6> screens{{
    {ReaderPowerScreen::shape, "shape"},
    {ReaderPowerScreen::hearth, "hearth"},
    {ReaderPowerScreen::keepsakes, "keepsakes"},
    {ReaderPowerScreen::places, "places"},
    {ReaderPowerScreen::fork, "fork"},
    {ReaderPowerScreen::tabletop, "tabletop"},
}};

} // namespace

QString rawValue(ReaderPowerScreen screen)
{
    for (const auto& [value, raw] : screens)
        if (value == screen)
            return QString::fromLatin1(raw);
    return {};
}

std::optional<ReaderPowerScreen> readerPowerScreen(const QString& raw)
{
    for (const auto& [value, text] : screens)
        if (raw == QLatin1String(text))
            return value;
    return std::nullopt;
}

// Keepsakes for turn "t7" gives "keepsakes:t7"; without a turn it gives "keepsakes:tail".
QString ReaderPowersTarget::id() const
{
    return rawValue(screen) + QLatin1Char(':') + turnID.value_or(QStringLiteral("tail"));
}
