// The reader's account, the plans on offer and the billing destinations.

#include "hoststate.h"
#include "routes.h"
#include "stories.h"
#include "storyhost.h"

namespace storyhost {

namespace {

// Derives the wording from the figures: plan("quill", "Quill", 950, 300, true) gets the tagline
// "Quill for every reader." and the feature "300 passages a month". The price stays a whole number
// of cents, so no rounding comes in.
Json plan(const std::string& id, const std::string& name, int cents, int turns, bool highlight)
{
    return Json{{"id", id},
                {"name", name},
                {"tagline", name + " for every reader."},
                {"price_cents", cents},
                {"interval", "month"},
                {"turns", turns},
                {"features", Json::array({std::to_string(turns) + " passages a month", "Scene images"})},
                {"highlight", highlight}};
}

// Built on the first call and shared by reference afterwards; the plan list and the checkout both
// read it, so what is listed and what can be bought agree.
const Json& plans()
{
    static const Json all = Json::array({plan("free", "Free", 0, 30, false), plan("quill", "Quill", 950, 300, true),
                                         plan("folio", "Folio", 1999, 1000, false)});
    return all;
}

} // namespace

// The handlers keep a reference to `host`, so it must outlive the routes installed here.
void installAccountRoutes(StoryHost& host)
{
    host.route("GET", "/v1/account", [&host](const Request& request) {
        if (auto refused = requireAccessKey(host, request))
            return *refused;
        // Held to the end of the handler: it covers the queue, and also keyAccount, which may add
        // an owner or an account.
        auto guard = host.lock();
        HostState& s = host.state();
        // Starts from the standing answer. A queued one takes its place for a single request: with
        // two queued, the first two requests get those in order and the third gets the standing
        // answer again.
        HostState::AccountAnswer a = s.account;
        if (!s.queuedAccounts.empty()) {
            a = s.queuedAccounts.front();
            s.queuedAccounts.pop_front();
        }
        // The reader the key belongs to, as "auth/me" names them.
        const Json owner = keyAccount(s, request);
        // Joins two sources: who the reader is comes from the key's account, while plan, status
        // and usage come from the chosen answer.
        Json answer{{"id", owner["id"]},
                    {"email", owner["email"]},
                    {"createdAt", owner["createdAt"]},
                    {"paused", a.paused},
                    {"plan", a.plan},
                    {"plan_name", a.planName},
                    {"status", a.status},
                    {"renews_at", a.renewsAt},
                    {"turns_used", a.turnsUsed},
                    {"turns_included", a.turnsIncluded},
                    {"cancel_at_period_end", a.cancelAtPeriodEnd},
                    {"can_write", a.canWrite}};
        // Drops one field from the finished answer, so a client can be tried against a host that
        // does not send it. An empty name leaves the answer whole.
        if (!a.leftOutKey.empty())
            answer.erase(a.leftOutKey);
        return Response::json(200, answer);
    });

    // The plans are public: listed with or without an access key.
    host.route("GET", "/v1/plans", [](const Request&) { return Response::json(200, Json{{"plans", plans()}}); });

    host.route("POST", "/v1/billing/checkout", [&host](const Request& request) {
        if (auto refused = requireAccessKey(host, request))
            return *refused;
        // The order of the tests below matters: value() throws on anything but an object, and the
        // const body["plan"] needs the key to be there.
        const auto body = request.json();
        if (!body.is_object() || !body.contains("plan") || !body["plan"].is_string() || body.value("client", "") != "app")
            return Response::error(400, "bad_request", "Name the plan, from the app.");
        bool known = false;
        for (const auto& p : plans())
            known = known || p["id"] == body["plan"];
        if (!known)
            return Response::error(404, "plan_not_found", "That plan is not offered.");
        // Taken after the checks, as just the billing origin is shared state. Plan "quill" gives
        // that origin followed by "/c/pay/quill".
        auto guard = host.lock();
        return Response::json(200, Json{{"url", host.state().billingOrigin + "/c/pay/" + body["plan"].get<std::string>()}});
    });

    host.route("POST", "/v1/billing/portal", [&host](const Request& request) {
        if (auto refused = requireAccessKey(host, request))
            return *refused;
        const auto body = request.json();
        // A missing `client` reads as empty text and is refused like a wrong one.
        if (!body.is_object() || body.value("client", "") != "app")
            return Response::error(400, "bad_request", "Ask from the app.");
        auto guard = host.lock();
        return Response::json(200, Json{{"url", host.state().billingOrigin + "/p/session_1"}});
    });
}

} // namespace storyhost
