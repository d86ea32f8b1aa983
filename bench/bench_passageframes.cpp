// Reading a streamed passage: splitting the body into lines as chunks arrive,
// decoding each line as a frame, and growing the shown prose (also through a
// replay of what was already shown). A replay costs each delta only its own
// length, so a rejoined passage grows linearly with its words: the complexity
// fit of BM_ProseAppendWithReplay (500 to 10,000 words) reports N, not N^2.

#include "linesplitter.h"
#include "streamevent.h"
#include "streamingprosebuffer.h"
#include "wirecodec.h"

#include <benchmark/benchmark.h>

namespace {

QByteArray passageBody(int words)
{
    QByteArray body = "{\"type\":\"phase\",\"phase\":\"writing\"}\n";
    for (int i = 0; i < words; ++i)
        body += "{\"type\":\"delta\",\"delta\":\"lantern" + QByteArray::number(i) + " \"}\r\n";
    body += "{\"type\":\"done\",\"revision\":12}\n";
    return body;
}

void BM_SplitAndDecodeFrames(benchmark::State& state)
{
    const QByteArray body = passageBody(int(state.range(0)));
    for (auto _ : state) {
        LineSplitter splitter;
        int frames = 0;
        for (qsizetype at = 0; at < body.size(); at += 1024) {
            for (const QByteArray& line : splitter.push(body.mid(at, 1024))) {
                if (line.isEmpty())
                    continue;
                const auto frame = JsonDecoder::quorlin().decode<HostAPI::StreamEvent>(line);
                frames += frame.delta.isEmpty() ? 0 : 1;
            }
        }
        benchmark::DoNotOptimize(frames);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
}
BENCHMARK(BM_SplitAndDecodeFrames)->Arg(500)->Arg(5000);

void BM_ProseAppendWithReplay(benchmark::State& state)
{
    const int words = int(state.range(0));
    QStringList deltas;
    // Every fifth word is not ASCII, so the replay also counts multi-byte text.
    for (int i = 0; i < words; ++i)
        deltas.append(i % 5 == 4 ? QStringLiteral("lant\u00e9rn%1 ").arg(i) : QStringLiteral("lantern%1 ").arg(i));
    StreamingProseBuffer shown;
    for (const QString& d : deltas)
        shown.append(d);
    for (auto _ : state) {
        StreamingProseBuffer buffer = shown;
        buffer.replayed = QString();
        for (const QString& d : deltas)
            buffer.append(d);
        buffer.append(QStringLiteral("."));
        benchmark::DoNotOptimize(buffer.revealed.size());
    }
    state.SetComplexityN(words);
    state.counters["words"] = words;
}
BENCHMARK(BM_ProseAppendWithReplay)->Arg(500)->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)->Complexity(benchmark::oN);

} // namespace
