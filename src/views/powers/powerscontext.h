#pragma once

// What every page of the reader-power sheet is handed: the store, the passage
// the sheet was opened for, and the router's ways out (close the sheet, hand
// the root a path to open, show another page on top).

#include "powers/readerpowerstarget.h"
#include "story.h"
#include "turn.h"

#include <QString>
#include <exception>
#include <functional>
#include <optional>

class StoryStore;

struct PowersContext {
    StoryStore* store = nullptr;
    // A story shown in place of the store's open one (for still pictures only).
    std::optional<Domain::Story> story = {};
    std::optional<QString> turnID = {};
    std::function<void()> leave = {};
    std::function<void(ReaderPathChoice)> openPath = {};
    std::function<void(ReaderPowerScreen)> push = {};

    const std::optional<Domain::Story>& openStory() const;
    bool isGenerating() const;
    // The passage the page works on: the first loaded turn with the target's
    // id, or the last loaded turn without one; none when not loaded.
    std::optional<Domain::Turn> targetTurn() const;
};

std::optional<Domain::Turn> targetTurn(const std::optional<Domain::Story>& story,
                                       const std::optional<QString>& turnID);

// The text a page's problem line shows for a failure.
QString userText(const std::exception_ptr& error);
