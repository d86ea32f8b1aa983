/*
 * Instantiates the codecs for the four request bodies that the header declares extern.
 */
#include "passagerequests.h"
#include "wirecodec.h"

template struct wire::Codec<HostAPI::TurnRequest>;
template struct wire::Codec<HostAPI::RetryRequest>;
template struct wire::Codec<HostAPI::SelectVariantRequest>;
template struct wire::Codec<HostAPI::EditVariantRequest>;
