/*
 * Compiles the record's codec here once; other units link to it.
 */
#include "playermemoryrecord.h"
#include "wirecodec.h"

template struct wire::Codec<HostAPI::PlayerMemoryRecord>;
