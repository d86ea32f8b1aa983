/*
 * Registers the route groups on a host in one call; a new group needs its own install call added
 * to this list.
 */
#include "routes.h"

namespace storyhost {

void installRoutes(StoryHost& host)
{
    installHealthRoutes(host);
    installTurnRoutes(host);
    installLibraryRoutes(host);
    installHelperRoutes(host);
    installAuthRoutes(host);
    installChangeRoutes(host);
    installImageAndDraftRoutes(host);
    installVoiceRoutes(host);
    installAccountRoutes(host);
    installDownloadRoutes(host);
    installPathRoutes(host);
    installPlayerMemoryRoutes(host);
}

} // namespace storyhost
