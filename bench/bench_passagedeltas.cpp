// Applying a passage's delta frames to the live passage, each followed by
// what a reading screen does on the change: look at the prose's length. A
// frame must cost the same however long the passage already is: the time per
// frame at 10,000 words stays within twice the time at 500 words (compare
// items_per_second of the two runs).

#include "story/passageframes.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ConsumeDeltaFrames(benchmark::State& state)
{
    const int words = int(state.range(0));
    std::vector<HostAPI::StreamEvent> frames;
    frames.resize(size_t(words));
    for (int i = 0; i < words; ++i) {
        frames[size_t(i)].type = QStringLiteral("delta");
        frames[size_t(i)].delta = QStringLiteral("lantern%1 ").arg(i);
    }
    const std::optional<Domain::Story> open;
    std::optional<Domain::Story> staged;
    qsizetype shown = 0;
    for (auto _ : state) {
        std::optional<TurnGeneration> generation;
        generation.emplace(TurnGeneration::Origin::action(Domain::ActionMode::act, QStringLiteral("Go.")), 1);
        for (const HostAPI::StreamEvent& frame : frames) {
            if (PassageFrames::consume(frame, generation, staged, open).generationChanged)
                shown = generation->prose.revealed.size();
        }
        benchmark::DoNotOptimize(shown);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * words);
}
BENCHMARK(BM_ConsumeDeltaFrames)->Arg(500)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
