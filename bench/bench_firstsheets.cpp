// The sheets a reader opens for the first time in a session: the paths, a new
// story and the chooser of a story package to bring in. The time runs from the
// request until the sheet has painted, with the longest stall of the event
// loop meanwhile; then the same sheet opened again, once its pieces are warm.
// Each case is its own process's first open only when run alone
// (--benchmark_filter), as the figures in the notes were taken.
// The yardstick, bareSheet/W/H, opens an empty dialog of the size a sheet
// took (its widthPx and heightPx): the floor of a first window of that size,
// whose first paint touches a new backing store.

#include "benchwidgets.h"
#include "benchapp.h"
#include "kitinstall.h"
#include "mainwindow.h"
#include "quillmereapp.h"
#include "rootview.h"
#include "stories.h"
#include "storyhost.h"
#include "storystore.h"
#include "theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

template <class Done>
bool runUntil(Done done, int timeoutMs = 60'000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// Notes the first paint inside a window matching `isSheet`, and the longest
// gap between the ticks of a 1 ms timer.
class Watch : public QObject {
public:
    Watch()
    {
        qApp->installEventFilter(this);
        connect(&m_tick, &QTimer::timeout, this, [this] { m_longest = std::max(m_longest, m_sinceTick.restart()); });
        m_tick.start(1);
    }
    ~Watch() override { qApp->removeEventFilter(this); }
    void expect(std::function<bool(QWidget*)> isSheet)
    {
        m_isSheet = std::move(isSheet);
        m_painted = nullptr;
        m_longest = 0;
        m_sinceTick.start();
    }
    QWidget* painted() const { return m_painted; }
    void noteSize(QSize size) { m_size = size; }
    QSize size() const { return m_size; }
    qint64 longest() const { return std::max(m_longest, m_sinceTick.elapsed()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_painted && m_isSheet) {
            if (auto* widget = qobject_cast<QWidget*>(watched); widget && m_isSheet(widget->window()))
                m_painted = widget->window();
        }
        return false;
    }

private:
    QTimer m_tick;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
    QWidget* m_painted = nullptr;
    QSize m_size;
    std::function<bool(QWidget*)> m_isSheet;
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
            storyhost::seedStory(host.state(), "s1", 30, "Thirty Passages");
        }
        AppServices services = benchapp::signedInServices(QDir(sandbox.path()), host.baseUrl());
        app = std::make_unique<QuillmereApp>(std::move(services));
        app->show();
        if (!runUntil([&] { return app->store().connection().isReady() && !app->store().library().isEmpty(); }))
            qFatal("The library did not load.");
        app->mainWindow()->root()->selection().set(QStringLiteral("s1"));
        if (!runUntil([&] { return app->store().story() && !app->store().openingStoryID(); }))
            qFatal("The story did not open.");
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        watch = std::make_unique<Watch>();
    }
    StoryStore& store() { return app->store(); }
};

App& app()
{
    static App instance;
    return instance;
}

bool named(QWidget* window, const char* name)
{
    return window->objectName() == QLatin1String(name);
}

// Opens a sheet with `open`, waits for its first paint, closes it with `close`.
void sheet(benchmark::State& state, const std::function<void(App&)>& open, const std::function<bool(QWidget*)>& isSheet,
           const std::function<void(App&, QWidget*)>& close)
{
    App& a = app();
    std::vector<double> times;
    qint64 firstStall = 0;
    qint64 laterStall = 0;
    for (auto _ : state) {
        a.watch->expect(isSheet);
        QElapsedTimer timer;
        timer.start();
        open(a);
        if (!runUntil([&] { return a.watch->painted() != nullptr; }))
            state.SkipWithError("The sheet was not painted.");
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        state.SetIterationTime(times.back() / 1e3);
        (times.size() == 1 ? firstStall : laterStall) = std::max(times.size() == 1 ? firstStall : laterStall,
                                                                  a.watch->longest());
        QPointer<QWidget> shown = a.watch->painted();
        if (shown)
            a.watch->noteSize(shown->size());
        close(a, shown);
        runUntil([&] { return !shown || !shown->isVisible(); });
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
    state.counters["firstMs"] = times.empty() ? 0 : times.front();
    state.counters["widthPx"] = double(a.watch->size().width());
    state.counters["heightPx"] = double(a.watch->size().height());
    state.counters["firstStallMs"] = double(firstStall);
    state.counters["laterStallMs"] = double(laterStall);
}

void paths(benchmark::State& state)
{
    sheet(
        state, [](App& a) { a.store().setShowsPaths(true); }, [](QWidget* w) { return named(w, "sheet.paths"); },
        [](App& a, QWidget*) { a.store().setShowsPaths(false); });
}
void newStory(benchmark::State& state)
{
    sheet(
        state, [](App& a) { a.store().setCreatingStory(true); }, [](QWidget* w) { return named(w, "sheet.studio"); },
        [](App& a, QWidget*) { a.store().setCreatingStory(false); });
}
void transfer(benchmark::State& state)
{
    sheet(
        state,
        [](App& a) {
            auto* import = a.app->mainWindow()->findChild<QAbstractButton*>(QStringLiteral("library.importTransfer"));
            if (!import)
                qFatal("No import button.");
            import->click();
        },
        [](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; },
        [](App&, QWidget* shown) {
            if (auto* dialog = qobject_cast<QDialog*>(shown))
                dialog->reject();
        });
}
void bareSheet(benchmark::State& state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    sheet(
        state,
        [size](App& a) {
            auto* dialog = new QDialog(a.app->mainWindow());
            dialog->setObjectName(QStringLiteral("sheet.bare"));
            dialog->setWindowModality(Qt::WindowModal);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->resize(size);
            dialog->open();
        },
        [](QWidget* w) { return named(w, "sheet.bare"); },
        [](App&, QWidget* shown) {
            if (auto* dialog = qobject_cast<QDialog*>(shown))
                dialog->reject();
        });
}
BENCHMARK(paths)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(newStory)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(transfer)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(bareSheet)
    ->Args({1100, 718})
    ->Args({720, 560})
    ->Args({621, 429})
    ->Iterations(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchapp::runWithWidgets(argc, argv);
}
