/*
 * Answers the health check from the flags and writer list in the host state, read afresh under the
 * lock at each request, so a change shows in the next answer.
 */
#include "hoststate.h"
#include "routes.h"
#include "storyhost.h"

namespace storyhost {

// The value is an array even with a single writer.
nlohmann::ordered_json HostState::defaultWriters()
{
    return Json::array({Json{{"id", "quill"},
                             {"name", "Quill"},
                             {"style", "Measured"},
                             {"description", "A patient, even hand."}}});
}

void installHealthRoutes(StoryHost& host)
{
    host.route("GET", "/v1/health", [&host](const Request&) {
        auto guard = host.lock();
        const HostState& s = host.state();
        // The status is "ok" whatever the flags say, so a client has to look at each flag.
        return Response::json(200, Json{
                                       {"status", "ok"},
                                       {"product", "storyhost"},
                                       {"version", "0.1.0"},
                                       {"comfyReady", s.comfyReady},
                                       {"writerAvailable", s.writerAvailable},
                                       {"helperAvailable", s.helperAvailable},
                                       {"portraitsReady", s.portraitsReady},
                                       {"writers", s.writers},
                                   });
    });
}

} // namespace storyhost
