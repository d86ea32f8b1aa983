/*
 * Holds the single instantiation of each codec that characterseed.h declares extern.
 */
#include "characterseed.h"
#include "wirecodec.h"

template struct wire::Codec<Domain::VoiceProfile>;
template struct wire::Codec<Domain::CharacterSeed>;
template struct wire::Codec<Domain::SpokenVoice>;
template struct wire::Codec<Domain::CharacterPortrait>;
