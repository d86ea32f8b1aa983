/*
 * Compiles the picture, shot, job and look codecs in one unit.
 */
#include "sceneimage.h"
#include "wirecodec.h"

template struct wire::Codec<Domain::SceneImage>;
template struct wire::Codec<Domain::VisualShot>;
template struct wire::Codec<Domain::ImageJob>;
template struct wire::Codec<Domain::VisualBible>;
