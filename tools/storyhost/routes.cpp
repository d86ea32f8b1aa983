#include "routes.h"

namespace storyhost {

void installRoutes(StoryHost& host)
{
    installHealthRoutes(host);
    installTurnRoutes(host);
    installChangeRoutes(host);
    installImageAndDraftRoutes(host);
    installVoiceRoutes(host);
    installAccountRoutes(host);
}

} // namespace storyhost
