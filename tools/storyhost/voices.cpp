// Read-aloud voices: the list, a voice's sample and speech.

#include "hoststate.h"
#include "routes.h"
#include "stories.h"
#include "storyhost.h"
#include "voices.h"

#include <algorithm>

namespace storyhost {

const Json& houseVoices()
{
    // Built once and shared by all callers. The order matters: giveNarratorVoice takes the first
    // entry as the narrator.
    static const Json voices = Json::array(
        {Json{{"id", "voice_harbor"}, {"name", "Harbor - warm and low"}, {"category", "narration"}, {"shelf", "house"},
              {"description", "A calm storyteller."}, {"labels", Json{{"accent", "neutral"}}}, {"previewUrl", ""}},
         Json{{"id", "voice_wren"}, {"name", "Wren"}, {"category", "character"}, {"shelf", "house"},
              {"description", "Quick and bright."}, {"labels", Json::object()}, {"previewUrl", ""}}});
    return voices;
}

std::string silentMpeg(int frames)
{
    // One frame: MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, no padding (417
    // bytes), its audio data all zero.
    std::string frame(417, '\0');
    // The frame's length follows from the settings in this header: 144 * 128000 / 44100 is 417.96,
    // cut to 417 without padding. Another bit rate or sample rate needs another length.
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0x00);
    std::string audio;
    // A negative count would turn into a huge size_t, hence the max. The loop then adds nothing
    // and the result is empty; three frames give 1251 bytes.
    audio.reserve(frame.size() * size_t(std::max(frames, 0)));
    for (int i = 0; i < frames; ++i)
        audio += frame;
    return audio;
}

int spokenFrames(std::size_t textBytes)
{
    // No text still gives 4 frames, 40 bytes give 14, and from 444 bytes on the limit of 115
    // holds. The limit is applied before the cast, so a very long text cannot overflow the int.
    return int(std::min<std::size_t>(4 + textBytes / 4, 115));
}

void giveNarratorVoice(Json& story)
{
    // Only these two settings are written; the story's others keep their values.
    Json& settings = story["settings"];
    settings["voiceEnabled"] = true;
    settings["narratorVoiceId"] = houseVoices()[0]["id"];
}

namespace {

// A house voice, or one of the scripted voices answer.
bool knownVoice(StoryHost& host, const std::string& id)
{
    for (const auto& voice : houseVoices()) {
        if (voice["id"] == id)
            return true;
    }
    // The scripted answer is read in place through a reference, so the lock has to last until the
    // loop is done. The answer may have any shape a test gives it, which is why each level is
    // checked before it is read.
    auto lock = host.lock();
    const auto& scripted = host.state().voicesAnswer;
    if (!scripted || !scripted->is_object() || !scripted->contains("voices") || !(*scripted)["voices"].is_array())
        return false;
    for (const auto& voice : (*scripted)["voices"]) {
        if (voice.is_object() && voice.contains("id") && voice["id"] == id)
            return true;
    }
    return false;
}

// Stand-in audio: silent frames as long as the text, or (by default) an ID3
// marker followed by what was asked, so tests can read it back.
Response audio(StoryHost& host, const std::string& content, const std::string& text)
{
    bool speaks = false;
    {
        // Held just long enough to copy the flag; the audio is built without the lock.
        auto lock = host.lock();
        speaks = host.state().speaksAudio;
    }
    Response answer;
    answer.contentType = "audio/mpeg";
    answer.body = speaks ? silentMpeg(spokenFrames(text.size())) : "ID3" + content;
    return answer;
}

} // namespace

void installVoiceRoutes(StoryHost& host)
{
    host.route("GET", "/v1/voices", [&host](const Request& request) {
        if (auto refused = requireAccessKey(host, request))
            return *refused;
        auto lock = host.lock();
        // A scripted answer replaces the whole list, but knownVoice still accepts the house voices
        // even when that answer leaves them out.
        if (host.state().voicesAnswer)
            return Response::json(200, *host.state().voicesAnswer);
        return Response::json(200, Json{{"enabled", true}, {"reason", ""}, {"voices", houseVoices()}});
    });

    host.route("GET", "/v1/voices/:voiceId/preview", [&host](const Request& request) {
        if (auto refused = requireAccessKey(host, request))
            return *refused;
        const std::string voiceId = request.params.at("voiceId");
        // knownVoice and audio each take the lock themselves, so this handler holds none around
        // them.
        if (!knownVoice(host, voiceId))
            return Response::error(404, "voice_not_found", "That voice is not here.");
        const std::string text = request.queryValue("text").value_or("");
        // With the marker on, asking voice_wren for "Hello" answers "ID3voice_wren|Hello". For
        // silent audio only the text's length counts, not the voice's id.
        return audio(host, voiceId + "|" + text, text);
    });

    host.route("POST", "/v1/tts", [&host](const Request& request) {
        if (auto refused = requireAccessKey(host, request))
            return *refused;
        const auto body = request.json();
        // Every test comes before the conversions to string below, which throw on another type.
        if (!body.is_object() || !body.contains("text") || !body["text"].is_string() || !body.contains("voiceId")
            || !body["voiceId"].is_string())
            return Response::error(400, "bad_request", "Send the text and the voice.");
        const std::string voiceId = body["voiceId"];
        if (!knownVoice(host, voiceId))
            return Response::error(404, "voice_not_found", "That voice is not here.");
        const std::string text = body["text"];
        return audio(host, voiceId + "|" + text, text);
    });
}

} // namespace storyhost
