// The host client's transport: 200 sequential small GETs against the stand-in
// host, over http and over TLS, each on the connection kept from the one
// before, and each on a fresh connection of its own (what a transport without
// kept connections pays). Time per request.

#include "httpexchange.h"
#include "storyhost.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRequests = 200;

storyhost::StoryHost& host(bool secure)
{
    static auto plain = [] {
        auto h = std::make_unique<storyhost::StoryHost>(storyhost::StoryHost::Scheme::http);
        h->start();
        return h;
    }();
    static auto tls = [] {
        auto h = std::make_unique<storyhost::StoryHost>(storyhost::StoryHost::Scheme::https);
        h->start();
        return h;
    }();
    return secure ? *tls : *plain;
}

HostRequest healthRequest(bool secure)
{
    HostRequest request;
    request.method = "GET";
    request.url = QUrl(QString::fromStdString(host(secure).baseUrl() + "/health"));
    request.setHeader("Accept", "application/json");
    request.timeoutMs = 12'000;
    return request;
}

void getOnce(const HostRequest& request, benchmark::State& state, const HttpExchange::Options& options = {})
{
    HttpExchange exchange(request, options);
    QEventLoop loop;
    QObject::connect(&exchange, &HttpExchange::finished, &loop, &QEventLoop::quit);
    if (!exchange.isFinished())
        loop.exec();
    if (exchange.status().value_or(0) != 200)
        state.SkipWithError("the request failed");
    benchmark::DoNotOptimize(exchange.readAll());
}

void trustTheHost()
{
    HttpExchange::setCertificateAuthorities(QByteArray::fromStdString(storyhost::StoryHost::certificateAuthority()));
}

void keptConnection(benchmark::State& state)
{
    const bool secure = state.range(0) != 0;
    const HostRequest request = healthRequest(secure);
    getOnce(request, state);  // opens the connection that is kept
    for (auto _ : state)
        getOnce(request, state);
}

void freshConnection(benchmark::State& state)
{
    const bool secure = state.range(0) != 0;
    const HostRequest request = healthRequest(secure);
    const HttpExchange::Options fresh{.sendBudget = 0, .freshConnection = true};
    for (auto _ : state)
        getOnce(request, state, fresh);
}

} // namespace

BENCHMARK(keptConnection)->ArgName("tls")->Arg(0)->Arg(1)->Iterations(kRequests)->Unit(benchmark::kMicrosecond);
BENCHMARK(freshConnection)->ArgName("tls")->Arg(0)->Arg(1)->Iterations(kRequests)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    trustTheHost();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
