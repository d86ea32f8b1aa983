/*
 * Instantiates the codecs for usage, model calls and advisor notes.
 */
#include "modelattempt.h"
#include "wirecodec.h"

template struct wire::Codec<Domain::ModelUsage>;
template struct wire::Codec<Domain::ModelAttempt>;
template struct wire::Codec<Domain::AdvisorIssue>;
