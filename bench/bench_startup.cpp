// Start-up as a reader feels it: from launching the quillmere program to the
// first frame on the screen that shows what the reader came for (the
// library's rows, or, signed out, the sign-in screen's field), and to its
// first painted window, each moment taken once the window system has drawn
// the frame. Beside it, yardsticks launched the same way, in turn, in one
// run, each launch on a settled window system: a bare
// QMainWindow program, the minimal window (below), and the same window with
// a column of text in the application's faces (a title, a search field and
// a list of a dozen rows), the text window ("rowsOverText",
// "fieldOverText"); the figures print beside the yardsticks' own times.
// Each launch's processor time up to the moment measured (all its threads)
// is given as well, with its ratio to the text window's ("rowsCpuOverText"):
// on a loaded machine the wall clock also counts the waits for a core. A
// third yardstick shows the floor that linking costs: the text window linked
// with every library the application links, so that the dynamic loader maps
// and relocates the same libraries before main() as for the application
// (paintOverLinked near 1 leaves only that loading between the application's
// first paint and the text window's). A fourth, the floor window, is the
// linked text window drawing besides a line in each face the library's
// first screen draws: the least the application's first screen costs with
// its libraries and its type ("floorOverText", and what the reader came
// for against it, "rowsOverFloor").
//
// The yardstick the goal is measured against is the minimal window: the
// text window's column (a title, a search field, a dozen rows) in Qt's own
// faces, linked with Qt alone, none of the application's libraries or type.
// Goal: the library's rows and the sign-in field each within 1.3 times its
// first paint ("rowsOverMinimal", "fieldOverMinimal"; the processor time's
// ratio beside them, "rowsCpuOverMinimal", "fieldCpuOverMinimal"). The other
// yardsticks carry part of the application's own costs (its libraries, its
// faces) and show where the time goes, not how far it may go.
//
// Each launch runs with the first-paint probe preloaded (startup/firstpaintprobe.cpp),
// which reports the moments and ends the program. The run gets a home of its
// own, a private D-Bus session with an unlocked keyring holding the stand-in
// host's test key (the program reads it as it would the reader's; the
// signed-out case takes it away for its launches), and the stand-in host,
// with a library of stories, on the port this build's program talks to. The
// programs draw on an X server of the run's own (Xvfb, on a
// display number it picks itself), where no other run's programs come and go;
// QUILLMERE_STARTUP_DISPLAY=shared keeps the DISPLAY the run was given (a real
// window system). Under load a program now and then could not open its
// window ("could not connect to display") and ended before drawing, which
// ended the whole run: such a launch is tried again, twice at most, and
// counted ("relaunches").
// QUILLMERE_STARTUP_STORIES sets how many stories the library holds (12 unless given).
// QUILLMERE_STARTUP_APP names another quillmere program to measure (one of an
// earlier build of the same host address, say); QUILLMERE_STARTUP_BASELINE
// names one launched in each round beside it, for before-and-after figures
// taken interleaved (the counters starting with "baseline").

#include "keychain.h"
#include "stories.h"
#include "storyhost.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct Moments {
    double paintMs = 0;
    // When what the launch waited for was drawn; the first paint for a yardstick.
    double shownMs = 0;
    // The processor time the program took up to then, all its threads,
    // user and system: far less swayed by the machine's load than the wall
    // clock, which also counts the waits for a core.
    double cpuMs = 0;
};

