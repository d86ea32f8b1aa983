// A megabyte in every kind of editor the reader types into: the kit's
// multi-line field, the composer, and the notes, memory and passage sheets
// (one editor, each sheet with its own work on a keystroke). A keystroke (typing a letter and taking it back
// at the end of the text, then the same in its middle) should cost under a
// frame, 16 ms, and pasting the whole text into the empty editor under
// 100 ms in the plain editors and within 1.2 times what Qt's own rich-text
// view takes for it (measured beside it) in the multi-line field and the
// composer, whether the text is one paragraph, paragraphs, 100,000
// ideographs without a space, or one token without a space; typing a letter
// every 60 ms in the middle of the text should leave no turn of the event
// loop over a frame. Each figure is printed beside its yardstick. Google
// Benchmark gives wall and CPU time; the machine's load changes both.

#include "benchwidgets.h"
#include "announcer.h"
#include "fonts.h"
#include "inkfield.h"
#include "inspector/memorydocumenteditor.h"
#include "inspector/storynoteseditor.h"
#include "jsonsettings.h"
#include "keychain.h"
#include "kitinstall.h"
#include "reading/composerview.h"
#include "reading/passageeditorview.h"
#include "softbreaks.h"
#include "storystore.h"
#include "theme.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextEdit>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <sys/resource.h>
#include <memory>

namespace {

enum Shape { oneParagraph, paragraphs, ideographs, token };
enum Kind { field, composer, notes, memory, passage };

QString textOf(Shape shape)
{
    constexpr qsizetype megabyte = 1 << 20;
    QString text;
    text.reserve(megabyte + 200);
    switch (shape) {
    case oneParagraph:
    case paragraphs:
        for (int n = 0; text.size() < megabyte; ++n)
            text += QStringLiteral("Mara keeps the keys and will not say where the ninth one went; the lamps are lit "
                                   "at noon.") +
                    (shape == paragraphs && n % 9 == 8 ? QStringLiteral("\n\n") : QStringLiteral(" "));
        break;
    case ideographs:
        for (int i = 0; i < 100000; ++i)
            text += QChar(0x4e00 + (i * 37) % 5000);
        break;
    case token:
        for (int i = 0; text.size() < megabyte; ++i)
            text += QChar(u'a' + i % 26);
        break;
    }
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
    RecordingAnnouncer announcer;
};

// One editor on screen, of the given kind, holding `text`.
struct Shown {
    Desk desk;
    std::unique_ptr<QWidget> top;
    QWidget* editor = nullptr;

    Shown(Kind kind, const QString& text)
    {
        switch (kind) {
        case field: {
            auto* ink = new InkField(QStringLiteral("Notes"), QStringLiteral("Write"), LineRange{3, 8});
            top.reset(ink);
            ink->setText(text);
            editor = ink->entry();
            break;
        }
        case composer: {
            auto* view = new ComposerView(desk.store, desk.announcer);
            top.reset(view);
            view->field()->setText(text);
            editor = view->field();
            break;
        }
        case notes: {
            auto* view = new StoryNotesEditorView(desk.store, QStringLiteral("s1"), text);
            top.reset(view);
            editor = view->field();
            break;
        }
        case memory: {
            auto* view = new MemoryDocumentEditor(
                desk.store, QStringLiteral("s1"),
                MemoryEdit{.title = QStringLiteral("Story memory"), .text = text, .recoveryKey = QStringLiteral("memory:whole")},
                [](HostAPI::StoryMemoryResponse) {});
            top.reset(view);
            editor = view->field();
            break;
        }
        case passage: {
            auto* view = new PassageEditorView(desk.store, PassageEdit{QStringLiteral("v1"), 1, text});
            top.reset(view);
            editor = view->editor();
            break;
        }
        }
        top->resize(560, 460);
        top->show();
        editor->setFocus();
        settle();
    }

