#pragma once

// The tabletop page's plain rules: the saved state of a story, which sheet
// stands for the selection, the rolls its passages used, a new sheet, the
// target a reader typed, and the words a roll and a modifier are shown with.

#include "gamestate.h"
#include "story.h"

#include <QSet>
#include <QString>
#include <optional>

namespace Tabletop {

// The story's saved tabletop state; the empty one without story, reader state or game.
Domain::GameState savedGame(const std::optional<Domain::Story>& story);
// Whether the story plays in tabletop mode (the setting compared exactly).
bool isActive(const std::optional<Domain::Story>& story);
// The selected sheet's position, else the first sheet's; none without sheets.
std::optional<int> sheetIndex(const Domain::GameState& game, const QString& selectedID);
// The roll ids that the loaded passages' moves carry.
QSet<QString> usedRolls(const std::optional<Domain::Story>& story);
// The rolls of the story, the last stored first.
QList<Domain::GameRoll> rollsNewestFirst(const std::optional<Domain::Story>& story);
// A fresh sheet for `game`: the first is named after the protagonist.
Domain::CharacterSheet newSheet(const Domain::GameState& game, const std::optional<Domain::Story>& story);

// The number to meet or beat: none for a blank text; throws the host-shaped
// 400 "invalid_target" for anything but an optionally signed run of ASCII
// digits within 64 bits.
std::optional<qint64> parseTarget(const QString& typed);

// "Wits (+0)", "Luck (-1)".
QString modifierEntry(const Domain::GameAttribute& attribute);
// The label, or the expression when the label is empty.
QString rollTitle(const Domain::GameRoll& roll);
// "4 + 6 + 2", "17 − 1" (a true minus sign), "" for no dice and no modifier.
QString diceLine(const Domain::GameRoll& roll);
// "Met 12" or "Below 12"; empty without a target.
QString outcomeLine(const Domain::GameRoll& roll);

} // namespace Tabletop
