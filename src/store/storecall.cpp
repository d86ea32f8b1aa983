/*
 * Notes at construction which epoch and endpoint a call belongs to, then compares them with the
 * store's live fields after the wait to decide whether the answer still counts.
 */
#include "storecall.h"

#include "storyfields.h"

StoreCall::StoreCall(StoryStore& store, Args args)
    : m_store(&store),
      m_scope(args.scope),
      m_reports(args.reports),
      m_stream(args.stream),
      m_task(std::move(args.task)),
      m_client(std::move(args.client)),
      m_endpoint(store.m_f->session.endpoint)
{
    switch (m_scope) {
    case Scope::store:
        break;
    case Scope::session:
        m_epoch = store.m_f->session.epoch;
        break;
    case Scope::story:
        // If an operation began in epoch 4 and the story is at 5 by now, passing 4 makes
        // isCurrent() false at once; reading the field would give 5 and let the answer in.
        m_epoch = args.epoch.value_or(store.m_f->openStory.epoch);
        break;
    case Scope::stream:
        m_epoch = args.epoch.value_or(store.m_f->passage.epoch);
        break;
    }
    if (args.busy)
        m_busy.emplace(store, *args.busy);
}

bool StoreCall::isCurrent() const
{
    // Comes first because the store can go during a wait, and everything below reads through it.
    if (!StoryStore::alive(m_store) || (m_task && m_task->isCancelled()))
        return false;
    const auto& fields = *m_store->m_f;
    switch (m_scope) {
    case Scope::store:
        return true;
    case Scope::session:
        // An answer for another host or an ended session lands nowhere.
        return fields.session.endpoint == m_endpoint && fields.session.epoch == m_epoch;
    case Scope::story:
        return fields.openStory.epoch == m_epoch && (!m_stream || fields.passage.epoch == *m_stream);
    case Scope::stream:
        return fields.passage.epoch == m_epoch;
    }
    return false;
}

std::shared_ptr<StoryClientApi> StoreCall::client() const
{
    return m_client ? m_client : m_store->client();
}

CancelToken StoreCall::lifetime() const
{
    return m_task ? m_task->token() : m_store->lifetime();
}

void StoreCall::report()
{
    // Needs a live store: run() and take() both check isCurrent() before calling this.
    m_store->report(m_failure);
}