    // Lets the editor finish laying its text out (Qt does it in slices
    // after showing), so a keystroke is measured alone.
    static void settle()
    {
        QEventLoop loop;
        QTimer::singleShot(1500, &loop, &QEventLoop::quit);
        loop.exec();
    }

    void moveTo(double fraction)
    {
        if (auto* rich = qobject_cast<QTextEdit*>(editor)) {
            QTextCursor cursor(rich->document());
            cursor.setPosition(int((rich->document()->characterCount() - 1) * fraction));
            rich->setTextCursor(cursor);
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) {
            QTextCursor cursor(plain->document());
            cursor.setPosition(int((plain->document()->characterCount() - 1) * fraction));
            plain->setTextCursor(cursor);
        }
    }

    void key(Qt::Key key, const QString& text)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(editor, &release);
        // What the event loop does after a key: a queued break, the repaint.
        QCoreApplication::processEvents();
        if (auto* area = qobject_cast<QAbstractScrollArea*>(editor))
            area->viewport()->repaint();
    }
};

// Arguments: the editor's kind, the text's shape, and where the caret is
// (0: at the end, 1: in the middle). One iteration is one keystroke; a fixed
// count of them, so each case makes and settles its editor once (left to
// find its own count, Google Benchmark ran a case three or four times over,
// each time making a megabyte's editor and waiting for it to settle, and the
// forty cases did not end in one process). Beside the mean: the slowest key
// and the yardstick, a frame.
void keystroke(benchmark::State& state)
{
    Shown shown(Kind(state.range(0)), textOf(Shape(state.range(1))));
    shown.moveTo(state.range(2) == 0 ? 1.0 : 0.5);
    Shown::settle();
    bool typed = false;
    qint64 slowest = 0;
    for (auto _ : state) {
        QElapsedTimer key;
        key.start();
        if (!typed)
            shown.key(Qt::Key_A, QStringLiteral("a"));
        else
            shown.key(Qt::Key_Backspace, QString());
        slowest = std::max(slowest, key.nsecsElapsed());
        typed = !typed;
    }
    state.counters["slowestMs"] = double(slowest) / 1e6;
    state.counters["frameMs"] = 16;
}

// Puts `text` on the clipboard and pastes it into `editor` with the paste
// key, then paints: the milliseconds it took.
double pasteInto(QWidget* editor, const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
    QElapsedTimer clock;
    clock.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::sendEvent(editor, &press);
    QCoreApplication::processEvents();
    if (auto* area = qobject_cast<QAbstractScrollArea*>(editor))
        area->viewport()->repaint();
    return double(clock.nsecsElapsed()) / 1e6;
}

