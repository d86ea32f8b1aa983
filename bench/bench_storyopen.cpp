// Opening a story from the library, as a reader clicks its row: the time from
// the click until the reading screen has painted passage text, and the longest
// stall of the event loop meanwhile. The host sends the same newest page of
// turns whatever the story's length, so a story of 1,000 passages should open
// about as fast as one of 30. A third story has thirty passages of about a
// thousand words each, in paragraphs, as real stories have. Last, in the same
// window, a megabyte pasted into the open story's composer and kept as its
// recovery copy after the pause: the longest turn and the main thread's time
// from the paste until the copy is written, and the longest turn once the
// paste has been laid out, which holds the copy's writing.
//
// QUILLMERE_BENCH_CALLGRIND=<ms> (under valgrind's callgrind, started with
// --collect-atstart=no) counts each turn of the event loop from its start and
// keeps, as its own profile, every turn whose CPU reached <ms>; the label
// names the case and the event that woke the turn.

#include "benchwidgets.h"
#include "benchapp.h"
#include "drafting/recoverycopy.h"
#include "kitinstall.h"
#include "mainwindow.h"
#include "proseview.h"
#include "quillmereapp.h"
#include "reading/readerview.h"
#include "rootview.h"
#include "stories.h"
#include "storyhost.h"
#include "storystore.h"
#include "theme.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "turnprofile.h"

#include <memory>
#include <string>

#include <time.h>

namespace {

// About a thousand words in five paragraphs, different for each passage.
std::string longPassage(int sequence)
{
    static const char* const words[] = {"lantern", "road", "rain",  "the",    "bends",  "quiet", "under",
                                        "city",    "walks", "a",    "light",  "across", "river", "and",
                                        "slowly",  "toward", "gate", "ember", "of",     "night"};
    std::string text;
    for (int word = 0; word < 1000; ++word) {
        if (word > 0)
            text += word % 200 == 0 ? "\n\n" : " ";
        text += words[(word * 7 + sequence * 3 + word / 13) % 20];
    }
    return text + ".";
}

// Notes the first paint of passage text on a reading screen, and the longest
// gap between the ticks of a 1 ms timer.
class Watch : public QObject {
public:
    Watch()
    {
        qApp->installEventFilter(this);
        connect(&m_tick, &QTimer::timeout, this, [this] {
            m_longest = std::max(m_longest, m_sinceTick.restart());
            const double cpu = benchapp::threadCpuMs();
            m_longestCpu = std::max(m_longestCpu, cpu - m_cpuAtTick);
            m_cpuAtTick = cpu;
        });
        m_tick.start(1);
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (m_inTurn) {
                const double cpu = benchapp::threadCpuMs() - m_turnCpuSince;
                m_longestPassCpu = std::max(m_longestPassCpu, cpu);
                profileTurn(cpu);
            }
            m_inTurn = false;
        });
    }
    ~Watch() override { qApp->removeEventFilter(this); }
    // What the turns kept as profiles are labelled with.
    void name(const QString& label) { m_label = label; }
    void expect()
    {
        m_painted = false;
        m_longest = 0;
        m_sinceTick.start();
        m_longestCpu = 0;
        m_cpuAtTick = benchapp::threadCpuMs();
        m_longestPassCpu = 0;
    }
    bool painted() const { return m_painted; }
    qint64 longest() const { return std::max(m_longest, m_sinceTick.elapsed()); }
    // The main thread's own CPU time between two ticks at most: the longest
    // turn's cost, without what waiting for a core on a loaded machine adds.
    double longestCpu() const { return std::max(m_longestCpu, benchapp::threadCpuMs() - m_cpuAtTick); }
    // The CPU time of the longest single pass of the event loop, from its
    // first event to its next wait. A timer waits behind other events, so a
    // stall between two ticks can span several passes, with input served
    // between them.
    double longestPassCpu() const { return m_longestPassCpu; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_inTurn) {
            m_inTurn = true;
            m_turnCpuSince = benchapp::threadCpuMs();
            m_wokenBy = QStringLiteral("%1 to %2").arg(int(event->type())).arg(QString::fromLatin1(watched->metaObject()->className()));
            profileTurn(-1);
        }
        if (event->type() == QEvent::Paint && !m_painted) {
            auto* widget = qobject_cast<QWidget*>(watched);
            auto* prose = widget ? qobject_cast<ProseView*>(widget->parentWidget()) : nullptr;
            if (prose && prose->viewport() == widget && !prose->document()->isEmpty()) {
                for (QWidget* up = prose; up; up = up->parentWidget()) {
                    if (qobject_cast<ReaderView*>(up)) {
                        m_painted = true;
                        break;
                    }
                }
            }
        }
        return false;
    }

