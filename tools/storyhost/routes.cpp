#include "routes.h"

namespace storyhost {

void installRoutes(StoryHost& host)
{
    installHealthRoutes(host);
    installTurnRoutes(host);
}

} // namespace storyhost
