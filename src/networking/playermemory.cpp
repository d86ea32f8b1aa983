#include "playermemoryrecord.h"
#include "storyclient.h"

// Player memory: one record per account on the fixed path "player-memory".
// The read is a GET (retried once after a transient failure); a replace is a
// PUT and a clear a DELETE, both carrying the whole record, never repeated.

QCoro::Task<HostAPI::PlayerMemoryRecord> StoryClient::playerMemory(CancelToken cancel) const
{
    const StoryClient self = *this;
    HostRequest request = self.sessionRequest("GET", QStringLiteral("player-memory"));
    co_return co_await self.send<HostAPI::PlayerMemoryRecord>(std::move(request), std::move(cancel));
}

QCoro::Task<HostAPI::PlayerMemoryRecord> StoryClient::savePlayerMemory(HostAPI::PlayerMemoryRecord record, bool clear,
                                                                       CancelToken cancel) const
{
    const StoryClient self = *this;
    HostRequest request =
        self.sessionRequest(clear ? QByteArray("DELETE") : QByteArray("PUT"), QStringLiteral("player-memory"), record);
    co_return co_await self.send<HostAPI::PlayerMemoryRecord>(std::move(request), std::move(cancel));
}
