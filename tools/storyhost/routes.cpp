#include "routes.h"

namespace storyhost {

void installRoutes(StoryHost& host)
{
    installHealthRoutes(host);
}

} // namespace storyhost
