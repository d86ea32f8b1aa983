/*
 * Instantiates the path codecs, from single nodes up to the catalog and preview answers that
 * contain them.
 */
#include "pathcontracts.h"
#include "wirecodec.h"

template struct wire::Codec<Domain::StoryPath>;
template struct wire::Codec<Domain::PathFamily>;
template struct wire::Codec<Domain::PathPassage>;
template struct wire::Codec<Domain::PathVersions>;
template struct wire::Codec<HostAPI::PathCatalog>;
template struct wire::Codec<HostAPI::PathPreview>;
