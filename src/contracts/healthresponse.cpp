/*
 * Instantiates both health codecs, the writer's and the whole answer's.
 */
#include "healthresponse.h"
#include "wirecodec.h"

template struct wire::Codec<HostAPI::WriterProfile>;
template struct wire::Codec<HostAPI::HealthResponse>;
