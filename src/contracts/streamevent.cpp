/*
 * Compiles the codec of the passage stream's frame here, once.
 */
#include "streamevent.h"
#include "wirecodec.h"

template struct wire::Codec<HostAPI::StreamEvent>;
