/*
 * Compiles the codecs of the story clock and its patches, once.
 */
#include "temporalstate.h"
#include "wirecodec.h"

template struct wire::Codec<Domain::Deadline>;
template struct wire::Codec<Domain::TemporalState>;
template struct wire::Codec<Domain::DeadlinePatch>;
template struct wire::Codec<Domain::TemporalPatch>;
