// Reading and writing a long list of dated records: dates and text dominate a story.
// Then a page of turns as the host sends it, decoded beside nlohmann's raw parse.

#include "storypage.h"
#include "stories.h"
#include "wirecodec.h"

#include <benchmark/benchmark.h>

#include <chrono>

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

// ---- A long text ------------------------------------------------------------
// A story idea pasted whole into the studio comes back from its recovery copy
// at every launch: a megabyte of text in several scripts with line breaks.
// Read in a few milliseconds, not the tens a byte-at-a-time lexer takes
// (nlohmann's raw parse beside it).

namespace {
struct Idea {
    QString premise;
    static constexpr auto wireFields() { return std::tuple{wire::required("premise", &Idea::premise)}; }
};

QByteArray longIdea()
{
    QByteArray text;
    while (text.size() < 1'000'000)
        text += R"(The lamp \u2014 \u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35 \"bright\"\n)"
                "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xE4\xBD\xA0\xE5\xA5\xBD caf\xC3\xA9 \xF0\x9F\x95\xAF\xEF\xB8\x8F ";
    return "{\"premise\":\"" + text + "\"}";
}
} // namespace

static void BM_LongTextDecode(benchmark::State& state)
{
    const QByteArray json = longIdea();
    for (auto _ : state)
        benchmark::DoNotOptimize(JsonDecoder::quorlin().decode<Idea>(json));
    state.SetBytesProcessed(int64_t(state.iterations()) * json.size());
}
BENCHMARK(BM_LongTextDecode)->Unit(benchmark::kMillisecond);

static void BM_LongTextRawParse(benchmark::State& state)
{
    const QByteArray json = longIdea();
    for (auto _ : state)
        benchmark::DoNotOptimize(wire::Json::parse(json.cbegin(), json.cend()));
    state.SetBytesProcessed(int64_t(state.iterations()) * json.size());
}
BENCHMARK(BM_LongTextRawParse)->Unit(benchmark::kMillisecond);

// Whether a megabyte the reader pasted differs from the one saved (an editor
// asks it to know whether there is anything to save): the idea with accents
// both written whole and written apart, against its composed form, compared
// under canonical equivalence, beside Qt's normalisation of the whole texts.
namespace {
QString mixedAccents()
{
    QString text = JsonDecoder::quorlin().decode<Idea>(longIdea()).premise;
    return text.replace(QStringLiteral("\n"), QStringLiteral(" re\u0301sume\u0301\n"));
}
} // namespace

static void BM_LongTextEqual(benchmark::State& state)
{
    const QString saved = mixedAccents();
    const QString typed = saved.normalized(QString::NormalizationForm_C);
    for (auto _ : state)
        benchmark::DoNotOptimize(wire::textEqual(saved, typed));
}
BENCHMARK(BM_LongTextEqual)->Unit(benchmark::kMillisecond);

static void BM_LongTextWholeNormalization(benchmark::State& state)
{
    const QString saved = mixedAccents();
    const QString typed = saved.normalized(QString::NormalizationForm_C);
    for (auto _ : state)
        benchmark::DoNotOptimize(saved.normalized(QString::NormalizationForm_C) ==
                                 typed.normalized(QString::NormalizationForm_C));
}
BENCHMARK(BM_LongTextWholeNormalization)->Unit(benchmark::kMillisecond);

// ---- A page of turns, as the host sends it ------------------------------
// Its decode should cost little more than nlohmann's own parse of the same
// bytes (at most 1.1 times): reading the records must not cost another parse.

namespace {

std::string pageProse(int sequence)
{
    static const std::string sentence =
        "The lamps of the harbour came on one by one, and the rain worked at the glass while she wound the clock. ";
    std::string prose = "Passage " + std::to_string(sequence) + ": ";
    for (int i = 0; i < 36; ++i) // about 700 words
        prose += sentence;
    return prose;
}

QByteArray page(int turns)
{
    storyhost::Json story = storyhost::makeStory("story_1", "The Lantern Road");
    for (int sequence = 1; sequence <= turns; ++sequence)
        story["turns"].push_back(storyhost::makeTurn(sequence, "act", "Step " + std::to_string(sequence),
                                                     pageProse(sequence)));
    story["revision"] = turns + 1;
    storyhost::Json answer = storyhost::Json::object();
    answer["story"] = storyhost::storyForAnswer(story);
    answer["turns"] = story["turns"];
    answer["revision"] = turns + 1;
    return QByteArray::fromStdString(answer.dump());
}

} // namespace

static void BM_PageRawParse(benchmark::State& state)
{
    const QByteArray json = page(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::json::parse(json.cbegin(), json.cend()));
    state.SetBytesProcessed(int64_t(state.iterations()) * json.size());
}
BENCHMARK(BM_PageRawParse)->Arg(24)->Arg(240)->Unit(benchmark::kMillisecond);

static void BM_PageDecode(benchmark::State& state)
{
    const QByteArray json = page(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(JsonDecoder::quorlin().decode<HostAPI::TurnPageResponse>(json));
    state.SetBytesProcessed(int64_t(state.iterations()) * json.size());
}
BENCHMARK(BM_PageDecode)->Arg(24)->Arg(240)->Unit(benchmark::kMillisecond);

// Both in turn on the same bytes, so that a busy machine weighs on each
// alike: the time is the decode's, `overRawParse` the decode's time over the parse's.
static void BM_PageDecodeOverRawParse(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const QByteArray json = page(int(state.range(0)));
    Clock::duration parsing{}, decoding{};
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(nlohmann::json::parse(json.cbegin(), json.cend()));
        const auto parsed = Clock::now();
        benchmark::DoNotOptimize(JsonDecoder::quorlin().decode<HostAPI::TurnPageResponse>(json));
        const auto decoded = Clock::now();
        parsing += parsed - start;
        decoding += decoded - parsed;
        state.SetIterationTime(std::chrono::duration<double>(decoded - parsed).count());
    }
    state.counters["overRawParse"] = double(decoding.count()) / double(std::max<Clock::rep>(1, parsing.count()));
}
BENCHMARK(BM_PageDecodeOverRawParse)->Arg(24)->Arg(240)->UseManualTime()->Unit(benchmark::kMillisecond);
