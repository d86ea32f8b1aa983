// One frame of a streaming passage on the reading screen: a word is appended
// in place to the passage being written, the live passage updates its
// document, and the column lays out again with six long passages above it.
// Drawing into the document costs only the paragraph still being written, so
// a frame at 10,000 words should cost about what it costs at 100 words; the
// full restyle and refill is kept as the linear baseline. Then the same
// screen on a story of the stand-in host: a whole passage arriving at once,
// and a long passage settling.

#include "benchwidgets.h"
#include "benchtext.h"
#include "faults.h"
#include "jsonsettings.h"
#include "keychain.h"
#include "kitinstall.h"
#include "prose.h"
#include "proseview.h"
#include "reading/livepassageview.h"
#include "reading/liveprose.h"
#include "reading/passageview.h"
#include "reading/readerfoot.h"
#include "reading/readingcolumn.h"
#include "scrollpane.h"
#include "stories.h"
#include "storyhost.h"
#include "storystore.h"
#include "theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

#include <unistd.h>

namespace {

Domain::Turn longTurn(int sequence)
{
    Domain::Turn turn;
    turn.id = QStringLiteral("turn_%1").arg(sequence);
    turn.sequence = sequence;
    turn.action = {.mode = Domain::ActionMode::act, .text = QStringLiteral("Open the door"), .director = std::nullopt, .rollID = std::nullopt};
    Domain::QuillmereVariant variant;
    variant.id = turn.id + QStringLiteral("_v");
    variant.quillmere = benchapp::words(700);
    turn.variants = {variant};
    turn.selectedVariantID = variant.id;
    return turn;
}

// The column as the reading screen builds it: six long rows and the live passage below.
struct Column {
    std::unique_ptr<ScrollPane> pane;
    QWidget* content;
    LivePassageView* live;
    TurnGeneration generation{TurnGeneration::Origin::action(Domain::ActionMode::act, QStringLiteral("Knock")), 1};

    explicit Column(int wordsAlready)
    {
        content = new QWidget;
        auto* stack = new QVBoxLayout(content);
        stack->setSpacing(30);
        for (int i = 1; i <= 6; ++i)
            stack->addWidget(new PassageView({.turn = longTurn(i)}, content));
        live = new LivePassageView(content);
        stack->addWidget(live);
        pane = std::make_unique<ScrollPane>(content);
        pane->resize(720, 700);
        pane->show();
        generation.prose.append(benchapp::words(wordsAlready));
        live->present(generation, {});
        layOut();
    }
    void layOut()
    {
        content->layout()->activate();
        QEvent relayout(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(pane.get(), &relayout);
        benchmark::DoNotOptimize(content->height());
    }
};

void deltaFrame(benchmark::State& state)
{
    Column column(int(state.range(0)));
    for (auto _ : state) {
        column.generation.prose.append(QStringLiteral("lantern "));
        column.live->present(column.generation, {});
        column.layOut();
    }
}
BENCHMARK(deltaFrame)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The linear baseline: the whole text restyled and the document filled again.
void fullRefillFrame(benchmark::State& state)
{
    Column column(int(state.range(0)));
    QTextDocument* document = column.live->prose()->document();
    for (auto _ : state) {
        column.generation.prose.append(QStringLiteral("lantern "));
        Prose::fill(document, Prose::streaming(column.generation.prose.revealed));
        QTextCursor cursor(document);
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(LiveProse::caret);
        column.layOut();
    }
}
BENCHMARK(fullRefillFrame)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

// ---- A passage arriving all at once, and settling ---------------------------
// The reading screen on a story open on the stand-in host. "burst": the host
// writes a whole 10,000-word passage as 10,000 delta frames, its turn and
// "done" in one go; the time runs until the window has painted the settled
// text. "settle": the 10,000 words are already on screen; the time runs from
// the turn and "done" until the settled text is painted.

const std::string turnsRoute = "/v1/stories/:id/turns";

std::string frameLine(const storyhost::Json& frame)
{
    return frame.dump() + "\n";
}

// Runs the event loop until `done` holds.
template <class Done>
bool runUntil(Done done, int timeoutMs = 600'000)
{
    QElapsedTimer timer;
    timer.start();
    QTimer tick;
    tick.start(1);
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Notes when a passage's prose is first painted.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(ReadingColumn* column) : m_column(column) { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    void expect(const QString& turnID)
    {
        m_turnID = turnID;
        m_painted = false;
    }
    bool painted() const { return m_painted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            const PassageView* foot = m_column->foot()->footPassage();
            if (foot && foot->turnID() == m_turnID && foot->prose() && watched == foot->prose()->viewport())
                m_painted = true;
        }
        return false;
    }

private:
    ReadingColumn* m_column;
    QString m_turnID;
    bool m_painted = false;
};

struct Reader {
    storyhost::StoryHost host;
    QTemporaryDir sandbox;
    MemorySecretStore secrets;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<StoryStore> store;
    std::unique_ptr<QWidget> screen;
    ReadingColumn* column = nullptr;
    std::unique_ptr<PaintWatch> watch;
    int sequence = 3;

