/*
 * Compiles the codecs for the library list, turn pages, paged changes and search hits, once.
 */
#include "storypage.h"
#include "wirecodec.h"

template struct wire::Codec<HostAPI::StorySummary>;
template struct wire::Codec<HostAPI::StoriesResponse>;
template struct wire::Codec<HostAPI::TurnPageResponse>;
template struct wire::Codec<HostAPI::StoryMutationResponse>;
template struct wire::Codec<HostAPI::StorySearchMatch>;
