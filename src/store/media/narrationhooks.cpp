#include "media/autonarration.h"
#include "media/narration.h"
#include "storyfields.h"

// Where the store meets its narrator: the read-aloud button, voice samples,
// the voice catalog and reading a newly settled passage. Reading state lives
// in the narrator; the story's settings decide whether anything is read.

QCoro::Task<> StoryStore::loadVoices()
{
    // Failures end up in the narrator's trouble; nothing is reported here.
    co_await m_f->narrator.loadCatalog(client());
}

void StoryStore::toggleNarration(const Domain::Turn& turn, const Domain::QuillmereVariant& variant)
{
    if (!m_f->openStory.story || !m_f->openStory.story->settings.voiceEnabled)
        return;
    m_f->narrator.toggle(Narrator::Subject::passage(turn.id), variant.quillmere,
                         Narration::voiceID(variant, m_f->openStory.story->settings), client());
}

void StoryStore::previewVoice(QString voiceID, QString line)
{
    m_f->narrator.preview(std::move(voiceID), std::move(line), client());
}

void StoryStore::narrateIfAsked(const QString& previousVariantID)
{
    if (m_f->openStory.story)
        AutoNarration::narrateIfAsked(m_f->narrator, *m_f->openStory.story, previousVariantID, client());
}
