// Cutting a passage into speech pieces runs on the main thread when a passage
// settles or the read-aloud button is pressed: its cost must grow linearly
// with the text (10,000 words about ten times 1,000), never with the square.
#include "media/narration.h"

#include <benchmark/benchmark.h>

namespace {

QString words(int count)
{
    static const QStringList vocabulary{QStringLiteral("lantern"), QStringLiteral("caf\u00e9"),
                                        QStringLiteral("road"),    QStringLiteral("\u00e9toile"),
                                        QStringLiteral("harbor"),  QStringLiteral("brass")};
    QString text;
    for (int i = 0; i < count; ++i) {
        text += vocabulary[i % vocabulary.size()];
        text += (i % 12 == 11) ? QStringLiteral(". ") : QStringLiteral(" ");
    }
    return text;
}

void piecesOfWords(benchmark::State& state)
{
    const QString text = words(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Narration::pieces(text, Narration::pieceByteLimit));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(piecesOfWords)->Arg(1'000)->Arg(10'000)->Complexity(benchmark::oN);

// One sentence without a full stop: every chunk comes from cutting at spaces.
void piecesOfOneLongSentence(benchmark::State& state)
{
    const QString text = QString(words(int(state.range(0)))).replace(u'.', u',');
    for (auto _ : state)
        benchmark::DoNotOptimize(Narration::pieces(text, Narration::pieceByteLimit));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(piecesOfOneLongSentence)->Arg(1'000)->Arg(10'000)->Complexity(benchmark::oN);

} // namespace
