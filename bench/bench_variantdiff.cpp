// Building the word difference of two versions with scattered edits: well
// under 20 ms at 1,200 words a side in a release build, growing with the
// n·m table (about ×4 per doubling of the words), whose cells are 16 bits.

#include "reading/variantdiff.h"

#include <benchmark/benchmark.h>

#include <QStringList>

namespace {

const char* const vocabulary[] = {"the", "lamp", "harbour", "rain", "glass", "bell", "ferry", "light",
                                  "water", "gear", "breath", "gold", "arm", "night", "road", "keeper"};

// `count` words, and a copy of as many words with one in every eleven
// changed and a few replaced (both sides stay within the word cap).
std::pair<QString, QString> versions(int count)
{
    QStringList first;
    QStringList second;
    for (int i = 0; i < count; ++i) {
        const QString word = QString::fromLatin1(vocabulary[(i * 7 + i / 5) % 16]);
        first.append(word);
        if (i % 97 == 13)
            second.append(QStringLiteral("anew"));
        else
            second.append(i % 11 == 5 ? word + QStringLiteral("ed") : word);
    }
    return {first.join(QLatin1Char(' ')), second.join(QLatin1Char(' '))};
}

void buildDiff(benchmark::State& state)
{
    const auto [first, second] = versions(int(state.range(0)));
    if (VariantDiff(first, second).changedWords() >= 2 * int(state.range(0)))
        state.SkipWithError("the versions were not compared");
    for (auto _ : state) {
        VariantDiff diff(first, second);
        benchmark::DoNotOptimize(diff.changedWords());
    }
    const double cells = double(state.range(0) + 1) * double(state.range(0) + 1);
    state.counters["table_bytes"] = cells * sizeof(uint16_t);
    if (state.range(0) == 1200)
        state.counters["goalMs"] = 20;
}
BENCHMARK(buildDiff)->Arg(300)->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond);

} // namespace
