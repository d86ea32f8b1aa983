/*
 * Counts open batches on the store and, as the last one closes, emits what was held back; a
 * closing store emits nothing.
 */
#include "changebatch.h"

#include "storyfields.h"

#include <utility>

ChangeBatch::ChangeBatch(StoryStore& store) : m_store(&store)
{
    ++store.m_f->batchDepth;
}

ChangeBatch::~ChangeBatch()
{
    if (!m_store)
        return;
    StoryStore::Fields& f = *m_store->m_f;
    if (--f.batchDepth > 0 || m_store->m_closing)
        return;
    // Emptied before emitting, so signals held by a batch that a slot opens go into a fresh list.
    const std::vector<StoryStore::Fields::HeldSignal> held = std::exchange(f.deferredSignals, {});
    for (const auto& [sender, signal] : held) {
        // Any slot may delete the store, so this is asked before each emission.
        if (!StoryStore::alive(m_store))
            return;
        signal.invoke(sender, Qt::DirectConnection);
    }
}
