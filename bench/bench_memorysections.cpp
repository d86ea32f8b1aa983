// Cutting the story memory into sections and splicing one back, on
// documents of 1 MB and 10 MB: both should grow linearly with the text.

#include "inspector/memorysection.h"

#include <benchmark/benchmark.h>

namespace {

QString document(qsizetype bytes)
{
    QString text;
    text.reserve(bytes + 200);
    int n = 0;
    while (text.size() < bytes) {
        text += QStringLiteral("# Section %1\n").arg(n);
        for (int i = 0; i < 20; ++i)
            text += QStringLiteral(
                "A line of remembered detail about the archive, the keys and the tide.\n");
        if (n % 7 == 0)
            text += QStringLiteral("```\n# fenced, not a heading\n```\n");
        ++n;
    }
    return text;
}

void sections(benchmark::State& state)
{
    const QString text = document(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(MemorySection::sections(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void splice(benchmark::State& state)
{
    const QString text = document(state.range(0));
    const QList<MemorySection> all = MemorySection::sections(text);
    const MemorySection& middle = all[all.size() / 2];
    const QString replacement =
        sectionText(text, middle.range) + QStringLiteral("\nOne more line.");
    for (auto _ : state)
        benchmark::DoNotOptimize(spliceSection(text, middle.range, replacement));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

} // namespace

BENCHMARK(sections)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(splice)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