private:
    // A negative `cpu`: a turn begins. Else the turn ended after `cpu` ms.
    void profileTurn(double cpu)
    {
        benchsupport::profileTurn(cpu, [&] {
            return QStringLiteral("%1: turn of CPU %2 ms, woken by %3").arg(m_label).arg(cpu).arg(m_wokenBy);
        });
    }

    QTimer m_tick;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
    double m_longestCpu = 0;
    double m_cpuAtTick = 0;
    bool m_painted = false;
    bool m_inTurn = false; // from the first event after the loop woke to its next block
    double m_turnCpuSince = 0;
    double m_longestPassCpu = 0;
    QString m_wokenBy;
    QString m_label;
};

struct App {
    storyhost::StoryHost host;
    QTemporaryDir sandbox;
    std::unique_ptr<QuillmereApp> app;
    std::unique_ptr<Watch> watch;

    App()
    {
        host.start();
        {
            auto guard = host.lock();
            storyhost::seedStory(host.state(), "short", 30, "Thirty Passages");
            storyhost::seedStory(host.state(), "long", 1000, "A Thousand Passages");
            storyhost::seedStory(host.state(), "other", 3, "Elsewhere");
            storyhost::Json& lengthy = storyhost::seedStory(host.state(), "lengthy", 30, "Thirty Long Passages");
            int sequence = 0;
            for (storyhost::Json& turn : lengthy["turns"])
                turn["variants"][0]["quillmere"] = longPassage(++sequence);
        }
        AppServices services = benchapp::signedInServices(QDir(sandbox.path()), host.baseUrl());
        app = std::make_unique<QuillmereApp>(std::move(services));
        app->show();
        if (!benchapp::runUntil(
                [&] { return app->store().connection().isReady() && app->store().library().size() >= 4; }, 60'000, 1))
            qFatal("The library did not load.");
        watch = std::make_unique<Watch>();
    }
    RootView* root() { return app->mainWindow()->root(); }
    bool open(const QString& id)
    {
        watch->expect();
        root()->selection().set(id);
        return benchapp::runUntil([&] { return watch->painted() && !app->store().openingStoryID(); }, 60'000, 1);
    }
};

App& app()
{
    static App instance;
    return instance;
}

void openStory(benchmark::State& state, const QString& id)
{
    App& a = app();
    qint64 longest = 0;
    double longestCpu = 0;
    double longestPassCpu = 0;
    double mainCpu = 0;
    qsizetype screens = 0;
    for (auto _ : state) {
        a.watch->name(QStringLiteral("away from ") + id);
        // Away first, so that every click opens the story afresh.
        if (!a.open(QStringLiteral("other")))
            state.SkipWithError("The other story did not open.");
        // The screen left behind goes, and the one shown settles, before the click.
        benchapp::runFor(300);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        screens = std::max(screens, qsizetype(a.app->mainWindow()->findChildren<ReaderView*>().size()));
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = benchapp::threadCpuMs();
        a.watch->name(QStringLiteral("opening ") + id);
        if (!a.open(id))
            state.SkipWithError("The story was not painted.");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        mainCpu += benchapp::threadCpuMs() - cpuBefore;
        longest = std::max(longest, a.watch->longest());
        longestCpu = std::max(longestCpu, a.watch->longestCpu());
        longestPassCpu = std::max(longestPassCpu, a.watch->longestPassCpu());
    }
    state.counters["longestStallMs"] = double(longest);
    state.counters["longestTurnCpuMs"] = longestCpu;
    state.counters["longestPassCpuMs"] = longestPassCpu;
    // Reading screens alive before a click: one (the other story's), none piling up.
    state.counters["readerScreens"] = double(screens);
    // The main thread's share: what the window spends, not the host.
    state.counters["mainCpuMs"] = mainCpu / double(state.iterations());
}

void thirtyPassages(benchmark::State& state)
{
    openStory(state, QStringLiteral("short"));
}
void thousandPassages(benchmark::State& state)
{
    openStory(state, QStringLiteral("long"));
}
void thirtyLongPassages(benchmark::State& state)
{
    openStory(state, QStringLiteral("lengthy"));
}
// The open story's composer takes a pasted megabyte, and the event loop runs
// past the pause after which its recovery copy is written, then twice that
// again for the writer. The turns after the first half of the pause are
// watched apart: the paste's own turn is Qt's, the copy's is ours. The field
// is emptied between iterations, outside the figures.
void pasteIntoComposer(benchmark::State& state)
{
    App& a = app();
    if (!a.open(QStringLiteral("other")))
        state.SkipWithError("The other story did not open.");
    benchapp::runFor(300);
    auto* field = a.app->mainWindow()->findChild<QTextEdit*>(QStringLiteral("composer.field"));
    if (!field) {
        state.SkipWithError("No composer.");
        return;
    }
    QString text;
    for (int n = 0; text.size() < (1 << 20); ++n)
        text += QStringLiteral("Mara keeps the keys and will not say where the ninth one went; the lamps are lit "
                               "at noon.") +
                (n % 9 == 8 ? QStringLiteral("\n\n") : QStringLiteral(" "));
    qint64 longest = 0;
    double longestCpu = 0;
    qint64 copyLongest = 0;
    double copyLongestCpu = 0;
    double mainCpu = 0;
    for (auto _ : state) {
        field->setFocus();
        auto* data = new QMimeData;
        data->setText(text);
        QGuiApplication::clipboard()->setMimeData(data);
        benchapp::runFor(50);
        a.watch->expect();
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = benchapp::threadCpuMs();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::sendEvent(field, &press);
        benchapp::runFor(int(RecoveryCopy::pauseMs) / 2);
        longest = std::max(longest, a.watch->longest());
        longestCpu = std::max(longestCpu, a.watch->longestCpu());
        a.watch->expect();
        benchapp::runFor(int(RecoveryCopy::pauseMs) * 3);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        mainCpu += benchapp::threadCpuMs() - cpuBefore;
        copyLongest = std::max(copyLongest, a.watch->longest());
        copyLongestCpu = std::max(copyLongestCpu, a.watch->longestCpu());
        longest = std::max(longest, copyLongest);
        longestCpu = std::max(longestCpu, copyLongestCpu);
        state.PauseTiming();
        field->clear();
        benchapp::runFor(int(RecoveryCopy::pauseMs) * 3);
        state.ResumeTiming();
    }
    state.counters["longestStallMs"] = double(longest);
    state.counters["longestTurnCpuMs"] = longestCpu;
    state.counters["copyLongestStallMs"] = double(copyLongest);
    state.counters["copyLongestTurnCpuMs"] = copyLongestCpu;
    state.counters["mainCpuMs"] = mainCpu / double(state.iterations());
    // The yardstick: a frame.
    state.counters["frameMs"] = 16;
}

// Interleaved: each case runs under the same load.
BENCHMARK(thirtyPassages)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(thousandPassages)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(thirtyLongPassages)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(pasteIntoComposer)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchapp::runWithWidgets(argc, argv);
}
