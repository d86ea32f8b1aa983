/*
 * Instantiates the codecs for the story memory and helper chat records that the header declares
 * extern.
 */
#include "helperthread.h"
#include "wirecodec.h"

template struct wire::Codec<HostAPI::StoryMemoryResponse>;
template struct wire::Codec<HostAPI::UpdateMemoryRequest>;
template struct wire::Codec<HostAPI::AssistRequest>;
template struct wire::Codec<HostAPI::HelperRecord>;
template struct wire::Codec<HostAPI::HelperThread>;
