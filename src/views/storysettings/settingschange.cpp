/*
 * Starts each settings request as a coroutine nobody waits for; dropping the returned task doesn't
 * stop it.
 */
#include "storysettings/settingschange.h"

#include "common/hostcall.h"
#include "storystore.h"

#include <QCoroTask>

namespace {

// The request is taken by value, because the coroutine outlives the caller's copy.
QCoro::Task<> applyDetached(StoryStore* store, HostAPI::UpdateSettingsRequest request)
{
    // Reported by the store; nothing more to say here.
    QCoro::Task<std::optional<bool>> applying = runHostCall(HostCall::Ticket(), store->apply(std::move(request)));
    co_await std::move(applying);
}

} // namespace

void sendSettingsChange(StoryStore& store, HostAPI::UpdateSettingsRequest request)
{
    applyDetached(&store, std::move(request));
}