constexpr int settleMs = 300;

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Launches `program` with the probe and waits for its report (at most 30 s):
// its first paint and, unless `shown` is empty, the first paint of what it
// names ("rows" for a list's rows, else a widget's object name). `ended`
// tells whether the program ended on its own before reporting.
std::optional<Moments> launchOnce(const std::string& program, const std::string& shown, bool& ended)
{
    ended = false;
    // The X server is still at work for a program that has just ended (its
    // last frame, its windows and resources taken down), tens of
    // milliseconds of it; a launch made at once started behind that work,
    // and its round trips waited on it. Each launch starts on a settled
    // server, as a reader's launch would.
    usleep(settleMs * 1000);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::nullopt;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0 && std::strncmp(*e, "QUILLMERE_STARTUP_", 18) != 0)
            env.emplace_back(*e);
    }
    env.push_back("LD_PRELOAD=" QUILLMERE_STARTUP_PROBE);
    env.push_back("QUILLMERE_STARTUP_REPORT_FD=3");
    if (!shown.empty())
        env.push_back("QUILLMERE_STARTUP_SHOWN=" + shown);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string name = program;
    char* argv[] = {name.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const qint64 start = monotonicNs();
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return std::nullopt;
    }

    std::string text;
    Moments moments;
    bool painted = false;
    bool seen = shown.empty();
    const qint64 deadline = start + 30'000'000'000;
    while (!(painted && seen)) {
        const int left = int(std::max<qint64>(0, (deadline - monotonicNs()) / 1'000'000));
        pollfd fd{pipeFds[0], POLLIN, 0};
        if (left == 0 || poll(&fd, 1, left) <= 0)
            break;
        char buffer[256];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) {
            // The program closed its end: it ended.
            ended = n == 0;
            break;
        }
        text.append(buffer, size_t(n));
        size_t end;
        while ((end = text.find('\n')) != std::string::npos) {
            const std::string line = text.substr(0, end);
            text.erase(0, end + 1);
            const size_t space = line.find(' ');
            if (space == std::string::npos)
                continue;
            const double ms = double(std::stoll(line.substr(space + 1)) - start) / 1e6;
            if (line.compare(0, space, "paint") == 0) {
                moments.paintMs = ms;
                painted = true;
            } else if (line.compare(0, space, "shown") == 0) {
                moments.shownMs = ms;
                seen = true;
            }
        }
    }
    close(pipeFds[0]);
    kill(child, SIGKILL);
    rusage usage{};
    wait4(child, nullptr, 0, &usage);
    if (!painted || !seen)
        return std::nullopt;
    moments.cpuMs = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                    double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    if (shown.empty())
        moments.shownMs = moments.paintMs;
    return moments;
}

// Launches beside the measurements that ended on their own before they drew
// (a program that could not open its window aborts at once): counted, and
// each such launch tried again, twice at most.
int relaunches = 0;

