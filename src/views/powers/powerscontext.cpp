/*
 * Settles which story and passage a page works on, the context's own story going before the
 * store's, and words errors for display.
 */
#include "powers/powerscontext.h"

#include "storystore.h"
#include "trouble.h"

const std::optional<Domain::Story>& PowersContext::openStory() const
{
    return story ? story : store->story();
}

// A context with its own story reports false here even while the store is generating.
bool PowersContext::isGenerating() const
{
    return !story && store->isGenerating();
}

std::optional<Domain::Turn> PowersContext::targetTurn() const
{
    return ::targetTurn(openStory(), turnID);
}

std::optional<Domain::Turn> targetTurn(const std::optional<Domain::Story>& story,
                                       const std::optional<QString>& turnID)
{
    if (!story || story->turns.isEmpty())
        return std::nullopt;
    if (!turnID)
        return story->turns.last();
    // An id that matches no loaded turn gives none, not the last turn.
    for (const Domain::Turn& turn : story->turns)
        if (turn.id == *turnID)
            return turn;
    return std::nullopt;
}

QString userText(const std::exception_ptr& error)
{
    return Store::Trouble::fromError(error).message;
}
