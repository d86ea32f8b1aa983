#pragma once

// Read-aloud on the stand-in host: the audio it can answer and what tests and
// the demo switch. By default tts and voice samples echo what was asked
// (an "ID3" marker and the request), for the client tests; with
// HostState::speaksAudio they answer silent MPEG audio that a player decodes.

#include "storyhost.h"

#include <cstddef>
#include <string>

namespace storyhost {

// `frames` frames of silent MPEG-1 Layer III audio, 26 ms each.
std::string silentMpeg(int frames);
// How many frames a text of `textBytes` is spoken in: longer for longer
// text, at most about three seconds.
int spokenFrames(std::size_t textBytes);
// The host's two house voices, as GET voices lists them.
const Json& houseVoices();
// Switches a story's reading aloud on with the house narrator's voice (the
// demo story). Call under StoryHost::lock().
void giveNarratorVoice(Json& story);

} // namespace storyhost
