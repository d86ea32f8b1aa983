#pragma once

// The reader's move while the host writes it. It is kept on disk from the
// moment it is made until the move is known to be written or given up, so a
// dropped stream or a restart can still tell whether it was written.
//
// Its JSON is the store's own, never the host's: exactly the keys "storyID",
// "mode", "text", "turnCount", "director", "rollID" and "revision", absent
// optionals left out. Reading is strict: the first four keys are required
// with their JSON types; a mode or direction this version does not know makes
// the record unreadable; null means absent for the optional keys; other keys
// are ignored.

#include "domainenums.h"
#include "turngeneration.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QSettings;
struct DirectionDraft;

namespace Domain {
struct Story;
struct Turn;
}

namespace Store {

struct PendingAction {
    QString storyID;
    Domain::ActionMode mode = Domain::ActionMode::act;
    // Trimmed at both ends; empty only for the continue mode.
    QString text;
    // The sequence of the story's last loaded turn when the move was made (0: none).
    qint64 turnCount = 0;
    std::optional<Domain::DirectorIntent> director = {};
    // Exactly as the caller passed it.
    std::optional<QString> rollID = {};
    // The story's revision when the move was made; older records may lack it.
    std::optional<qint64> revision = {};

    QByteArray encoded() const;
    // None for bytes that are no readable record.
    static std::optional<PendingAction> decoded(const QByteArray& bytes);
    // The move kept in `settings` for `storyID`; none when nothing readable is
    // kept for that story. Looking never changes what is kept.
    static std::optional<PendingAction> keptFor(const QSettings& settings, const QString& storyID);

    // Whether `turn` is this move written: the same mode, trimmed text,
    // direction and roll id.
    bool isCarriedBy(const Domain::Turn& turn) const;
    // The direction a page's copy holds as handed back, as the move it was
    // sent as (a direction is sent as a continue); none for words that were
    // only typed.
    static std::optional<PendingAction> handedBack(const QString& storyID, const DirectionDraft& draft);
    // Whether a passage of `story` after `turnCount` carries this move.
    bool isWrittenIn(const Domain::Story& story) const;
    // Whether `story` shows written the direction a page's copy holds as
    // handed back: a direction by a passage that carries it, a rewrite by a
    // version of its passage it did not have when the rewrite was asked.
    // False for words that were only typed.
    static bool isHandedBackWrittenIn(const DirectionDraft& draft, const Domain::Story& story);

    friend bool operator==(const PendingAction&, const PendingAction&) = default;
};

// A rewrite asked for with the reader's own direction. Nothing keeps it on
// disk (a rewrite is no move of the composer's), so the store holds it from
// the moment it is asked until the story shows it written, and when it gives
// it up first, its words go back to the direction page of its story.
struct PendingRewrite {
    QString storyID;
    // Trimmed, never empty.
    QString text;
    Domain::DirectorIntent director = Domain::DirectorIntent::retone;
    // The passage it rewrites, and how many versions it had when asked.
    qint64 turnSequence = 0;
    qint64 versions = 0;
    // The host said it wrote nothing of it, and it has not been sent since.
    bool knownUnwritten = false;

    // The rewrite of the open story's latest passage; none without words or
    // passage.
    static std::optional<PendingRewrite> of(const Domain::Story& story, std::optional<Domain::DirectorIntent> director,
                                            const std::optional<QString>& text);
    bool isSentAs(const TurnGeneration::Origin& origin) const;
    bool isWrittenIn(const Domain::Story& story) const;
    // As the direction page's copy takes it back: marked with its passage
    // while the host may still write it, as plain words once it is known not to.
    DirectionDraft handedBack() const;
};

} // namespace Store
