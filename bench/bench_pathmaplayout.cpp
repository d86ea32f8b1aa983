#include "paths/pathmaplayout.h"

#include <benchmark/benchmark.h>
#include <functional>

// The rows of a bushy family (each path has up to four branches, at most five
// deep), without and with a search. Goal: linear; 10,000 paths within about
// 12 times the cost of 1,000 and well under 50 ms.
//
// The rows of one honest chain, each path the only branch of the one before
// (depth 0 to 19,999), and of a chain that claims absurd depths. Goal: linear
// in the paths whatever the depths; 20,000 paths well under 50 ms.

namespace {

// The larger size of each case is held to well under 50 ms: printed beside it.
void largeCaseGoal(benchmark::State& state)
{
    if (state.range(0) >= 10000)
        state.counters["goalMs"] = 50;
}

Domain::PathFamily bushy(int count)
{
    Domain::PathFamily family;
    family.id = QStringLiteral("bushy");
    family.title = QStringLiteral("Bushy");
    int made = 0;
    // Depth first: a node, then its children's subtrees.
    std::function<void(std::optional<QString>, int)> grow = [&](std::optional<QString> parent,
                                                                int depth) {
        if (made >= count)
            return;
        Domain::StoryPath node;
        node.id = QStringLiteral("p%1").arg(made);
        node.title = QStringLiteral("Path number %1 of the bushy family").arg(made);
        node.parentID = parent;
        node.depth = depth;
        node.available = true;
        ++made;
        const QString id = node.id;
        family.nodes.append(std::move(node));
        if (depth < 5)
            for (int i = 0; i < 4; ++i)
                grow(id, depth + 1);
    };
    while (made < count)
        grow(std::nullopt, 0);
    family.storyCount = family.nodes.size();
    return family;
}

// Each path the only branch of the one before; `claimed` gives the depth the
// host states for the path at `level` (its honest depth is `level`).
Domain::PathFamily chain(int count, const std::function<qint64(int)>& claimed)
{
    Domain::PathFamily family;
    family.id = QStringLiteral("chain");
    family.title = QStringLiteral("Chain");
    for (int level = 0; level < count; ++level) {
        Domain::StoryPath node;
        node.id = QStringLiteral("c%1").arg(level);
        node.title = QStringLiteral("Path number %1 of the chain").arg(level);
        if (level > 0)
            node.parentID = QStringLiteral("c%1").arg(level - 1);
        node.depth = claimed(level);
        node.available = true;
        family.nodes.append(std::move(node));
    }
    family.storyCount = family.nodes.size();
    return family;
}

void rowsOfAChain(benchmark::State& state)
{
    const Domain::PathFamily family =
        chain(int(state.range(0)), [](int level) { return qint64(level); });
    for (auto _ : state)
        benchmark::DoNotOptimize(PathMapLayout::rows(family, {}, QString()));
    state.SetComplexityN(state.range(0));
    largeCaseGoal(state);
}

void rowsOfAChainClaimingHugeDepths(benchmark::State& state)
{
    const Domain::PathFamily family = chain(int(state.range(0)), [](int level) {
        return level == 0 ? 0 : qint64(100'000'000) + level;
    });
    for (auto _ : state)
        benchmark::DoNotOptimize(PathMapLayout::rows(family, {}, QString()));
    state.SetComplexityN(state.range(0));
    largeCaseGoal(state);
}

void rowsUnfolded(benchmark::State& state)
{
    const Domain::PathFamily family = bushy(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(PathMapLayout::rows(family, {}, QString()));
    state.SetComplexityN(state.range(0));
    largeCaseGoal(state);
}

void rowsSearching(benchmark::State& state)
{
    const Domain::PathFamily family = bushy(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(PathMapLayout::rows(family, {}, QStringLiteral("number 12")));
    state.SetComplexityN(state.range(0));
    largeCaseGoal(state);
}

} // namespace

BENCHMARK(rowsUnfolded)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(rowsSearching)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(rowsOfAChain)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(rowsOfAChainClaimingHugeDepths)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
