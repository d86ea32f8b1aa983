#pragma once

// A story open in a store on the stand-in host, with a connection that is
// ready, and the reading column with its composer as the reader sees them.

#include "announcer.h"
#include "faults.h"
#include "hoststate.h"
#include "openedstory.h"
#include "pagebackground.h"
#include "pendingtask.h"
#include "reading/composerview.h"
#include "reading/readingcolumn.h"
#include "scrollpane.h"
#include "stories.h"
#include "windowtesting.h"

#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace readingtesting {

inline const std::string turnsRoute = "/v1/stories/:id/turns";

using testsupport::finish;

inline std::string line(const storyhost::Json& frame)
{
    return frame.dump() + "\n";
}

// Whether a reader could click `widget` now: shown and laid out at its full
// height. Notices come into a shown foot in one turn of the event loop and are
// laid out in later ones; meanwhile they are squeezed into the room the foot
// had, a button there perhaps 0 pixels tall, where a click lands on nothing.
inline bool clickable(const QWidget* widget)
{
    return widget && widget->isVisible() && widget->height() >= widget->sizeHint().height();
}

struct Reading : testsupport::OpenedStory {
    RecordingAnnouncer announcer;
    std::unique_ptr<QWidget> screen;
    ReadingColumn* column = nullptr;
    ComposerView* composer = nullptr;

    // `turns` passages (0: an empty story) in story "s1"; on a page (as the
    // reading screen shows it) when `onPage`.
    explicit Reading(int turns, QSize size = {700, 640}, bool onPage = false) : OpenedStory({.seed = [turns](storyhost::HostState& host) {
        if (turns > 0) {
            // Passages of a few lines each, so the column has room to scroll.
            storyhost::Json& story = storyhost::seedStory(host, "s1", turns);
            for (auto& turn : story["turns"])
                turn["variants"][0]["quillmere"] =
                    turn["variants"][0]["quillmere"].get<std::string>() +
                    " Rain worked at the glass of the lamp room, and below the harbour bells counted the hour"
                    " while the last ferry pulled away. The gears caught with a sound like a held breath, and"
                    " light spilled over the water in a long and golden arm.";
        } else {
            host.stories["s1"] = storyhost::makeStory("s1", "The Empty Road");
        }
        return std::string("s1");
    }})
    {
        screen = onPage ? std::make_unique<PageBackground>() : std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(screen.get());
        layout->setContentsMargins(0, 0, 0, 0);
        column = new ReadingColumn(store(), *store().story(), screen.get());
        composer = new ComposerView(store(), announcer, screen.get());
        layout->addWidget(column, 1);
        layout->addWidget(composer);
        screen->resize(size);
        screen->show();
        screen->activateWindow();
        if (!QTest::qWaitForWindowActive(screen.get()))
            qWarning("The reading window did not become active.");
        settle();
    }
    storyhost::StoryHost& host() { return h.host(); }
    QScrollBar* bar() { return column->pane()->verticalScrollBar(); }
    void settle() { testsupport::settleWindow(20); }
    int top(QWidget* widget) { return widget->mapTo(column->content(), QPoint(0, 0)).y(); }
    // Ends a commanded stream with the host's passage, kept by the host too.
    void settleWith(storyhost::faults::StreamControl& stream, int sequence, const std::string& prose)
    {
        storyhost::Json turn = storyhost::makeTurn(sequence, "act", "Knock", prose);
        {
            auto guard = host().lock();
            storyhost::Json& story = *storyhost::findStory(host().state(), "s1");
            story["turns"].push_back(turn);
            story["revision"] = story["revision"].get<int>() + 1;
            stream.send(line(storyhost::Json{{"type", "turn"}, {"turn", turn}}));
            stream.send(line(storyhost::Json{{"type", "done"}, {"revision", story["revision"]}}));
        }
        stream.end();
    }
    // The next turns request streams on the test's command.
    std::shared_ptr<storyhost::faults::StreamControl> commandNextTurn()
    {
        auto control = std::make_shared<storyhost::faults::StreamControl>();
        host().script("POST", turnsRoute, storyhost::faults::commanded(control));
        return control;
    }
};

} // namespace readingtesting
