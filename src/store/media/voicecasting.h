#pragma once

// The role a character's voice should suit, read from the character's role,
// nature, mood, archetypes, age and pronouns, and the host voices each role
// prefers. The narrator's own slot is the one `narrator` role.

#include "continuitystate.h"

#include <QString>
#include <QStringList>

enum class VoiceCasting { narrator, femaleLead, maleLead, villain, elder, neutral };

namespace VoiceCastings {

// The role of a cast member's voice; never `narrator`.
VoiceCasting casting(const Domain::Character& character);
// The raw value, equal to the case name ("femaleLead").
QString rawValue(VoiceCasting casting);
// The host voice names the role prefers, in order of preference.
const QStringList& preferredNames(VoiceCasting casting);

// ---- The steps, public for their tests ----
// An age text that names old age or holds a number from 60 to 120.
bool isElderly(const QString& age);
// The first pronoun of a "she/her" text, lower-cased ("she").
QString pronounSubject(const QString& pronouns);

} // namespace VoiceCastings