    Reader()
    {
        host.start();
        {
            auto guard = host.lock();
            storyhost::seedStory(host.state(), "s1", sequence);
        }
        secrets.set(QString::fromLatin1(storyhost::kTestAccessKey), Keychain::accessKeyAccount());
        settings = std::make_unique<QSettings>(sandbox.filePath(QStringLiteral("defaults.json")), JsonSettings::format());
        const HostEndpoint endpoint = *HostEndpoint::make(QUrl(QString::fromStdString(host.baseUrl())));
        store = std::make_unique<StoryStore>(StoryStore::Environment{.defaults = *settings,
                                                                     .secrets = secrets,
                                                                     .draftFolder = sandbox.filePath(QStringLiteral("drafts")),
                                                                     .production = endpoint,
                                                                     .endpoint = endpoint});
        QCoro::waitFor(store->probe({.announced = true, .catchUp = true}));
        QCoro::waitFor(store->open(QStringLiteral("s1")));
        if (!store->story())
            qFatal("The story did not open.");
        screen = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(screen.get());
        layout->setContentsMargins(0, 0, 0, 0);
        column = new ReadingColumn(*store, *store->story(), screen.get());
        layout->addWidget(column);
        screen->resize(720, 700);
        screen->show();
        watch = std::make_unique<PaintWatch>(column);
        idle();
    }
    void idle()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

    // Sends a move and waits until the passage is being written.
    std::shared_ptr<storyhost::faults::StreamControl> begin()
    {
        auto control = std::make_shared<storyhost::faults::StreamControl>();
        host.script("POST", turnsRoute, storyhost::faults::commanded(control));
        store->send(Domain::ActionMode::act, QStringLiteral("Knock"));
        runUntil([&] { return store->generation() && column->foot()->live(); });
        ++sequence;
        return control;
    }
    static std::string deltas(const QString& text)
    {
        std::string bytes = frameLine({{"type", "phase"}, {"phase", "writing"}});
        qsizetype from = 0;
        while (from < text.size()) {
            qsizetype end = text.indexOf(u' ', from);
            end = end < 0 ? text.size() : end + 1;
            bytes += frameLine({{"type", "delta"}, {"delta", text.mid(from, end - from).toStdString()}});
            from = end;
        }
        return bytes;
    }
    // The turn and "done", with the host keeping the turn as its own stream would.
    std::string settling(const QString& text)
    {
        const storyhost::Json turn = storyhost::makeTurn(sequence, "act", "Knock", text.toStdString());
        auto guard = host.lock();
        storyhost::Json& story = *storyhost::findStory(host.state(), "s1");
        story["turns"].push_back(turn);
        story["revision"] = story["revision"].get<int>() + 1;
        return frameLine({{"type", "turn"}, {"turn", turn}}) +
               frameLine({{"type", "done"}, {"revision", story["revision"]}});
    }
    bool waitPainted()
    {
        watch->expect(QStringLiteral("turn_%1").arg(sequence));
        return runUntil([&] { return watch->painted(); });
    }
};

// The resident set, in kilobytes.
double residentKB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1024.0 : 0;
}

Reader& reader()
{
    static Reader instance;
    return instance;
}

void burst(benchmark::State& state)
{
    Reader& r = reader();
    const QString text = benchapp::words(int(state.range(0)));
    for (auto _ : state) {
        auto stream = r.begin();
        const std::string bytes = Reader::deltas(text) + r.settling(text);
        QElapsedTimer timer;
        timer.start();
        stream->send(bytes);
        stream->end();
        if (!r.waitPainted())
            state.SkipWithError("The settled passage was not painted.");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        r.idle();
    }
}
BENCHMARK(burst)->Arg(10000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void settle(benchmark::State& state)
{
    Reader& r = reader();
    const QString text = benchapp::words(int(state.range(0)));
    double grown = 0;
    for (auto _ : state) {
        auto stream = r.begin();
        const double before = residentKB();
        stream->send(Reader::deltas(text));
        runUntil([&] { return r.column->foot()->live()->liveProse().shownLength() == text.size(); });
        r.idle();
        grown += residentKB() - before;
        const std::string bytes = r.settling(text);
        QElapsedTimer timer;
        timer.start();
        stream->send(bytes);
        stream->end();
        if (!r.waitPainted())
            state.SkipWithError("The settled passage was not painted.");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        r.idle();
    }
    // What streaming the passage added to the resident set, per frame.
    state.counters["residentBytesPerFrame"] = grown * 1024.0 / double(state.iterations()) / double(state.range(0));
}
BENCHMARK(settle)->Arg(10000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchapp::runWithWidgets(argc, argv);
}
