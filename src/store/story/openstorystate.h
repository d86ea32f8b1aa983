#pragma once

// The story open on screen: the story as the store holds it, the one being
// opened, the cursor for older turns, the erase held back in its undo
// window, and what the reader has not sent or saved yet in the reader-power
// pages, per story. The store's story files (story/) change it; opening
// another story or ending the session starts it over (the reader's drafts
// stay with their stories until the session ends).

#include "gamestate.h"
#include "story/pendingerase.h"
#include "story/undowindowtimer.h"
#include "storypage.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>

#include <optional>

namespace Store {

class OpenStoryState final : public QObject {
    Q_OBJECT
public:
    // ---- Observed ----
    std::optional<Domain::Story> story;
    std::optional<QString> openingStoryID;
    std::optional<qint64> nextTurnPageBefore;
    bool isLoadingEarlierTurns = false;
    std::optional<PendingErase> pendingErase;
    bool isConfirmingErase = false;
    // Unsaved tabletop state and unsent reader text, by story id.
    QMap<QString, Domain::GameState> readerGameDrafts;
    QMap<QString, QString> readerCarryDrafts;

    // ---- Plain ----
    // Moves with every story opened or closed: a task remembers it at its
    // start and drops its result when it has moved on.
    quint64 epoch = 0;
    // The undo window's timer.
    UndoWindowTimer eraseTimer;
    // The unsaved tabletop state of sessions that ended, by the draft
    // identity they were kept under: nothing else keeps it, and the same
    // reader signed in again finds it (only while the app runs).
    QHash<QString, QMap<QString, Domain::GameState>> gameDraftsSetAside;

signals:
    void storyChanged();
    void openingStoryIDChanged();
    void nextTurnPageBeforeChanged();
    void isLoadingEarlierTurnsChanged();
    void pendingEraseChanged();
    void isConfirmingEraseChanged();
    void readerGameDraftsChanged();
    void readerCarryDraftsChanged();
};

} // namespace Store
