/*
 * Signs readers in by code or by link and ties access keys to accounts. The routes work on shared
 * maps in HostState: pending codes by address, link tokens to addresses, and keys to their owners.
 * Asking for a sign-in e-mail fills the first two; a correct code or an unspent link then leads
 * through accountFor and issueKey to the same kind of answer. An account is first made at that
 * point, not when the e-mail is asked for. The helpers that take a HostState do not lock it, so
 * their callers must hold the host's lock.
 */
#include "hoststate.h"
#include "routes.h"
#include "stories.h"
#include "storyhost.h"

#include <random>

// Sign-in without a password: "auth/link" e-mails a six-digit code and a link
// (here: prints them on the host's console), "auth/code" and "auth/redeem"
// trade either for an access key, "auth/me" names the key's account and
// "auth/signout" retires the key.

namespace storyhost {

namespace {

// Wrong codes allowed before the host asks the reader to wait.
const int kCodeTries = 5;

// Seeded once, on first use; codes and tokens then draw from the same running sequence.
std::mt19937_64& randomSource()
{
    static std::mt19937_64 source{std::random_device{}()};
    return source;
}

// `bytes` random bytes as URL-safe base64 without padding (43 characters for 32 bytes).
std::string randomToken(size_t bytes = 32)
{
    static const char* const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    // Draws ints and narrows them afterwards, since the standard does not allow this distribution
    // over char types.
    std::uniform_int_distribution<int> byte(0, 255);
    std::string raw;
    for (size_t i = 0; i < bytes; ++i)
        raw.push_back(char(byte(randomSource())));
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    // Read as unsigned char, so a byte above 127 is not sign-extended into the bits already
    // waiting in the buffer.
    for (unsigned char c : raw) {
        // The buffer is never cleared: `bits` says how many low bits still count. At most 4 are
        // left over from the byte before, so no more than 12 are waiting, and older ones may shift
        // out at the top without harm.
        buffer = (buffer << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out.push_back(alphabet[(buffer >> bits) & 0x3f]);
        }
    }
    // Left-over bits are filled up with zeros on the right. A single byte 0xFF first gives 63,
    // "_", and keeps two bits; these become 110000, or 48, "w", so the result is "_w".
    if (bits > 0)
        out.push_back(alphabet[(buffer << (6 - bits)) & 0x3f]);
    return out;
}

// Built digit by digit as text, so leading zeros survive: "004217" stays six characters and is
// later compared as text.
std::string randomCode()
{
    std::uniform_int_distribution<int> digit(0, 9);
    std::string code;
    for (int i = 0; i < 6; ++i)
        code.push_back(char('0' + digit(randomSource())));
    return code;
}

// The text of a string field of the body; none when missing or not text.
std::optional<std::string> bodyText(const Request& request, const char* key)
{
    // Parses the body anew on each call. An empty string counts as present; callers that need more
    // must test for it.
    const nlohmann::json body = request.json();
    if (!body.is_object())
        return std::nullopt;
    const auto it = body.find(key);
    if (it == body.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

// The account of an e-mail address, made on first sign-in. Call under the lock.
Json accountFor(HostState& state, const std::string& email)
{
    // The address is the key exactly as sent, so two spellings that differ in case are two
    // accounts.
    auto it = state.accounts.find(email);
    if (it == state.accounts.end()) {
        // Numbered from the size of the map: the first account is "acct_1". This relies on
        // accounts not being removed, or a number could come up twice.
        const std::string id = "acct_" + std::to_string(state.accounts.size() + 1);
        it = state.accounts.emplace(email, Json{{"id", id},
                                                {"email", email},
                                                {"createdAt", hostTimestamp()},
                                                {"plan", "free"},
                                                {"paused", false}})
                 .first;
    }
    return it->second;
}

// A new access key for `email`'s account. Call under the lock.
std::string issueKey(HostState& state, const std::string& email)
{
    // The key goes into both collections, which must stay in step; sign-out takes it out of both.
    // Earlier keys of the same address stay valid, so a reader can be signed in more than once.
    const std::string key = randomToken();
    state.accessKeys.insert(key);
    state.keyOwners[key] = email;
    return key;
}

// The prefix must stand at the very start and match in case: "Bearer abc" gives "abc", while
// "bearer abc" gives an empty string, as does any other scheme.
std::string bearerKey(const Request& request)
{
    const std::string header = request.header("Authorization");
    const std::string prefix = "Bearer ";
    return header.rfind(prefix, 0) == 0 ? header.substr(prefix.size()) : std::string();
}

} // namespace

Json keyAccount(HostState& state, const Request& request)
{
    const std::string key = bearerKey(request);
    auto owner = state.keyOwners.find(key);
    if (owner == state.keyOwners.end()) {
        // Every key names its own account; the test key the default reader's.
        const std::string email = key == kTestAccessKey
                                      ? std::string("reader@quillmere.test")
                                      : "reader-" + std::to_string(state.keyOwners.size() + 1) + "@quillmere.test";
        owner = state.keyOwners.emplace(key, email).first;
    }
    return accountFor(state, owner->second);
}

// Adds a link without touching the address's earlier links or its pending code, unlike the
// "auth/link" route. Call under the lock.
std::string issueSignInLink(HostState& state, const std::string& email)
{
    const std::string token = randomToken();
    state.linkTokens[token] = email;
    return "quillmere://sign-in?token=" + token;
}

void installAuthRoutes(StoryHost& host)
{
    host.route("POST", "/v1/auth/link", [&host](const Request& request) {
        const auto email = bodyText(request, "email");
        if (!email || email->find('@') == std::string::npos)
            return Response::error(422, "invalid_email", "That address cannot receive a code.");
        const std::string code = randomCode();
        const std::string token = randomToken();
        {
            // Code and token are drawn beforehand; the lock covers replacing the old pair with the
            // new one, so no other request sees half of the change.
            auto guard = host.lock();
            HostState& state = host.state();
            // A new e-mail replaces the previous code and link of that address.
            for (auto it = state.linkTokens.begin(); it != state.linkTokens.end();) {
                // erase() returns the next position, so the loop never steps from an entry that is
                // gone.
                it = it->second == *email ? state.linkTokens.erase(it) : std::next(it);
            }
            // Also sets the count of wrong tries back to 0, so a new e-mail ends the wait after
            // too many tries.
            state.pendingCodes[*email] = HostState::PendingCode{code, 0};
            state.linkTokens[token] = *email;
        }
        host.log("sign-in e-mail to " + *email + ": code " + code + ", link quillmere://sign-in?token=" + token);
        return Response::json(200, Json{{"sent", true}, {"message", "Check your email for a code and a link."}});
    });

    host.route("POST", "/v1/auth/code", [&host](const Request& request) {
        const auto email = bodyText(request, "email");
        const auto code = bodyText(request, "code");
        if (!email || !code)
            return Response::error(400, "bad_request", "An address and a code are needed.");
        auto guard = host.lock();
        HostState& state = host.state();
        const auto pending = state.pendingCodes.find(*email);
        // An address with no pending code gets the same answer as a wrong code.
        if (pending == state.pendingCodes.end())
            return Response::error(401, "invalid_code", "That code is not valid.");
        // Tested before the code is compared: five wrong codes each answer 401, and the sixth try
        // answers 429 even if its code is right.
        if (pending->second.wrongTries >= kCodeTries)
            return Response::error(429, "too_many_attempts", "Too many tries.");
        if (pending->second.code != *code) {
            ++pending->second.wrongTries;
            return Response::error(401, "invalid_code", "That code is not valid.");
        }
        // A code works once. `pending` must not be used after this.
        state.pendingCodes.erase(pending);
        const Json account = accountFor(state, *email);
        return Response::json(200, Json{{"account", account}, {"token", issueKey(state, *email)}});
    });

    host.route("POST", "/v1/auth/redeem", [&host](const Request& request) {
        const auto token = bodyText(request, "token");
        if (!token)
            return Response::error(400, "bad_request", "A token is needed.");
        auto guard = host.lock();
        HostState& state = host.state();
        const auto link = state.linkTokens.find(*token);
        if (link == state.linkTokens.end())
            return Response::error(401, "invalid_link", "That link is not valid.");
        const std::string email = link->second;
        // Looked up before the test for a spent link, because both answers name the account.
        const Json account = accountFor(state, email);
        // A link signs in once; used again it answers without a session token.
        if (state.spentLinks.count(*token))
            return Response::json(200, Json{{"account", account}, {"token", nullptr}});
        // The token is marked as spent but stays in linkTokens; if it were erased, a second use
        // would answer 401 and not the account without a key. Once a newer e-mail replaces the
        // link, the old token does get the 401.
        state.spentLinks.insert(*token);
        // The code sent along with the link ends with it.
        state.pendingCodes.erase(email);
        host.log("sign-in link used: " + email + " is signed in");
        return Response::json(200, Json{{"account", account}, {"token", issueKey(state, email)}});
    });

    host.route("GET", "/v1/auth/me", [&host](const Request& request) {
        if (auto refused = requireAccessKey(host, request))
            return *refused;
        auto guard = host.lock();
        // The lock is needed although this is a GET, because keyAccount may add an entry.
        return Response::json(200, Json{{"account", keyAccount(host.state(), request)}});
    });

    host.route("POST", "/v1/auth/signout", [&host](const Request& request) {
        if (auto refused = requireAccessKey(host, request))
            return *refused;
        auto guard = host.lock();
        // Undoes issueKey in both collections for this one key; the account and the reader's other
        // keys stay.
        const std::string key = bearerKey(request);
        host.state().accessKeys.erase(key);
        host.state().keyOwners.erase(key);
        return Response::json(200, Json{{"signedOut", true}});
    });
}

} // namespace storyhost
