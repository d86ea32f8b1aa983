/*
 * Marks an activity as busy in a store that may be gone before the mark is taken back.
 */
#include "busyscope.h"

#include "storystore.h"

BusyScope::BusyScope(StoryStore& store, Store::Busy member) : m_store(&store), m_member(member)
{
    store.insertBusy(member);
}

BusyScope::~BusyScope()
{
    release();
}

void BusyScope::release()
{
    // A repeated release, such as the destructor's after an explicit one, must not clear a mark
    // another scope has since set.
    if (!std::exchange(m_held, false))
        return;
    if (StoryStore::alive(m_store))
        m_store->removeBusy(m_member);
}