std::optional<Moments> launch(const std::string& program, const std::string& shown = {})
{
    for (int attempt = 0;; ++attempt) {
        bool ended = false;
        std::optional<Moments> moments = launchOnce(program, shown, ended);
        if (moments || !ended || attempt == 2)
            return moments;
        ++relaunches;
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string appProgram()
{
    const QByteArray chosen = qgetenv("QUILLMERE_STARTUP_APP");
    return chosen.isEmpty() ? std::string(QUILLMERE_STARTUP_QUILLMERE) : chosen.toStdString();
}

std::string baselineProgram()
{
    return qEnvironmentVariable("QUILLMERE_STARTUP_BASELINE").toStdString();
}

// The signed-out case's launches find no key in the keyring; it is put back after.
class KeyTakenAway {
public:
    KeyTakenAway() { SystemKeychain().remove(Keychain::accessKeyAccount()); }
    ~KeyTakenAway() { SystemKeychain().set(QString::fromLatin1(storyhost::kTestAccessKey), Keychain::accessKeyAccount()); }
};

// In turn: the bare window, the text window, the linked text window, the
// floor window, then the application (and the baseline, before or after
// it); the time is when the application first drew what the reader came
// for (`shown`: the library's rows, or the sign-in screen's field, named
// `what` in the counters). Counters: medians of each, and of the ratios
// within each round.
void startUp(benchmark::State& state, const std::string& shown, const std::string& what, bool signedIn)
{
    const std::string app = appProgram();
    const std::string baseline = baselineProgram();
    std::optional<KeyTakenAway> signedOut;
    if (!signedIn)
        signedOut.emplace();
    // Every program's files in the page cache, the settings written once.
    for (int i = 0; i < 2; ++i) {
        launch(QUILLMERE_STARTUP_BARE);
        launch(QUILLMERE_STARTUP_MINIMAL);
        launch(QUILLMERE_STARTUP_TEXT);
        launch(QUILLMERE_STARTUP_LINKED);
        launch(QUILLMERE_STARTUP_FLOOR);
        launch(app, shown);
        if (!baseline.empty())
            launch(baseline, shown);
    }
    relaunches = 0;
    std::vector<double> baselinePaintRatio, baselineShownRatio, baselineShownTextRatio, baselineCpuTextRatio,
        baselineShownMinimalRatio, baselineCpuMinimalRatio;
    std::vector<double> bare, text, linked, floorPaint, paint, seen, paintRatio, paintTextRatio, paintLinkedRatio,
        linkedRatio, floorTextRatio, floorCpuTextRatio, shownRatio, shownTextRatio, shownFloorRatio, textCpu, cpu,
        cpuTextRatio, minimal, minimalCpu, shownMinimalRatio, cpuMinimalRatio;
    for (auto _ : state) {
        const std::optional<Moments> bareWindow = launch(QUILLMERE_STARTUP_BARE);
        const std::optional<Moments> minimalWindow = launch(QUILLMERE_STARTUP_MINIMAL);
        const std::optional<Moments> textWindow = launch(QUILLMERE_STARTUP_TEXT);
        const std::optional<Moments> linkedWindow = launch(QUILLMERE_STARTUP_LINKED);
        const std::optional<Moments> floorWindow = launch(QUILLMERE_STARTUP_FLOOR);
        // The baseline goes before the application in every other round.
        const bool baselineFirst = !baseline.empty() && bare.size() % 2 == 1;
        const std::optional<Moments> before = baselineFirst ? launch(baseline, shown) : std::nullopt;
        const std::optional<Moments> measured = launch(app, shown);
        const std::optional<Moments> after =
            !baseline.empty() && !baselineFirst ? launch(baseline, shown) : std::nullopt;
        if (const std::optional<Moments>& base = baselineFirst ? before : after;
            base && bareWindow && textWindow && minimalWindow) {
            baselineShownMinimalRatio.push_back(base->shownMs / minimalWindow->paintMs);
            baselineCpuMinimalRatio.push_back(base->cpuMs / minimalWindow->cpuMs);
            baselinePaintRatio.push_back(base->paintMs / bareWindow->paintMs);
            baselineShownRatio.push_back(base->shownMs / bareWindow->paintMs);
            baselineShownTextRatio.push_back(base->shownMs / textWindow->paintMs);
            baselineCpuTextRatio.push_back(base->cpuMs / textWindow->cpuMs);
        }
        if (!bareWindow || !minimalWindow || !textWindow || !linkedWindow || !floorWindow || !measured) {
            state.SkipWithError(!bareWindow     ? "The bare window did not report its first paint."
                                : !minimalWindow ? "The minimal window did not report its first paint."
                                : !textWindow   ? "The text window did not report its first paint."
                                : !linkedWindow ? "The linked text window did not report its first paint."
                                : !floorWindow  ? "The floor window did not report its first paint."
                                                : "The application did not report its first paint and first screen.");
            return;
        }
        bare.push_back(bareWindow->paintMs);
        minimal.push_back(minimalWindow->paintMs);
        minimalCpu.push_back(minimalWindow->cpuMs);
        shownMinimalRatio.push_back(measured->shownMs / minimalWindow->paintMs);
        cpuMinimalRatio.push_back(measured->cpuMs / minimalWindow->cpuMs);
        text.push_back(textWindow->paintMs);
        linked.push_back(linkedWindow->paintMs);
        linkedRatio.push_back(linkedWindow->paintMs / bareWindow->paintMs);
        floorPaint.push_back(floorWindow->paintMs);
        floorTextRatio.push_back(floorWindow->paintMs / textWindow->paintMs);
        floorCpuTextRatio.push_back(floorWindow->cpuMs / textWindow->cpuMs);
        shownFloorRatio.push_back(measured->shownMs / floorWindow->paintMs);
        paintLinkedRatio.push_back(measured->paintMs / linkedWindow->paintMs);
        paint.push_back(measured->paintMs);
        seen.push_back(measured->shownMs);
        paintRatio.push_back(measured->paintMs / bareWindow->paintMs);
        paintTextRatio.push_back(measured->paintMs / textWindow->paintMs);
        shownRatio.push_back(measured->shownMs / bareWindow->paintMs);
        shownTextRatio.push_back(measured->shownMs / textWindow->paintMs);
        textCpu.push_back(textWindow->cpuMs);
        cpu.push_back(measured->cpuMs);
        cpuTextRatio.push_back(measured->cpuMs / textWindow->cpuMs);
        state.SetIterationTime(measured->shownMs / 1e3);
    }
    // Launches tried again after a program ended without drawing.
    state.counters["relaunches"] = relaunches;
    // The yardsticks first, then the figures measured against them.
    state.counters["bareMs"] = median(bare);
    state.counters["minimalMs"] = median(minimal);
    state.counters["minimalCpuMs"] = median(minimalCpu);
    state.counters[what + "OverMinimal"] = median(shownMinimalRatio);
    state.counters[what + "CpuOverMinimal"] = median(cpuMinimalRatio);
    state.counters["textMs"] = median(text);
    state.counters["linkedMs"] = median(linked);
    state.counters["floorMs"] = median(floorPaint);
    state.counters["floorOverText"] = median(floorTextRatio);
    state.counters["floorCpuOverText"] = median(floorCpuTextRatio);
    state.counters[what + "Ms"] = median(seen);
    state.counters[what + "OverText"] = median(shownTextRatio);
    state.counters[what + "OverBare"] = median(shownRatio);
    state.counters[what + "OverFloor"] = median(shownFloorRatio);
    state.counters["linkedOverBare"] = median(linkedRatio);
    state.counters["paintMs"] = median(paint);
    state.counters["paintOverLinked"] = median(paintLinkedRatio);
    state.counters["paintOverBare"] = median(paintRatio);
    state.counters["paintOverText"] = median(paintTextRatio);
    // Processor time to the same moments: the text window's, the
    // application's and their ratio, a steadier reading of the cost.
    state.counters["textCpuMs"] = median(textCpu);
    state.counters[what + "CpuMs"] = median(cpu);
    state.counters[what + "CpuOverText"] = median(cpuTextRatio);
    if (!baseline.empty()) {
        state.counters["baseline" + std::string(1, char(std::toupper(what[0]))) + what.substr(1) + "OverMinimal"] =
            median(baselineShownMinimalRatio);
        state.counters["baseline" + std::string(1, char(std::toupper(what[0]))) + what.substr(1) + "CpuOverMinimal"] =
            median(baselineCpuMinimalRatio);
        state.counters["baseline" + std::string(1, char(std::toupper(what[0]))) + what.substr(1) + "OverText"] =
            median(baselineShownTextRatio);
        state.counters["baseline" + std::string(1, char(std::toupper(what[0]))) + what.substr(1) + "OverBare"] =
            median(baselineShownRatio);
        state.counters["baselinePaintOverBare"] = median(baselinePaintRatio);
        state.counters["baseline" + std::string(1, char(std::toupper(what[0]))) + what.substr(1) + "CpuOverText"] =
            median(baselineCpuTextRatio);
    }
}
// Signed in: the library's rows, read from the host once the keyring has
// answered. Signed out: the sign-in screen's address field.
BENCHMARK_CAPTURE(startUp, signedIn, std::string("rows"), std::string("rows"), true)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(startUp, signedOut, std::string("signin.email"), std::string("field"), false)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The environment of the run: home, D-Bus session and keyring, key, host.
int prepare(QTemporaryDir& home)
{
    const QString root = home.path();
    for (const char* folder : {".config", ".local/share", ".cache", "runtime"})
        QDir(root).mkpath(QString::fromLatin1(folder));
    QFile::setPermissions(root + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                 QFileDevice::ExeOwner);
    qputenv("HOME", root.toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CACHE_HOME", (root + QStringLiteral("/.cache")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (root + QStringLiteral("/runtime")).toUtf8());

    QProcess keyring;
    keyring.start(QStringLiteral("gnome-keyring-daemon"),
                  {QStringLiteral("--replace"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    keyring.write("bench");
    keyring.closeWriteChannel();
    if (!keyring.waitForFinished(10'000)) {
        qWarning("bench_startup: gnome-keyring-daemon did not start.");
        return 1;
    }
    for (const QByteArray& line : keyring.readAllStandardOutput().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            qputenv(line.left(equals).constData(), line.mid(equals + 1));
    }
    if (!SystemKeychain().set(QString::fromLatin1(storyhost::kTestAccessKey), Keychain::accessKeyAccount())) {
        qWarning("bench_startup: the keyring did not take the key.");
        return 1;
    }
    return 0;
}

// Starts an Xvfb of the run's own, which picks a free display number and
// names it (-displayfd), and points DISPLAY at it. Its pid, or 0 when none
// could be started (DISPLAY is then left as it was).
pid_t startOwnDisplay()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args{"Xvfb", "-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t server = 0;
    const int spawned = posix_spawnp(&server, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    if (spawned == 0) {
        // The number, then a line break, once the server takes connections.
        const qint64 deadline = monotonicNs() + 30'000'000'000;
        while (number.find('\n') == std::string::npos) {
            const int left = int(std::max<qint64>(0, (deadline - monotonicNs()) / 1'000'000));
            pollfd fd{fds[0], POLLIN, 0};
            char buffer[32];
            ssize_t n = 0;
            if (left == 0 || poll(&fd, 1, left) <= 0 || (n = read(fds[0], buffer, sizeof buffer)) <= 0)
                break;
            number.append(buffer, size_t(n));
        }
    }
    close(fds[0]);
    const size_t end = number.find('\n');
    if (spawned != 0 || end == std::string::npos || end == 0) {
        if (spawned == 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
        return 0;
    }
    number.resize(end);
    number.insert(number.begin(), ':');
    setenv("DISPLAY", number.c_str(), 1);
    return server;
}

} // namespace

int main(int argc, char** argv)
{
    // A private D-Bus session of its own first.
    if (!qEnvironmentVariableIsSet("QUILLMERE_STARTUP_SESSION")) {
        setenv("QUILLMERE_STARTUP_SESSION", "1", 1);
        std::vector<char*> args{const_cast<char*>("dbus-run-session"), const_cast<char*>("--")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("dbus-run-session", args.data());
        perror("bench_startup: dbus-run-session");
        return 1;
    }
    pid_t display = 0;
    if (qEnvironmentVariable("QUILLMERE_STARTUP_DISPLAY") != QStringLiteral("shared")) {
        display = startOwnDisplay();
        if (!display)
            qWarning("bench_startup: no Xvfb of its own could be started; the programs use DISPLAY as given.");
    }
    const auto stopDisplay = [display] {
        if (display) {
            kill(display, SIGTERM);
            waitpid(display, nullptr, 0);
        }
    };
    QCoreApplication application(argc, argv);
    QTemporaryDir home;
    if (const int failed = prepare(home)) {
        stopDisplay();
        return failed;
    }
    storyhost::StoryHost host;
    {
        auto guard = host.lock();
        // A dozen stories, or as many as QUILLMERE_STARTUP_STORIES names
        // (a long library, say 1000).
        bool given = false;
        const int stories = qEnvironmentVariableIntValue("QUILLMERE_STARTUP_STORIES", &given);
        for (int i = 1; i <= (given && stories > 0 ? stories : 12); ++i)
            storyhost::seedStory(host.state(), "story_" + std::to_string(i), 3, "Story " + std::to_string(i));
    }
    if (!host.start(QUrl(QStringLiteral(QUILLMERE_STARTUP_HOST_URL)).port())) {
        qWarning("bench_startup: the stand-in host could not take its port.");
        stopDisplay();
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stopDisplay();
    return 0;
}
