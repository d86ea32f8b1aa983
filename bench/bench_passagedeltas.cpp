// Applying a passage's delta frames to the live passage, each with the change
// signal a reading screen listens to. A frame must cost the same however long
// the passage already is: the time per frame at 10,000 words stays within
// twice the time at 500 words (compare items_per_second of the two runs).

#include "jsonsettings.h"
#include "storyfields.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// The store's frame handler is private; the benchmark reaches it the way the
// store's own tests do.
struct StoreInternals {
    static void consume(StoryStore& store, const HostAPI::StreamEvent& frame) { store.consume(frame); }
    static void startPassage(StoryStore& store)
    {
        store.m_f->passage.generation.emplace(TurnGeneration::Origin::action(Domain::ActionMode::act, QStringLiteral("Go.")),
                                      1);
    }
};

namespace {

void BM_ConsumeDeltaFrames(benchmark::State& state)
{
    const int words = int(state.range(0));
    QTemporaryDir sandbox;
    QSettings defaults(sandbox.filePath(QStringLiteral("defaults.json")), JsonSettings::format());
    MemorySecretStore secrets;
    StoryStore store(Store::Environment{.defaults = defaults,
                                        .secrets = secrets,
                                        .draftFolder = sandbox.filePath(QStringLiteral("drafts"))});
    // What a reading screen does on each change: look at the prose's length.
    qsizetype shown = 0;
    QObject::connect(&store, &StoryStore::generationChanged, &store,
                     [&] { shown = store.generation() ? store.generation()->prose.revealed.size() : 0; });

    std::vector<HostAPI::StreamEvent> frames;
    frames.resize(size_t(words));
    for (int i = 0; i < words; ++i) {
        frames[size_t(i)].type = QStringLiteral("delta");
        frames[size_t(i)].delta = QStringLiteral("lantern%1 ").arg(i);
    }
    for (auto _ : state) {
        StoreInternals::startPassage(store);
        for (const HostAPI::StreamEvent& frame : frames)
            StoreInternals::consume(store, frame);
        benchmark::DoNotOptimize(shown);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * words);
}
BENCHMARK(BM_ConsumeDeltaFrames)->Arg(500)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
