#pragma once

// The bar docked over the composer while an erased passage waits in the
// store's undo window: "Passage <n> erased." with Undo, which takes the erase
// back before anything reaches the host. It slides in and fades over 0.2 s
// unless motion is reduced.

#include "story/pendingerase.h"

#include <QWidget>

class Notice;
class QGraphicsOpacityEffect;
class StoryStore;

class EraseUndoBar : public QWidget
{
    Q_OBJECT
public:
    EraseUndoBar(StoryStore& store, Store::PendingErase pending, QWidget* parent = nullptr);

    static QString message(int sequence)
    {
        return QStringLiteral("Passage %1 erased.").arg(sequence);
    }
    const Store::PendingErase& pending() const { return m_pending; }
    Notice* notice() const { return m_notice; }
    // Its own Undo took the erase back (rather than the window closing).
    bool undone() const { return m_undone; }

private:
    StoryStore& m_store;
    Store::PendingErase m_pending;
    Notice* m_notice;
    bool m_undone = false;
};
