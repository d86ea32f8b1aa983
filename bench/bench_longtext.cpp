// Long text on screen: a 1 MB question (the kit's LongText) and a 1 MB
// passage (ProseView) laid out and drawn at a width, and one character typed
// into a composer field (GrowingTextEdit, as the composer sets it up) that
// already holds 1 MB, with paragraphs or as one. The question lays out only
// the lines in view and a keystroke only the block it changes (a paragraph
// is held as blocks of at most SoftBreaks::longest characters); the passage
// is laid out whole once per width.

#include "benchwidgets.h"
#include "fonts.h"
#include "inkfield.h"
#include "kitinstall.h"
#include "longtext.h"
#include "prose.h"
#include "proseview.h"
#include "scrollpane.h"
#include "theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QTextCursor>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr qsizetype megabyte = 1024 * 1024;

// About a megabyte of ordinary paragraphs of some sixty words, a few with
// emphasis; with `paragraphs` false, one paragraph without a break.
QString megabyteOfText(bool paragraphs = true)
{
    static const QStringList pool =
        QStringLiteral("the lamp room smelled of brass and salt and *not tonight* she thought "
                       "winding the clockwork anyway while "
                       "rain worked at the glass and the **captain** slept below")
            .split(u' ');
    QString text;
    text.reserve(megabyte + 64);
    for (int i = 0; text.size() < megabyte; ++i) {
        text += pool[i % pool.size()];
        text += (paragraphs && i % 60 == 59) ? QStringLiteral("\n\n") : QStringLiteral(" ");
    }
    return text;
}

// A question shown in the helper: made, filled, measured at the width and
// its lines in view laid out and drawn.
void questionLayout(benchmark::State& state)
{
    const QString text = megabyteOfText(state.range(1) != 0);
    QFont italic = Fonts::ui(14);
    italic.setItalic(true);
    QImage canvas(int(state.range(0)), 400, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        LongText question(text, italic, Ink::proseDim);
        const int width = int(state.range(0));
        question.resize(width, question.heightForWidth(width));
        question.render(&canvas);
    }
}
BENCHMARK(questionLayout)
    ->Args({420, 1})
    ->Args({720, 1})
    ->Args({420, 0})
    ->Args({720, 0})
    ->Unit(benchmark::kMillisecond);

// The baseline it replaces: a word-wrapped label lays the whole text out
// again each time a layout asks for its height, at the same width or not.
void questionAsWrappedLabel(benchmark::State& state)
{
    QLabel label(megabyteOfText());
    label.setWordWrap(true);
    label.setTextFormat(Qt::PlainText);
    for (auto _ : state)
        benchmark::DoNotOptimize(label.heightForWidth(int(state.range(0))));
}
BENCHMARK(questionAsWrappedLabel)->Arg(420)->Unit(benchmark::kMillisecond);

// A passage's prose: styled runs filled into its view, measured at the width
// (arg 1: paragraphs; 0: one long paragraph).
void passageLayout(benchmark::State& state)
{
    const Prose::Runs runs = Prose::attributed(megabyteOfText(state.range(1) != 0));
    for (auto _ : state) {
        ProseView passage(18, Ink::prose);
        Prose::fill(passage.document(), runs);
        benchmark::DoNotOptimize(passage.heightForWidth(int(state.range(0))));
    }
}
BENCHMARK(passageLayout)
    ->Args({420, 1})
    ->Args({720, 1})
    ->Args({420, 0})
    ->Args({720, 0})
    ->Unit(benchmark::kMillisecond);

// A passage in a scroll pane at a width, as the reading column holds it,
// filled with `runs` before it is shown.
struct ShownPassage {
    ShownPassage(const Prose::Runs& runs, int width)
        : passage(new ProseView(18, Ink::prose)), pane(holding(passage, runs))
    {
        QObject::connect(passage, &ProseView::measured, [this] { measured = true; });
        pane.setWidgetResizable(true);
        pane.resize(width, 600);
        pane.show();
    }
    static QWidget* holding(ProseView* passage, const Prose::Runs& runs)
    {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        Prose::fill(passage->document(), runs);
        column->addWidget(passage);
        return content;
    }
    // Turns the event loop until the passage's exact height is known;
    // returns the longest turn, and counts the turns into `turns`.
    qint64 settle(int* turns = nullptr)
    {
        qint64 longest = 0;
        while (!measured) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents();
            longest = qMax(longest, turn.nsecsElapsed());
            if (turns)
                ++*turns;
        }
        return longest;
    }

    ProseView* passage;
    ScrollPane pane;
    bool measured = false;
};