// Arguments: the editor's kind and the text's shape. One iteration pastes the
// whole text into the empty editor with the paste key. The yardstick of the
// multi-line field and the composer is Qt's own rich-text view pasting the
// same text: a bare QTextEdit of the editor's size and font, given the text
// as the kit holds it (every break a line break: held as one paragraph, a
// megabyte takes Qt seconds), pasted with the paste key in the same round,
// first or second in turn; the goal is 1.2 times its time. The plain editors'
// yardstick is 100 ms.
void paste(benchmark::State& state)
{
    const Kind kind = Kind(state.range(0));
    const QString text = textOf(Shape(state.range(1)));
    const bool rich = kind == field || kind == composer;
    const QString held = rich ? SoftBreaks::broken(text, SoftBreaks::Within::anywhere).text : QString();
    double kitMs = 0;
    double floorMs = 0;
    // The main thread's CPU time of each, which waiting for a core on a
    // loaded machine leaves out.
    double kitCpuMs = 0;
    double floorCpuMs = 0;
    int rounds = 0;
    // The bare view is made after the kit's editor is gone (or gone before
    // the kit's is made), so neither lays out or paints while the other is
    // timed.
    const auto pasteFloor = [&](const QFont& font, const QSize& size) {
        QTextEdit bare;
        bare.setFont(font);
        bare.resize(size);
        bare.show();
        Shown::settle();
        const double cpu = benchapp::threadCpuMs();
        floorMs += pasteInto(&bare, held);
        floorCpuMs += benchapp::threadCpuMs() - cpu;
    };
    // The first paste of a text in a face loads its glyphs and the fallback
    // faces it needs (a third of a second for the ideographs), which every
    // later paste in that face reuses, whichever editor makes it: left in the
    // timed rounds, it was charged to whichever editor pasted first. One
    // untimed round of each, before the timing starts, leaves both warm.
    {
        auto warming = std::make_unique<Shown>(kind, QString());
        const QFont font = warming->editor->font();
        const QSize size = warming->editor->size();
        pasteInto(warming->editor, text);
        warming.reset();
        if (rich) {
            pasteFloor(font, size);
            floorMs = 0;
            floorCpuMs = 0;
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        const bool floorFirst = rounds % 2 == 1;
        auto shown = std::make_unique<Shown>(kind, QString());
        const QFont font = shown->editor->font();
        const QSize size = shown->editor->size();
        if (rich && floorFirst) {
            shown.reset();
            pasteFloor(font, size);
            shown = std::make_unique<Shown>(kind, QString());
        }
        const double cpu = benchapp::threadCpuMs();
        state.ResumeTiming();
        kitMs += pasteInto(shown->editor, text);
        state.PauseTiming();
        kitCpuMs += benchapp::threadCpuMs() - cpu;
        shown.reset();
        if (rich && !floorFirst)
            pasteFloor(font, size);
        ++rounds;
        state.ResumeTiming();
    }
    state.counters["mainCpuMs"] = kitCpuMs / rounds;
    if (rich) {
        state.counters["floorMs"] = floorMs / rounds;
        state.counters["ofFloor"] = kitMs / floorMs;
        state.counters["floorCpuMs"] = floorCpuMs / rounds;
        state.counters["ofFloorCpu"] = kitCpuMs / floorCpuMs;
        state.counters["goalOfFloor"] = 1.2;
    } else {
        state.counters["goalMs"] = 100;
    }
}

// What Qt itself takes, without the kit: the same text already held as the
// kit's blocks (every break a line break), put into a bare QTextEdit or
// QPlainTextEdit of the field's size in the kit's font with the cursor left
// at its end, then painted. Argument: 0 QTextEdit, 1 QPlainTextEdit, 2
// QTextEdit laid out unshaped (as the multi-line field lays out a long text);
// the text's shape.
void pasteFloor(benchmark::State& state)
{
    const QString text = SoftBreaks::broken(textOf(Shape(state.range(1))), SoftBreaks::Within::anywhere).text;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<QAbstractScrollArea> editor;
        if (state.range(0) != 1)
            editor = std::make_unique<QTextEdit>();
        else
            editor = std::make_unique<QPlainTextEdit>();
        QFont font = Fonts::ui(15);
        if (state.range(0) == 2)
            font.setStyleStrategy(QFont::PreferNoShaping);
        editor->setFont(font);
        editor->resize(520, 200);
        editor->show();
        Shown::settle();
        state.ResumeTiming();
        if (auto* rich = qobject_cast<QTextEdit*>(editor.get()))
            rich->insertPlainText(text);
        else
            static_cast<QPlainTextEdit*>(editor.get())->insertPlainText(text);
        QCoreApplication::processEvents();
        editor->viewport()->repaint();
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}

// The turns of the event loop: from the first event after it woke to its
// next wait, the longest in wall time and in the main thread's CPU time, and
// how many took over a frame.
class Turns : public QObject {
public:
    Turns()
    {
        qApp->installEventFilter(this);
        m_blocks = connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (!m_turn.isValid())
                return;
            const double ms = double(m_turn.nsecsElapsed()) / 1e6;
            if (ms > longestMs)
                longestFaults = double(faults() - m_turnFaults);
            longestMs = std::max(longestMs, ms);
            longestCpuMs = std::max(longestCpuMs, benchapp::threadCpuMs() - m_turnCpu);
            over16 += ms > 16 ? 1 : 0;
            m_turn.invalidate();
        });
    }
    ~Turns() override
    {
        qApp->removeEventFilter(this);
        disconnect(m_blocks);
    }

    double longestMs = 0;
    double longestCpuMs = 0;
    // The page faults of the longest turn: memory the turn took fresh from
    // the system (a large block allocated anew is mapped and zeroed a page
    // at a time).
    double longestFaults = 0;
    int over16 = 0;

