// One frame of a streaming passage on the reading screen: a word is appended
// in place to the passage being written, the live passage updates its
// document, and the column lays out again with six long passages above it.
// Drawing into the document costs only the paragraph still being written, so
// a frame at 10,000 words should cost about what it costs at 100 words; the
// full restyle and refill is kept as the linear baseline.

#include "prose.h"
#include "proseview.h"
#include "reading/livepassageview.h"
#include "reading/liveprose.h"
#include "reading/passageview.h"
#include "scrollpane.h"
#include "theme.h"

#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Ordinary paragraphs of about sixty words, some with emphasis.
QString words(int count)
{
    static const QStringList pool = QStringLiteral(
        "the lamp room smelled of brass and salt and *not tonight* she thought winding the clockwork anyway while "
        "rain worked at the glass and the **captain** slept below")
                                        .split(u' ');
    QString text;
    for (int i = 0; i < count; ++i) {
        text += pool[i % pool.size()];
        text += (i % 60 == 59) ? QStringLiteral("\n\n") : QStringLiteral(" ");
    }
    return text;
}

Domain::Turn longTurn(int sequence)
{
    Domain::Turn turn;
    turn.id = QStringLiteral("turn_%1").arg(sequence);
    turn.sequence = sequence;
    turn.action = {.mode = Domain::ActionMode::act, .text = QStringLiteral("Open the door"), .director = std::nullopt, .rollID = std::nullopt};
    Domain::QuillmereVariant variant;
    variant.id = turn.id + QStringLiteral("_v");
    variant.quillmere = words(700);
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
        generation.prose.append(words(wordsAlready));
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

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Theme::instance().setPreferredDark(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
