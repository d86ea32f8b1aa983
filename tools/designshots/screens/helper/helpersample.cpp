/*
 * Fills a StoryHelper with scripted exchanges, so that its conversation can be drawn without a
 * host. ask() puts a question through the helper's normal entry point, but the answer comes from
 * stream(), which yields a fixed list of events and then either ends or stays open. fill() picks
 * the script: loaded records plus a removal proposal, or a run of stopped, failed and still open
 * answers.
 */
#include "helper/helpersample.h"

#include "clockpause.h"
#include "helper/storyhelper.h"

namespace HelperSample {

namespace {

// Awaits nothing, so the records are ready as soon as the coroutine runs. The second one carries a
// `repair` mark, the first does not.
QCoro::Task<QList<HostAPI::HelperRecord>> records()
{
    HostAPI::HelperRecord who;
    who.asked = QStringLiteral("who do you think is lying?");
    who.answered = QStringLiteral(
        "The woman in the oilskin coat. She says she *climbed* the stairs, but her boots "
        "are dry and the rain has not stopped for an hour.");
    who.steps =
        QList<QString>{QStringLiteral("Reading the story"), QStringLiteral("Looking at the cast")};
    HostAPI::HelperRecord name;
    name.asked = QStringLiteral("the story keeps getting my brother's name wrong");
    name.answered = QStringLiteral(
        "Fixed: he is **Tobiah** everywhere now, and the writer has a note to keep it.");
    name.steps = QList<QString>{QStringLiteral("Reading the cast")};
    name.repair = QStringLiteral("cast");
    co_return QList<HostAPI::HelperRecord>{who, name};
}

// An answer stream of fixed events that then ends, or waits (live) until it is stopped.
StoryClient::HelperStream stream(QList<HelperEvent> events, bool waits, CancelToken cancel)
{
    // An empty list is skipped rather than yielded as an empty batch. The parameters are taken by
    // value because a coroutine keeps its own copies of those, whereas references could outlive
    // what they point to.
    if (!events.isEmpty())
        co_yield events;
    // 3,600,000 ms is one hour, far longer than a still needs; the token lets a stop end the wait
    // early.
    if (waits)
        co_await pauseFor(Clock::system(), 3'600'000, cancel);
}

void ask(StoryHelper& helper, const QString& question, QList<HelperEvent> events,
         bool waits = false)
{
    // The story is a blank one and the callback after it yields no story, so the exchange rests on
    // the scripted events alone.
    helper.ask(
        question, Domain::Story{},
        []() -> QCoro::Task<std::optional<Domain::Story>> { co_return std::nullopt; },
        [events, waits](QString, CancelToken cancel) -> QCoro::Task<StoryClient::HelperStream> {
            co_return stream(events, waits, std::move(cancel));
        });
}

} // namespace

void fill(StoryHelper& helper, bool live)
{
    if (!live) {
        helper.load(QStringLiteral("sample"), [] { return records(); });
        ask(helper, QStringLiteral("remove the last passage, it went wrong"),
            {HelperEvent::working(QStringLiteral("Finding the passage")),
             HelperEvent::confirmation(
                 HelperEraseProposal{QStringLiteral("sample"), QStringLiteral("turn_3"), 7, 3}),
             HelperEvent::done(QStringLiteral("I can remove passage 3. Shall I?"), false)});
        return;
    }
    // This stream stays open after its half sentence, so the stop() that follows cuts off an
    // answer in progress. The last question also waits but is not stopped, which leaves it as the
    // one still being written.
    ask(helper, QStringLiteral("where could this go next?"),
        {HelperEvent::working(QStringLiteral("Reading the story")),
         HelperEvent::delta(
             QStringLiteral("She could be the keeper who left before you, come back for"))},
        true);
    helper.stop();
    ask(helper, QStringLiteral("make him fifty, not forty"),
        {HelperEvent::working(QStringLiteral("Updating the cast")),
         HelperEvent::error(QStringLiteral("The cast could not be saved just now."))});
    ask(helper, QStringLiteral("what do you make of her so far?"),
        {HelperEvent::working(QStringLiteral("Reading the story")),
         HelperEvent::working(QStringLiteral("Weighing what she said")),
         HelperEvent::delta(QStringLiteral("She is careful with *every* word, as if"))},
        true);
}

} // namespace HelperSample
