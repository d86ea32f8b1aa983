#pragma once

// Reading a newly settled passage aloud when its story asks for it: voices
// on, new passages read by themselves, and a selected version that was not
// the newest already (that one was read, or skipped, when it came).

#include "media/narrator.h"
#include "story.h"

#include <QString>

namespace AutoNarration {

// Has `narrator` read the newest passage of `story` when the story asks for
// it and its selected version is not `previousVariantID`; a passage without
// text is left alone.
void narrateIfAsked(Narrator& narrator, const Domain::Story& story, const QString& previousVariantID,
                    Narrator::Client client);

} // namespace AutoNarration
