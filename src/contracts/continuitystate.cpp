/*
 * Instantiates the codecs that continuitystate.h declares extern; one dropped here would leave its
 * users without a definition when linking.
 */
#include "continuitystate.h"
#include "wirecodec.h"

template struct wire::Codec<Domain::Fact>;
template struct wire::Codec<Domain::Relationship>;
template struct wire::Codec<Domain::Character>;
template struct wire::Codec<Domain::StoryThread>;
template struct wire::Codec<Domain::Location>;
template struct wire::Codec<Domain::Item>;
template struct wire::Codec<Domain::ArcSummary>;
template struct wire::Codec<Domain::ContinuityState>;
