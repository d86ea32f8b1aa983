// The product site's update manifest, served on the host's origin outside
// /v1. Tests change HostState::downloads or script the route (404, 500, 304,
// stalls, drops, raw bodies).

#include "hoststate.h"
#include "routes.h"
#include "storyhost.h"

namespace storyhost {

nlohmann::ordered_json HostState::defaultDownloads()
{
    const auto release = [](const char* file) {
        return nlohmann::ordered_json{{"version", "0.1.0"},
                                      {"build", 1},
                                      {"url", std::string("/downloads/") + file},
                                      {"bytes", 48'213'504},
                                      {"sha256", std::string(64, '0')},
                                      {"state", "ready"}};
    };
    return nlohmann::ordered_json{{"macos", release("quillmere-0.1.0.tar.gz")}, {"ios", release("quillmere-0.1.0.ipa")}};
}

void installDownloadRoutes(StoryHost& host)
{
    host.route("GET", "/downloads.json", [&host](const Request&) {
        auto guard = host.lock();
        return Response::json(200, host.state().downloads);
    });
}

} // namespace storyhost
