#pragma once

// What the cast pane, its cards and the cast editor show and send, as pure
// functions of the story, the store's portrait state and the editor's copy.
// The widgets only lay these values out.

#include "characterseed.h"
#include "continuitystate.h"
#include "inspector/castediting.h"
#include "settingscontracts.h"
#include "story.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace Cast {

// ---- Positions in the story memory ------------------------------------------

// The memory holds the seeded cast first, in seed order: the protagonist at
// 0, companion i at i + 1, other j at C + 1 + j (C companions).
int protagonistPosition();
int companionPosition(const Domain::Story& story, int index);
int otherPosition(const Domain::Story& story, int index);
// The id of the memory character at a position, or "" when there is none.
QString memoryID(const Domain::Story& story, int position);
// The memory character a seeded card stands for: the one at its position,
// when its name agrees with the seed's (trimmed, in any case). A memory out
// of step with the seed (a cast change the memory has not caught up with)
// matches no one, so the card never shows or asks for another's portrait.
std::optional<Domain::Character> seededCharacter(const Domain::Story& story, int position,
                                                 const Domain::CharacterSeed& seed);
// The memory characters past the seeded cast, without those a seeded other
// was taken over from (by exact `storytellerID`), in memory order.
QList<Domain::Character> storytellerPeople(const Domain::Story& story);
// The character whose visual bible a card at this position opens: none while
// visuals are off or the memory holds no one there.
std::optional<Domain::Character> visualBible(const Domain::Story& story, int position);

// ---- The card of a story-memory character -------------------------------------

struct CastEntry {
    struct Mark {
        QString text;
        bool isPlayer = false;
        friend bool operator==(const Mark&, const Mark&) = default;
    };
    struct Line {
        QString label;
        QString text;
        friend bool operator==(const Line&, const Line&) = default;
    };
    QList<Mark> marks;
    QList<Line> portrait;
    QList<Line> lines;
    QStringList relationships;
    QStringList secrets;
    friend bool operator==(const CastEntry&, const CastEntry&) = default;

    CastEntry() = default;
    CastEntry(const Domain::Character& character, const Domain::ContinuityState& continuity);
    // The trimmed text, or none when it is blank or a bare record id.
    static std::optional<QString> prose(const QString& text);
};

// The identity name of a memory character: its name, else "Your character"
// for the reader's own, else "Unnamed".
QString characterDisplayName(const Domain::Character& character);
// The age and role, trimmed, blanks left out, joined by " · ".
QString headline(const QString& age, const QString& role);

// ---- The card of a seeded character -----------------------------------------

struct Dossier {
    QString name;
    QString pronouns;        // trimmed; "" shows nothing
    QString headline;
    QList<CastEntry::Line> lines;
    QStringList voiceLines;
    QStringList secrets;     // trimmed, blanks dropped, repeats kept
    friend bool operator==(const Dossier&, const Dossier&) = default;

    Dossier(const Domain::CharacterSeed& seed, bool isReader);
};

// ---- The portrait header ------------------------------------------------------

struct PortraitState {
    std::optional<Domain::CharacterPortrait> portrait;
    bool busy = false;
};
PortraitState portraitState(const QString& characterID,
                            const QMap<QString, Domain::CharacterPortrait>& portraits,
                            const std::optional<QString>& drawing, const QSet<QString>& pending);

// ---- The cast editor ----------------------------------------------------------

inline const QStringList pronounOptions = {QStringLiteral("he/him"), QStringLiteral("she/her"),
                                           QStringLiteral("they/them")};
QString editorTitle(const CastEditing::Target& target);
bool isProtagonist(const CastEditing::Target& target);
// The pronouns after a tap on a chip: a second tap clears, but never the protagonist's.
QString tappedPronouns(const QString& current, const QString& option, const CastEditing::Target& target);
// Whether any of the ten voice fields holds something.
bool voiceWritten(const Domain::VoiceProfile& voice);
// Each trimmed, blanks dropped, order and repeats kept.
QStringList cleanedSecrets(const QStringList& secrets);
// The member as the story holds it now; none for a companion being added or
// someone no longer there.
std::optional<Domain::CharacterSeed> dossierNow(const Domain::Story& story, const CastEditing::Target& target);
// The key a cast member keeps whatever its place among the companions or
// the others (which a removal elsewhere gives to another): its memory
// character's id when it carries one, else its name, trimmed and in lower
// case; the protagonist and a memory character are keyed by what they are.
// A companion being added is "companion-new".
QString memberIdentity(const CastEditing::Target& target, const Domain::CharacterSeed& opened);
// A companion or other found in the story now, by identity: the one at its
// place when it still reads as `opened` or as `mine`, else any that does,
// else the only one of its key (the one at its place among several); none
// when it is no longer there. Other members as `dossierNow`.
struct MemberNow {
    std::optional<Domain::CharacterSeed> dossier;
    std::optional<int> position;
};
MemberNow memberNow(const Domain::Story& story, const CastEditing::Target& target,
                    const Domain::CharacterSeed& opened, const Domain::CharacterSeed& mine);
// Whether two dossiers say the same in every field the editor shows (secrets
// as they are sent).
bool sameDossier(const Domain::CharacterSeed& a, const Domain::CharacterSeed& b);
// A dossier as lines of "Field: text", blanks left out, to read beside the reader's.
QString dossierText(const Domain::CharacterSeed& seed);
// Whether the target is a companion being added (it has no host copy yet).
bool isNewCompanion(const CastEditing::Target& target);
// A companion being added, against the companions the host holds `now`:
// one added since the editor opened (not among `opened`) that is the
// reader's own in every field is a save already made (its answer lost); one
// added under the same name, not yet `seen`, is the same companion made
// elsewhere; anything else leaves the addition to go ahead.
struct NewCompanionNow {
    enum class Found { none, readersOwn, madeElsewhere } found = Found::none;
    std::optional<Domain::CharacterSeed> theirs;  // the one made elsewhere
};
NewCompanionNow newCompanionNow(const QList<Domain::CharacterSeed>& opened, const QList<Domain::CharacterSeed>& seen,
                                const QList<Domain::CharacterSeed>& now, const Domain::CharacterSeed& mine);
// The cast change Save sends; `problem` set instead when the protagonist has no pronouns.
struct EditorSave {
    std::optional<HostAPI::UpdateCastRequest> request;
    QString problem;
};
EditorSave editorSave(const CastEditing::Target& target, const Domain::CharacterSeed& dossier,
                      std::optional<qint64> revision);

} // namespace Cast
