#pragma once

// Holds one member in the store's `busy` set from construction until release
// or destruction, whatever way the operation ends (also when its task is torn
// down with the store).

#include "busy.h"

#include <QPointer>

class StoryStore;

class BusyScope {
public:
    BusyScope(StoryStore& store, Store::Busy member);
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

    void release();

private:
    QPointer<StoryStore> m_store;
    Store::Busy m_member;
    bool m_held = true;
};
