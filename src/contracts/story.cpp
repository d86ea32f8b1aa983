/*
 * Compiles the codecs of the three story types here, once.
 */
#include "story.h"
#include "wirecodec.h"

template struct wire::Codec<Domain::StorySeed>;
template struct wire::Codec<Domain::StorySettings>;
template struct wire::Codec<Domain::Story>;
