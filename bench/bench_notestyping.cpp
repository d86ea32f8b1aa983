// Story notes of 1 MB in the notes sheet: one keystroke (the field's own work,
// what the sheet does on each change, and a repaint) should cost well under a
// frame however long the notes are, and the paste of 1 MB should take
// moments, not seconds. The recovery copy of 1 MB is measured on its own: it
// is written after a pause in typing, never on a keystroke.

#include "benchwidgets.h"
#include "drafting/draftstore.h"
#include "inspector/storynoteseditor.h"
#include "jsonsettings.h"
#include "keychain.h"
#include "kitinstall.h"
#include "prose.h"
#include "proseview.h"
#include "storystore.h"
#include "theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Notes of about `bytes` characters: lines of plain words with a blank line
// now and then, or (`oneParagraph`) the same words without a line break.
QString notes(qsizetype bytes, bool oneParagraph = false)
{
    const QString line = QStringLiteral("Mara keeps the keys and will not say where the ninth one "
                                        "went; the lamps are lit at noon.") +
                         (oneParagraph ? QStringLiteral(" ") : QStringLiteral("\n"));
    QString text;
    text.reserve(bytes + line.size());
    for (int n = 0; text.size() < bytes; ++n)
        text += (n % 9 == 8 && !oneParagraph) ? QStringLiteral("\n") : line;
    return text;
}

// A store that talks to no host, with its recovery copies in a folder of its own.
struct Desk {
    QTemporaryDir folder;
    QSettings settings{folder.filePath(QStringLiteral("settings.json")), JsonSettings::format()};
    MemorySecretStore secrets;
    StoryStore store{{.defaults = settings,
                      .secrets = secrets,
                      .draftFolder = folder.filePath(QStringLiteral("drafts"))}};
};

// The sheet open on notes of `bytes` characters, the caret at their end.
struct Sheet {
    Desk desk;
    std::unique_ptr<StoryNotesEditorView> view;

    explicit Sheet(qsizetype bytes, bool oneParagraph = false)
    {
        view = std::make_unique<StoryNotesEditorView>(desk.store, QStringLiteral("s1"),
                                                      notes(bytes, oneParagraph));
        view->resize(520, 460);
        view->show();
        QCoreApplication::processEvents();
        view->field()->moveCursor(QTextCursor::End);
    }
    void key(Qt::Key key, const QString& text)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(view->field(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(view->field(), &release);
        view->field()->viewport()->repaint();
    }
};

// Arguments: the notes' length, and 1 for notes in one paragraph.
void keystroke(benchmark::State& state)
{
    Sheet sheet(state.range(0), state.range(1) != 0);
    for (auto _ : state) {
        sheet.key(Qt::Key_A, QStringLiteral("a"));
        sheet.key(Qt::Key_Backspace, QString());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2);
    // Each round is two keystrokes; each should take well under this.
    state.counters["frameMs"] = 16;
}
BENCHMARK(keystroke)
    ->Args({1 << 10, 0})
    ->Args({1 << 20, 0})
    ->Args({1 << 20, 1})
    ->Unit(benchmark::kMillisecond);

void paste(benchmark::State& state)
{
    const QString text = notes(state.range(0), state.range(1) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        Sheet sheet(0);
        state.ResumeTiming();
        sheet.view->field()->insertPlainText(text);
        sheet.view->field()->viewport()->repaint();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(paste)
    ->Args({1 << 20, 0})
    ->Args({1 << 20, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Saved notes as the inspector then shows them: read-only prose in a column
// that gives it the height its width needs.
void shown(benchmark::State& state)
{
    const QString text = notes(state.range(0), state.range(1) != 0).trimmed();
    for (auto _ : state) {
        QWidget column;
        column.resize(340, 700);
        auto* layout = new QVBoxLayout(&column);
        auto* view = new ProseView(14, Ink::prose, &column);
        Prose::fill(view->document(), Prose::attributed(text));
        layout->addWidget(view);
        column.show();
        QCoreApplication::processEvents();
        column.repaint();
    }
}
BENCHMARK(shown)
    ->Args({1 << 20, 0})
    ->Args({1 << 20, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void recoveryCopy(benchmark::State& state)
{
    Desk desk;
    const StoryNotesEditorView::NotesDraft draft{.text = notes(state.range(0))};
    for (auto _ : state)
        benchmark::DoNotOptimize(desk.store.draftStore().save(
            desk.store.draftIdentity(), QStringLiteral("s1"), DraftEditor::notes, draft));
}
BENCHMARK(recoveryCopy)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchapp::runWithWidgets(argc, argv);
}
