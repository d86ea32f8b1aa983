// Cutting the story memory into sections and splicing one back, on
// documents of 1 MB and 10 MB: both should grow linearly with the text (at
// most 12 times the time for 10 times the text). The "tenfold" cases run both
// sizes in turn, so that a busy machine weighs on each alike, and give the
// ratio itself.

#include "inspector/memorysection.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

// Each round frees what the one before made. The allocator is told to keep
// that memory for the next round, as it does unasked for the smaller
// document, rather than hand tens of megabytes back to the system and fault
// them in again: both sizes are measured warm.
void keepFreedMemory()
{
    mallopt(M_MMAP_THRESHOLD, 32 << 20); // the largest it takes
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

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

// Separate copies of one document, about 100 MB in all, taken in turn: each
// round reads a text the rounds just before did not, so neither size finds
// it in the processor's caches (as a memory text just received would not
// be), and only the length of the text tells them apart.
class Copies {
public:
    explicit Copies(const QString& text)
    {
        const qsizetype count = std::max<qsizetype>(2, (qsizetype(100) << 20) / (text.size() * 2));
        for (qsizetype i = 0; i < count; ++i)
            m_copies.append(QString(text.constData(), text.size()));
    }
    const QString& next() { return m_copies[m_next++ % m_copies.size()]; }

private:
    QList<QString> m_copies;
    qsizetype m_next = 0;
};

void sections(benchmark::State& state)
{
    keepFreedMemory();
    Copies texts(document(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(MemorySection::sections(texts.next()));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void splice(benchmark::State& state)
{
    keepFreedMemory();
    const QString text = document(state.range(0));
    const QList<MemorySection> all = MemorySection::sections(text);
    const MemorySection& middle = all[all.size() / 2];
    const QString replacement =
        sectionText(text, middle.range) + QStringLiteral("\nOne more line.");
    Copies texts(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(spliceSection(texts.next(), middle.range, replacement));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

// One size of document: its copies, its middle section and that section with a line added.
struct Sample {
    explicit Sample(qsizetype bytes)
    {
        const QString text = document(bytes);
        const QList<MemorySection> all = MemorySection::sections(text);
        middle = all[all.size() / 2].range;
        replacement = sectionText(text, middle) + QStringLiteral("\nOne more line.");
        copies = std::make_unique<Copies>(text);
    }
    std::unique_ptr<Copies> copies;
    SectionLines middle;
    QString replacement;
};

// Both sizes in turn; the time is the larger one's, `overOneMB` its time over the smaller's.
template <class Run>
void tenfold(benchmark::State& state, Run run)
{
    using Clock = std::chrono::steady_clock;
    keepFreedMemory();
    Sample small(1 << 20);
    Sample large(10 << 20);
    Clock::duration smallTime{}, largeTime{};
    for (auto _ : state) {
        const auto start = Clock::now();
        run(small.copies->next(), small);
        const auto between = Clock::now();
        run(large.copies->next(), large);
        const auto end = Clock::now();
        smallTime += between - start;
        largeTime += end - between;
        state.SetIterationTime(std::chrono::duration<double>(end - between).count());
    }
    state.counters["overOneMB"] = double(largeTime.count()) / double(std::max<Clock::rep>(1, smallTime.count()));
}

void sectionsTenfold(benchmark::State& state)
{
    tenfold(state, [](const QString& text, const Sample&) { benchmark::DoNotOptimize(MemorySection::sections(text)); });
}

void spliceTenfold(benchmark::State& state)
{
    tenfold(state, [](const QString& text, const Sample& sample) {
        benchmark::DoNotOptimize(spliceSection(text, sample.middle, sample.replacement));
    });
}

} // namespace

BENCHMARK(sections)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(splice)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(sectionsTenfold)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(spliceTenfold)->UseManualTime()->Unit(benchmark::kMillisecond);
