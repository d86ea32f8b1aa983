/*
 * Compiles the codecs of the reader's request and response records once, so units including the
 * header link to these copies.
 */
#include "readercontracts.h"
#include "wirecodec.h"

template struct wire::Codec<HostAPI::SavepointRequest>;
template struct wire::Codec<HostAPI::SavedPlacesResponse>;
template struct wire::Codec<HostAPI::RevisionRequest>;
template struct wire::Codec<HostAPI::ForkRequest>;
template struct wire::Codec<HostAPI::KeepsakeRequest>;
template struct wire::Codec<HostAPI::GameRequest>;
template struct wire::Codec<HostAPI::RollRequest>;
