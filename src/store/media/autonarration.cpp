/*
 * Gates and starts automatic reading: the story's settings and newest turn decide, then the
 * narrator gets the text in pieces; nothing is remembered here, so the caller supplies the earlier
 * version's id.
 */
#include "media/autonarration.h"

#include "media/narration.h"

void AutoNarration::narrateIfAsked(Narrator& narrator, const Domain::Story& story, const QString& previousVariantID,
                                   Narrator::Client client)
{
    // The emptiness test also guards `last()` below, which needs a non-empty list.
    if (!story.settings.voiceEnabled || !story.settings.autoNarrate || story.turns.isEmpty())
        return;
    const Domain::Turn& newest = story.turns.last();
    const std::optional<Domain::QuillmereVariant> selected = newest.selectedVariant();
    // A version that was already the newest before the stream settled was read (or skipped) then.
    if (!selected || selected->id == previousVariantID || selected->quillmere.isEmpty())
        return;
    narrator.start(Narrator::Subject::passage(newest.id),
                   Narration::pieces(selected->quillmere, Narration::pieceByteLimit),
                   Narration::voiceID(*selected, story.settings), std::move(client));
}