// A passage shown at a width: its height estimated at once, then laid out in
// the background until its exact height is known. Reports the whole time to
// that and, as "longest_turn_ms", the longest turn of the event loop meanwhile
// (how long the window could not answer input).
//
// The first showing in a process also loads the prose type's glyphs and
// shaping tables, and took up to two and a half times as long: timed with
// the others it made the figure flip between two values from run to run (the
// benchmark stops at one iteration when the first passes half a second). It
// is shown before the timed ones and printed on its own, as "first_showing_ms".
void passageSettles(benchmark::State& state)
{
    const Prose::Runs runs = Prose::attributed(megabyteOfText(state.range(1) != 0));
    const int width = int(state.range(0));
    qint64 longest = 0;
    int turns = 0;
    const auto show = [&] {
        ShownPassage shown(runs, width);
        longest = qMax(longest, shown.settle(&turns));
    };
    static QHash<QString, double> firstShowing;
    const QString key = QStringLiteral("%1/%2").arg(state.range(0)).arg(state.range(1));
    if (!firstShowing.contains(key)) {
        QElapsedTimer first;
        first.start();
        show();
        firstShowing.insert(key, double(first.nsecsElapsed()) / 1e6);
        longest = 0;
        turns = 0;
    }
    for (auto _ : state)
        show();
    state.counters["longest_turn_ms"] = double(longest) / 1e6;
    state.counters["turns"] = turns;
    state.counters["first_showing_ms"] = firstShowing.value(key);
}
BENCHMARK(passageSettles)->Args({420, 1})->Args({420, 0})->Unit(benchmark::kMillisecond);

// A passage already shown and measured whose text is replaced by a megabyte
// (another version chosen, a compared version drawn): reports the whole time
// until the new text's exact height is known and, as "fill_ms", how long the
// filling itself held the window, and as "longest_turn_ms" the longest turn
// of the event loop after it.
void passageReplaced(benchmark::State& state)
{
    const Prose::Runs runs = Prose::attributed(megabyteOfText(state.range(1) != 0));
    const Prose::Runs shortRuns = Prose::attributed(QStringLiteral("The lamp is lit."));
    // The glyphs and shaping tables loaded once, outside the timing.
    ShownPassage shown(runs, int(state.range(0)));
    shown.settle();
    qint64 fill = 0;
    qint64 longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Prose::fill(shown.passage->document(), shortRuns);
        QCoreApplication::processEvents();
        shown.measured = false;
        state.ResumeTiming();
        QElapsedTimer filling;
        filling.start();
        Prose::fill(shown.passage->document(), runs);
        fill = qMax(fill, filling.nsecsElapsed());
        longest = qMax(longest, shown.settle());
    }
    state.counters["fill_ms"] = double(fill) / 1e6;
    state.counters["longest_turn_ms"] = double(longest) / 1e6;
}
BENCHMARK(passageReplaced)->Args({420, 1})->Args({420, 0})->Unit(benchmark::kMillisecond);

// One character typed at the end of a composer field holding 1 MB, with the
// events it posts handled (arg 1: paragraphs; 0: one long paragraph).
void composerKeystroke(benchmark::State& state)
{
    auto field = std::make_unique<GrowingTextEdit>(LineRange{1, 6}, 3);
    field->setAcceptRichText(false);
    field->document()->setDefaultFont(Fonts::ui(14.5));
    field->resize(640, 120);
    field->show();
    field->setText(megabyteOfText(state.range(0) != 0));
    field->moveCursor(QTextCursor::End);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(field.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(field.get(), &release);
        QCoreApplication::processEvents();
    }
    state.counters["frameMs"] = 16; // a keystroke's yardstick
}
BENCHMARK(composerKeystroke)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchapp::runWithWidgets(argc, argv);
}
