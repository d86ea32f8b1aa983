#pragma once

// Every story record of the domain model.

#include "characterseed.h"
#include "continuitystate.h"
#include "domainenums.h"
#include "modelattempt.h"
#include "sceneimage.h"
#include "statepatch.h"
#include "story.h"
#include "temporalstate.h"
#include "turn.h"
