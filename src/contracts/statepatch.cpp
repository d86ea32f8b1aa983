/*
 * Compiles the codecs of the change set, its parts and the correction that wraps it; the header's
 * extern declarations rely on these.
 */
#include "statepatch.h"
#include "wirecodec.h"

template struct wire::Codec<Domain::FactPatch>;
template struct wire::Codec<Domain::CharacterPatch>;
template struct wire::Codec<Domain::ThreadPatch>;
template struct wire::Codec<Domain::LocationPatch>;
template struct wire::Codec<Domain::ItemPatch>;
template struct wire::Codec<Domain::ImageBeat>;
template struct wire::Codec<Domain::StatePatch>;
template struct wire::Codec<Domain::ContinuityOverride>;
