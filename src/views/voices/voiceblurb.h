#pragma once

// How a host voice is described in one line under its name.

#include "characterseed.h"

// The description carried in the voice's name, else its description as
// stored, else how it sounds; empty when all three are.
QString voiceBlurb(const Domain::SpokenVoice& voice);
