/*
 * Instantiates the six tabletop codecs here; each extern line in the header needs its match to
 * link.
 */
#include "gamestate.h"
#include "wirecodec.h"

template struct wire::Codec<Domain::GameAttribute>;
template struct wire::Codec<Domain::GameResource>;
template struct wire::Codec<Domain::GameItem>;
template struct wire::Codec<Domain::CharacterSheet>;
template struct wire::Codec<Domain::GameRoll>;
template struct wire::Codec<Domain::GameState>;
