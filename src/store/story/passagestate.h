#pragma once

// The passage road: the passage being written and its stream, the copy the
// host settled on, the move that failed (what "Try again" sends again, and
// the revision it failed at), and the notices the stream gave: the host's
// own and those of frame kinds this version cannot read. The store's passage
// files (story/) change it.

#include "story/pendingaction.h"
#include "taskhandle.h"
#include "trouble.h"
#include "turngeneration.h"

#include <QList>
#include <QObject>
#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>

namespace Store {

class PassageState final : public QObject {
    Q_OBJECT
public:
    // ---- Observed ----
    std::optional<TurnGeneration> generation;
    std::optional<qint64> failedRevision;
    std::optional<TurnGeneration::Origin> lastFailedOrigin;
    std::optional<Trouble> hostNotice;
    std::optional<Trouble> protocolNotice;
    QList<Trouble> protocolNoticeLog;

    // ---- Plain ----
    // Moves with every stream begun or ended: a stream's task remembers it
    // and stops once it has moved on.
    quint64 epoch = 0;
    std::optional<TaskHandle> streamTask;
    std::optional<Domain::Story> settledStory;
    // The stored move as last written to the settings file; empty: none known written.
    QByteArray writtenMove;
    // Counts the changes this store made to the stored move: a write that
    // ends after another change is not taken as the stored move's.
    quint64 moveChanges = 0;
    // The rewrite with the reader's direction not yet seen written, while it
    // is written, offered by "Try again" or checked.
    std::optional<PendingRewrite> keptRewrite;
    // When the reader's last move was started (clock milliseconds): a move
    // asked for again within the double-press window of it is not sent.
    std::optional<qint64> moveStartedAt;
    // A reconnect cut the rejoin's wait short.
    bool rejoinNudged = false;
    // Frame kinds already noticed this run (at most 100: later kinds are not noticed).
    QSet<QString> seenUnknownFrames;

signals:
    void generationChanged();
    void failedRevisionChanged();
    void lastFailedOriginChanged();
    void hostNoticeChanged();
    void protocolNoticeChanged();
    void protocolNoticeLogChanged();
};

} // namespace Store
