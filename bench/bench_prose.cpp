// Prose styling while a passage streams in: every arriving piece re-styles the
// whole text received so far, so one call must stay far below a frame's time
// even for a long passage.
#include "prose.h"

#include <benchmark/benchmark.h>

namespace {

QString passage(int paragraphs)
{
    QString text;
    for (int i = 0; i < paragraphs; ++i)
        text += QStringLiteral("The lamp room smelled of brass and salt. *Not tonight,* she thought, and wound "
                               "the clockwork anyway. The letter was signed **Captain Ardent**, and the date was "
                               "forty years gone; 2 * 3 = 6 was scrawled in the margin.\n\n");
    return text;
}

void streamingWholePassage(benchmark::State& state)
{
    const QString text = passage(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Prose::streaming(text));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
    state.counters["frameNs"] = 16e6; // one call should stay far below it
}
BENCHMARK(streamingWholePassage)->Arg(4)->Arg(16)->Arg(64);

void finishedFromTheCache(benchmark::State& state)
{
    const QString text = passage(16);
    Prose::attributed(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(Prose::attributed(text));
}
BENCHMARK(finishedFromTheCache);

} // namespace
