// Adopting the newest page of a long story: the merge rule keeps every turn
// the reader paged in and takes the page's 24 turns. It must stay linear in
// the turns held (about ten times the time for ten times the turns), and take
// under 5 ms at 10,000 turns. "Snapshot" merges into a held story whose turn
// list others share (the screens showing it), so kept turns are copied;
// "HandedOver" into one handed over whole, whose kept turns are moved.

#include "story/storymerge.h"

#include <benchmark/benchmark.h>

namespace {

Domain::Turn turn(qint64 sequence)
{
    Domain::Turn t;
    t.id = QStringLiteral("turn_%1").arg(sequence);
    t.sequence = sequence;
    t.action.mode = Domain::ActionMode::act;
    t.action.text = QStringLiteral("Step %1").arg(sequence);
    Domain::QuillmereVariant variant;
    variant.id = QStringLiteral("variant_%1").arg(sequence);
    variant.quillmere = QStringLiteral("Passage %1: the road bends under the lantern.").arg(sequence);
    t.variants.append(variant);
    t.selectedVariantID = variant.id;
    return t;
}

Domain::Story story(qint64 revision, qint64 first, qint64 last)
{
    Domain::Story s;
    s.id = QStringLiteral("story_1");
    s.revision = revision;
    for (qint64 q = first; q <= last; ++q)
        s.turns.append(turn(q));
    return s;
}

void BM_MergeTailSnapshot(benchmark::State& state)
{
    const qint64 held = state.range(0);
    const std::optional<Domain::Story> shown = story(held, 1, held);
    // The newest page after one more passage: the last 23 held turns and a new one.
    const Domain::Story snapshot = story(held + 1, held - 22, held + 1);
    for (auto _ : state) {
        Domain::Story merged = StoryMerge::mergeTailSnapshot(snapshot, shown);
        benchmark::DoNotOptimize(merged);
    }
    state.SetComplexityN(held);
    if (held == 10'000)
        state.counters["goalMs"] = 5;
}
BENCHMARK(BM_MergeTailSnapshot)->Arg(1'000)->Arg(10'000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void BM_MergeTailHandedOver(benchmark::State& state)
{
    const qint64 held = state.range(0);
    const Domain::Story shown = story(held, 1, held);
    const Domain::Story snapshot = story(held + 1, held - 22, held + 1);
    for (auto _ : state) {
        state.PauseTiming();
        // A held story of its own: the list is this copy's alone.
        std::optional<Domain::Story> mine = shown;
        mine->turns = QList<Domain::Turn>(shown.turns.cbegin(), shown.turns.cend());
        state.ResumeTiming();
        Domain::Story merged = StoryMerge::mergeTailSnapshot(snapshot, std::move(mine));
        benchmark::DoNotOptimize(merged);
        state.PauseTiming();
        merged = {};
        state.ResumeTiming();
    }
    state.SetComplexityN(held);
    if (held == 10'000)
        state.counters["goalMs"] = 5;
}
BENCHMARK(BM_MergeTailHandedOver)->Arg(1'000)->Arg(10'000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

} // namespace
