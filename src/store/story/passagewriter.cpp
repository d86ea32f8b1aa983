#include "changebatch.h"
#include "storyfields.h"

// The passage being written.

namespace {
const QString pendingActionKey = QStringLiteral("story.pendingAction");
}

void StoryStore::cancelGeneration(bool clearPendingAction)
{
    ChangeBatch batch(*this);
    if (clearPendingAction) {
        m_f->defaults.remove(pendingActionKey);
        m_f->defaults.sync();
    }
    ++m_f->streamEpoch;
    cancelTask(m_f->streamTask);
    assign(m_f->generation, std::optional<TurnGeneration>(), &StoryStore::generationChanged);
    m_f->settledStory.reset();
}

// The writing road arrives with the stream task; until then a move starts nothing.
void StoryStore::send(Domain::ActionMode, QString, std::optional<Domain::DirectorIntent>, std::optional<QString>) {}

void StoryStore::retryLatest(std::optional<Domain::DirectorIntent>, std::optional<QString>) {}