protected:
    bool eventFilter(QObject*, QEvent*) override
    {
        if (!m_turn.isValid()) {
            m_turn.start();
            m_turnCpu = benchapp::threadCpuMs();
            m_turnFaults = faults();
        }
        return false;
    }

private:
    QMetaObject::Connection m_blocks;
    QElapsedTimer m_turn;
    double m_turnCpu = 0;
    long m_turnFaults = 0;

    static long faults()
    {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return usage.ru_minflt + usage.ru_majflt;
    }
};

// Arguments: the editor's kind and the text's shape. A reader typing at a
// person's pace in the middle of the text: a letter every 60 ms, posted as the
// window system delivers keys, then taken back, 50 keys in all. Measured is
// what the reader feels: the longest turn of the event loop in wall time and
// in the main thread's CPU time (on a loaded machine the first also holds the
// time the thread waited for a core), the page faults of the longest turn
// (fresh memory the system maps and zeroes a page at a time), and how many
// turns took over a frame, the yardstick; beside them, the main thread's CPU
// time per key, which the load leaves as it is.
void pacedTyping(benchmark::State& state)
{
    Shown shown(Kind(state.range(0)), textOf(Shape(state.range(1))));
    shown.moveTo(0.5);
    Shown::settle();
    for (auto _ : state) {
        int keys = 0;
        QEventLoop loop;
        QTimer pace;
        pace.setInterval(60);
        QObject::connect(&pace, &QTimer::timeout, [&] {
            if (keys == 50) {
                loop.quit();
                return;
            }
            const bool letter = keys % 2 == 0;
            const Qt::Key key = letter ? Qt::Key_A : Qt::Key_Backspace;
            const QString text = letter ? QStringLiteral("a") : QString();
            QCoreApplication::postEvent(shown.editor, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
            QCoreApplication::postEvent(shown.editor, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
            ++keys;
        });
        Turns turns;
        const double cpuBefore = benchapp::threadCpuMs();
        pace.start();
        loop.exec();
        state.counters["keyCpuMs"] = (benchapp::threadCpuMs() - cpuBefore) / keys;
        state.counters["longestTurnMs"] = turns.longestMs;
        state.counters["longestTurnCpuMs"] = turns.longestCpuMs;
        state.counters["longestTurnFaults"] = turns.longestFaults;
        state.counters["turnsOver16"] = turns.over16;
        state.counters["frameMs"] = 16;
    }
}

void kinds(benchmark::internal::Benchmark* b, bool places)
{
    for (const int kind : {field, composer, notes, memory, passage})
        for (const int shape : {oneParagraph, paragraphs, ideographs, token}) {
            if (places) {
                b->Args({kind, shape, 0});
                b->Args({kind, shape, 1});
            } else {
                b->Args({kind, shape});
            }
        }
}

BENCHMARK(keystroke)
    ->Apply([](benchmark::internal::Benchmark* b) { kinds(b, true); })
    ->ArgNames({"kind", "shape", "middle"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);
BENCHMARK(pasteFloor)
    ->ArgsProduct({{0, 1, 2}, {oneParagraph, paragraphs, ideographs, token}})
    ->ArgNames({"editor", "shape"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(paste)
    ->Apply([](benchmark::internal::Benchmark* b) { kinds(b, false); })
    ->ArgNames({"kind", "shape"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);
BENCHMARK(pacedTyping)
    ->ArgsProduct({{field, composer}, {oneParagraph, paragraphs}})
    ->ArgNames({"kind", "shape"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return benchapp::runWithWidgets(argc, argv);
}
