/*
 * Instantiates the error body's codec, which the header declares extern for other units.
 */
#include "errorresponse.h"
#include "wirecodec.h"

template struct wire::Codec<HostAPI::ErrorResponse>;
