#pragma once

// Holds back the store's change signals while it lives: each signal raised
// meanwhile is emitted once, in the order first raised, when the outermost
// batch closes. A reset wrapped in a batch reaches no slot half done, and no
// slot can re-enter the store in the middle of it.

#include <QPointer>

class StoryStore;

class ChangeBatch {
public:
    explicit ChangeBatch(StoryStore& store);
    ~ChangeBatch();
    ChangeBatch(const ChangeBatch&) = delete;
    ChangeBatch& operator=(const ChangeBatch&) = delete;

private:
    QPointer<StoryStore> m_store;
};
