#include "storysettings/settingschange.h"

#include "storystore.h"

#include <QCoroTask>

namespace {

QCoro::Task<> applyDetached(StoryStore* store, HostAPI::UpdateSettingsRequest request)
{
    try {
        co_await store->apply(std::move(request));
    } catch (...) {
        // Reported by the store; nothing more to say here.
    }
}

} // namespace

void sendSettingsChange(StoryStore& store, HostAPI::UpdateSettingsRequest request)
{
    applyDetached(&store, std::move(request));
}
