#include "storecall.h"

#include "storyfields.h"

StoreCall::StoreCall(StoryStore& store, Args args)
    : m_store(&store), m_scope(args.scope), m_reports(args.reports), m_endpoint(store.m_f->endpoint)
{
    switch (m_scope) {
    case Scope::store:
        break;
    case Scope::session:
        m_epoch = store.m_f->sessionEpoch;
        break;
    case Scope::story:
        m_epoch = store.m_f->storyEpoch;
        break;
    }
    if (args.busy)
        m_busy.emplace(store, *args.busy);
}

bool StoreCall::isCurrent() const
{
    if (!StoryStore::alive(m_store))
        return false;
    const auto& fields = *m_store->m_f;
    switch (m_scope) {
    case Scope::store:
        return true;
    case Scope::session:
        // An answer for another host or an ended session lands nowhere.
        return fields.endpoint == m_endpoint && fields.sessionEpoch == m_epoch;
    case Scope::story:
        return fields.storyEpoch == m_epoch;
    }
    return false;
}

std::shared_ptr<StoryClientApi> StoreCall::client() const
{
    return m_store->client();
}

CancelToken StoreCall::lifetime() const
{
    return m_store->lifetime();
}

void StoreCall::report()
{
    m_store->report(m_failure);
}
