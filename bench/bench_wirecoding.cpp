// Reading and writing a long list of dated records: dates and text dominate a story.

#include "wirecodec.h"

#include <benchmark/benchmark.h>

namespace {
struct Entry {
    QString id;
    QString text;
    QDateTime createdAt;
    QList<QString> tags;
    static constexpr auto wireFields()
    {
        return std::tuple{wire::tolerant("id", &Entry::id), wire::tolerant("text", &Entry::text),
                          wire::required("createdAt", &Entry::createdAt), wire::tolerant("tags", &Entry::tags)};
    }
};

QByteArray document(int count)
{
    QByteArray json = "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            json += ',';
        json += R"({"id":"turn_)" + QByteArray::number(i) +
                R"(","text":"The lamps of the harbour came on one by one.","createdAt":"2026-12-12T10:11:12.345Z","tags":["a","b"]})";
    }
    return json + "]";
}
} // namespace

static void BM_DecodeEntries(benchmark::State& state)
{
    const QByteArray json = document(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(JsonDecoder::quorlin().decode<QList<Entry>>(json));
    state.SetBytesProcessed(int64_t(state.iterations()) * json.size());
}
BENCHMARK(BM_DecodeEntries)->Arg(24)->Arg(1000);

static void BM_EncodeEntries(benchmark::State& state)
{
    const auto entries = JsonDecoder::quorlin().decode<QList<Entry>>(document(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(JsonEncoder::quorlin().encode(entries));
}
BENCHMARK(BM_EncodeEntries)->Arg(24)->Arg(1000);
