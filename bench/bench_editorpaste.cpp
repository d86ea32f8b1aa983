// A megabyte pasted into the notes sheet and the memory editor, in two turns
// of the window's thread: the paste itself, and the turn after the pause in
// typing that keeps the recovery copy. Both are charged to the window's
// thread alone (its CPU time, beside the wall time); the copy's turn should
// stay well under a frame, its encoding and synced write being the
// background writer's. Under callgrind, the two turns are the functions
// pasteTurn and copyTurn.

#include "benchwidgets.h"
#include "clock.h"
#include "drafting/draftstore.h"
#include "drafting/recoverycopy.h"
#include "inspector/memorydocumenteditor.h"
#include "inspector/storynoteseditor.h"
#include "jsonsettings.h"
#include "keychain.h"
#include "inkfield.h"
#include "reading/composerview.h"
#include "announcer.h"
#include "storystore.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// About `bytes` characters of plain lines, as a reader might paste.
QString pasted(qsizetype bytes)
{
    const QString line = QStringLiteral("Mara keeps the keys and will not say where the ninth one "
                                        "went; the lamps are lit at noon.\n");
    QString text;
    text.reserve(bytes + line.size());
    while (text.size() < bytes)
        text += line;
    return text;
}

// A store on the virtual clock that talks to no host, with its recovery
// copies in a folder of its own.
struct Desk {
    QTemporaryDir folder;
    QSettings settings{folder.filePath(QStringLiteral("settings.json")), JsonSettings::format()};
    MemorySecretStore secrets;
    VirtualClock clock;
    StoryStore store{environment()};

    StoryStore::Environment environment()
    {
        StoryClient::Timing timing;
        timing.clock = &clock;
        return {.defaults = settings,
                .secrets = secrets,
                .draftFolder = folder.filePath(QStringLiteral("drafts")),
                .timing = timing};
    }
};

enum class Editor { notes, memory };

// The editor shown and empty, its first copy kept.
struct Open {
    Desk desk;
    std::unique_ptr<QDialog> sheet;
    QPlainTextEdit* field = nullptr;

    explicit Open(Editor editor)
    {
        if (editor == Editor::notes) {
            auto* notes = new StoryNotesEditorView(desk.store, QStringLiteral("s1"), QString());
            field = notes->field();
            sheet.reset(notes);
        } else {
            auto* memory = new MemoryDocumentEditor(
                desk.store, QStringLiteral("s1"),
                MemoryEdit{.title = QStringLiteral("Story memory"), .recoveryKey = DraftEditor::memoryWhole},
                [](HostAPI::StoryMemoryResponse) {});
            field = memory->field();
            sheet.reset(memory);
        }
        sheet->resize(620, 560);
        sheet->show();
        QCoreApplication::processEvents();
        field->setFocus(Qt::OtherFocusReason);
    }
};

[[gnu::noinline]] void pasteTurn(Open& open)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::sendEvent(open.field, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::sendEvent(open.field, &release);
    QCoreApplication::processEvents();
}

// The pause in typing passes: the copy is kept.
[[gnu::noinline]] void copyTurn(Open& open)
{
    open.desk.clock.advance(RecoveryCopy::longestWaitMs);
    QCoreApplication::processEvents();
}

// Arguments: the editor (0 notes, 1 memory), and 1 to time the copy's turn
// rather than the paste's.
void editorPaste(benchmark::State& state)
{
    const Editor editor = state.range(0) == 0 ? Editor::notes : Editor::memory;
    const bool copy = state.range(1) != 0;
    auto* data = new QMimeData;
    data->setText(pasted(1 << 20));
    QGuiApplication::clipboard()->setMimeData(data);
    double cpuMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto open = std::make_unique<Open>(editor);
        if (copy)
            pasteTurn(*open);
        const double cpuBefore = benchapp::threadCpuMs();
        state.ResumeTiming();
        if (copy)
            copyTurn(*open);
        else
            pasteTurn(*open);
        state.PauseTiming();
        cpuMs += benchapp::threadCpuMs() - cpuBefore;
        // The copy reaches the disk before the next round: the store waits
        // for its writer as it goes.
        open.reset();
        state.ResumeTiming();
    }
    state.counters["mainCpuMs"] = cpuMs / double(state.iterations());
    // The yardstick beside each figure: a paste within 100 ms, the copy's
    // turn well under a frame.
    state.counters[copy ? "frameMs" : "goalMs"] = copy ? 16 : 100;
}
BENCHMARK(editorPaste)
    ->ArgNames({"memory", "copyTurn"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The first megabyte pasted into the composer, empty, in this process: what
// a reader's first paste costs, with whatever the field and the type look up
// once ("first"); then a second paste into the field emptied again. The page
// faults of each show what of the difference is memory the process touches
// for the first time (the text's layouts and blocks), not caches.
void composerPaste(benchmark::State& state)
{
    auto* data = new QMimeData;
    data->setText(pasted(1 << 20));
    QGuiApplication::clipboard()->setMimeData(data);
    Desk desk;
    RecordingAnnouncer announcer;
    ComposerView composer(desk.store, announcer);
    composer.resize(700, 200);
    composer.show();
    QCoreApplication::processEvents();
    composer.field()->setFocus(Qt::OtherFocusReason);
    double firstMs = 0, firstCpuMs = 0, laterMs = 0, laterCpuMs = 0;
    long firstFaults = 0, laterFaults = 0;
    int round = 0;
    for (auto _ : state) {
        composer.field()->clear();
        QCoreApplication::processEvents();
        const double cpuBefore = benchapp::threadCpuMs();
        const long faultsBefore = benchapp::threadPageFaults();
        QElapsedTimer wall;
        wall.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::sendEvent(composer.field(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::sendEvent(composer.field(), &release);
        QCoreApplication::processEvents();
        const double ms = double(wall.nsecsElapsed()) / 1e6;
        const double cpu = benchapp::threadCpuMs() - cpuBefore;
        const long faults = benchapp::threadPageFaults() - faultsBefore;
        if (composer.text().size() < (1 << 20))
            state.SkipWithError("The paste did not arrive.");
        if (round++ == 0) {
            firstMs = ms;
            firstCpuMs = cpu;
            firstFaults = faults;
        } else {
            laterMs += ms;
            laterCpuMs += cpu;
            laterFaults += faults;
        }
        state.SetIterationTime(ms / 1e3);
    }
    state.counters["firstMs"] = firstMs;
    state.counters["firstCpuMs"] = firstCpuMs;
    state.counters["laterMs"] = laterMs / std::max(1, round - 1);
    state.counters["laterCpuMs"] = laterCpuMs / std::max(1, round - 1);
    // Memory touched for the first time costs a page fault a page.
    state.counters["firstFaults"] = double(firstFaults);
    state.counters["laterFaults"] = double(laterFaults) / std::max(1, round - 1);
    state.counters["goalMs"] = 100;
}
BENCHMARK(composerPaste)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return benchapp::runWithWidgets(argc, argv);
}
