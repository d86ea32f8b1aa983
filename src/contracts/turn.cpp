/*
 * Compiles the codecs of a turn and its parts here, once.
 */
#include "turn.h"
#include "wirecodec.h"

template struct wire::Codec<Domain::PlayerAction>;
template struct wire::Codec<Domain::PassageChoice>;
template struct wire::Codec<Domain::QuillmereVariant>;
template struct wire::Codec<Domain::Turn>;
