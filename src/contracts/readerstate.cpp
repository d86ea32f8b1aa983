/*
 * Compiles the codecs of the reader-side story records here, the single place their extern
 * declarations resolve to.
 */
#include "readerstate.h"
#include "wirecodec.h"

template struct wire::Codec<Domain::StoryOrigin>;
template struct wire::Codec<Domain::StoryRest>;
template struct wire::Codec<Domain::Keepsake>;
template struct wire::Codec<Domain::Savepoint>;
template struct wire::Codec<Domain::VariantExperience>;
template struct wire::Codec<Domain::ReaderState>;
