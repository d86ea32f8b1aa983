// Read-aloud voices: the list, a voice's sample and speech.

#include "hoststate.h"
#include "routes.h"
#include "stories.h"
#include "storyhost.h"

namespace storyhost {

namespace {

const Json& voiceList()
{
    static const Json voices = Json::array(
        {Json{{"id", "voice_harbor"}, {"name", "Harbor - warm and low"}, {"category", "narration"}, {"shelf", "house"},
              {"description", "A calm storyteller."}, {"labels", Json{{"accent", "neutral"}}}, {"previewUrl", ""}},
         Json{{"id", "voice_wren"}, {"name", "Wren"}, {"category", "character"}, {"shelf", "house"},
              {"description", "Quick and bright."}, {"labels", Json::object()}, {"previewUrl", ""}}});
    return voices;
}

bool knownVoice(const std::string& id)
{
    for (const auto& voice : voiceList()) {
        if (voice["id"] == id)
            return true;
    }
    return false;
}

// Stand-in audio: an ID3 marker followed by what was asked, so tests can read it back.
Response audio(const std::string& content)
{
    Response answer;
    answer.contentType = "audio/mpeg";
    answer.body = "ID3" + content;
    return answer;
}

} // namespace

void installVoiceRoutes(StoryHost& host)
{
    host.route("GET", "/v1/voices", [&host](const Request& request) {
        if (auto refused = requireAccessKey(host, request))
            return *refused;
        return Response::json(200, Json{{"enabled", true}, {"reason", ""}, {"voices", voiceList()}});
    });

    host.route("GET", "/v1/voices/:voiceId/preview", [&host](const Request& request) {
        if (auto refused = requireAccessKey(host, request))
            return *refused;
        const std::string voiceId = request.params.at("voiceId");
        if (!knownVoice(voiceId))
            return Response::error(404, "voice_not_found", "That voice is not here.");
        return audio(voiceId + "|" + request.queryValue("text").value_or(""));
    });

    host.route("POST", "/v1/tts", [&host](const Request& request) {
        if (auto refused = requireAccessKey(host, request))
            return *refused;
        const auto body = request.json();
        if (!body.is_object() || !body.contains("text") || !body["text"].is_string() || !body.contains("voiceId")
            || !body["voiceId"].is_string())
            return Response::error(400, "bad_request", "Send the text and the voice.");
        const std::string voiceId = body["voiceId"];
        if (!knownVoice(voiceId))
            return Response::error(404, "voice_not_found", "That voice is not here.");
        return audio(voiceId + "|" + body["text"].get<std::string>());
    });
}

} // namespace storyhost
