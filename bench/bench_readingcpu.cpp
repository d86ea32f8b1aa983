// What the whole application costs the machine while a reader reads, measured
// as CPU time over wall time rather than as the speed of one step.
//
// "stream": a passage of 500 words arrives as the host writes it, a word every
// 20 ms (50 frames a second), on the reading screen of an open story; then its
// turn and "done". Counted from the first word to the settled passage: the
// CPU of the window's (main) thread and of every other thread of the app (not
// the stand-in host's, which runs in this process), the main thread's wakeups
// per second and how often a second it was taken off its core while it could
// have run on ("mainPreemptionsPerSec"), how often the app's other threads
// woke ("otherThreadsWakeupsPerSec": their CPU, counted in whole ticks, hides
// short hand-offs), paints per second, and the longest stretch the event loop
// went without blocking (a stall the reader would feel).
//
// "idleComposer" and "idleElsewhere": the same screen doing nothing for a few
// seconds, with the keyboard focus in the composer's field, or on the story's
// list; the caret's blink should be all that runs.
//
// Run a case alone (--benchmark_filter) for its own process; the figures in
// the notes were taken so, with the machine's load beside them. The longest
// stall is given in wall time, in the main thread's CPU time and in the time
// the thread waited for a core meanwhile ("longestStallQueuedMs"): on a loaded
// machine the wall time holds that wait; what is left beside the CPU is time
// blocked (a file written to disk), or, when the thread never slept in the
// turn, time the machine took from the thread while the kernel counted it as
// running (a virtual machine's core lent by its host to another, interrupts).
// The turns over 16 ms are counted three ways: by wall time ("…Over16Ms"), by
// the main thread's CPU time ("…Over16CpuMs"), and by the app's own time, its
// CPU and what it blocked on ("…Over16OwnMs"). A turn counted by wall time
// alone was made long by the machine, a thread of the app ready to run but
// given no core; counted by its own time, by the app. The second after the
// passage settles, while what settling set going ends, is given apart
// ("afterSettle…"), and so is the passage's beginning, from the move sent to
// the first word ("begin…"). A turn ends where the event loop waits or
// returns to the benchmark.
// QUILLMERE_BENCH_DETAIL=1 prints what was painted and which timers ran, by
// class; QUILLMERE_BENCH_TRACE=<Class/objectName> prints each of its paints
// (with the milliseconds since the count began), "*" every widget's;
// QUILLMERE_BENCH_CALLGRIND=<ms> (under valgrind's callgrind, started with
// --collect-atstart=no) counts each turn of the event loop from its start and
// keeps, as its own profile, every turn whose CPU reached <ms>.
// QUILLMERE_BENCH_STILL=1 turns motion off (no pulse, no animated scroll).
// QUILLMERE_BENCH_LONG=1 makes the story's passages of real length (about a
// thousand words each, in paragraphs) rather than a few lines: what a passage
// settling costs below them.
//
// Beside "stream"'s main-thread share stands its yardstick, "floorCpuPercent":
// a bare read-only text view as wide as the column, alone in its window,
// given the same words at the same pace (measured once, before the app starts
// when "stream" runs first).

#include "benchapp.h"
#include "benchwidgets.h"
#include "benchtext.h"
#include "faults.h"
#include "kitinstall.h"
#include "mainwindow.h"
#include "motionpreference.h"
#include "quillmereapp.h"
#include "reading/readerview.h"
#include "rootview.h"
#include "stories.h"
#include "storyhost.h"
#include "storystore.h"
#include "theme.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "turnprofile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace {

const std::string turnsRoute = "/v1/stories/:id/turns";

std::string frameLine(const storyhost::Json& frame)
{
    return frame.dump() + "\n";
}

int currentTid()
{
    return int(syscall(SYS_gettid));
}

// CPU time of each thread of this process, in milliseconds, by thread id.
QHash<int, double> threadCpu()
{
    QHash<int, double> times;
    const double tick = 1000.0 / double(sysconf(_SC_CLK_TCK));
    for (const QString& entry : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // Fields after the command's closing parenthesis: state is field 3,
        // utime 14 and stime 15.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 13)
            times.insert(entry.toInt(), (fields[11].toDouble() + fields[12].toDouble()) * tick);
    }
    return times;
}

// How long the calling thread has waited for a core while runnable, in
// milliseconds (the second figure of its schedstat): what the machine's load
// adds to a turn, apart from the turn's own CPU and what it blocked on.
double queuedMs()
{
    static const int fd = ::open(QStringLiteral("/proc/self/task/%1/schedstat").arg(currentTid()).toLocal8Bit().constData(),
                                 O_RDONLY | O_CLOEXEC);
    char text[96] = {};
    if (fd < 0 || ::pread(fd, text, sizeof text - 1, 0) <= 0)
        return 0;
    unsigned long long running = 0, waiting = 0;
    if (std::sscanf(text, "%llu %llu", &running, &waiting) != 2)
        return 0;
    return double(waiting) / 1e6;
}

// How often a thread has slept and woken (its voluntary context switches),
// and how often it was taken off its core while it could have gone on (its
// involuntary ones: another thread woke with a better claim, or its time ran
// out).
struct Switches {
    long woke = 0;
    long preempted = 0;
};

Switches switchesOf(int tid)
{
    Switches counts;
    QFile status(QStringLiteral("/proc/self/task/%1/status").arg(tid));
    if (!status.open(QIODevice::ReadOnly))
        return counts;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:"))
            counts.woke = line.mid(line.indexOf(':') + 1).trimmed().toLong();
        else if (line.startsWith("nonvoluntary_ctxt_switches:"))
            counts.preempted = line.mid(line.indexOf(':') + 1).trimmed().toLong();
    }
    return counts;
}

// The same for every thread of this process, by thread id.
QHash<int, Switches> threadSwitches()
{
    QHash<int, Switches> counts;
    for (const QString& entry : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        counts.insert(entry.toInt(), switchesOf(entry.toInt()));
    return counts;
}

// How often the calling thread has slept and woken.
long wakeups()
{
    return switchesOf(currentTid()).woke;
}

// The same, read cheaply enough for every turn.
long sleeps()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// Counts paints and timer events by the receiver's class, and notes the longest
// stretch from the first event after the event loop woke to its next block.
class Watch : public QObject {
public:
    Watch()
    {
        qApp->installEventFilter(this);
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, &Watch::endTurn);
    }
    ~Watch() override { qApp->removeEventFilter(this); }
    // The turn under way ends: the event loop is about to wait, or it has
    // returned to the benchmark, whose own work after it (its readings of the
    // threads) is no turn of the app's.
    void endTurn()
    {
        if (m_busySince.isValid()) {
            const qint64 busy = m_busySince.nsecsElapsed();
            const double cpu = benchapp::threadCpuMs() - m_cpuSince;
            const double queued = queuedMs() - m_queuedSince;
            // Time neither on a core nor waiting for one: blocked, if the
            // thread slept in the turn; if not, taken by the machine.
            const double away = std::max(0.0, double(busy) / 1e6 - cpu - queued);
            const double blocked = sleeps() > m_sleepsSince ? away : 0.0;
            // The app's own part of the turn: its CPU and what it blocked on.
            const double own = cpu + blocked;
            if (busy > m_longest) {
                m_longest = busy;
                m_longestQueued = queued;
            }
            m_longestCpu = std::max(m_longestCpu, cpu);
            m_longestOwn = std::max(m_longestOwn, own);
            profileTurn(cpu);
            if (cpu > 16)
                ++m_over16Cpu;
            if (own > 16)
                ++m_over16Own;
            m_turnsMs.append(double(busy) / 1e6);
            if (busy > 16'000'000) {
                ++m_over16;
                if (qEnvironmentVariableIsSet("QUILLMERE_BENCH_DETAIL"))
                    qInfo().noquote() << "stall" << busy / 1e6 << "ms, CPU" << cpu << "ms, waiting for a core"
                                      << queued << "ms, blocked" << blocked << "ms, taken by the machine"
                                      << away - blocked << "ms, at" << m_since.elapsed() << "ms, woken by" << m_wokenBy;
            }
        }
        m_busySince.invalidate();
        m_blocked = true;
    }
    // A turn begins outside the event loop: the benchmark does what an
    // event would (a move sent, as from a key).
    void beginTurn(const QString& cause)
    {
        endTurn();
        startTurn(cause);
    }
    void reset()
    {
        m_paints.clear();
        m_area.clear();
        m_timers.clear();
        m_longest = 0;
        m_longestCpu = 0;
        m_longestQueued = 0;
        m_longestOwn = 0;
        m_over16 = 0;
        m_over16Cpu = 0;
        m_over16Own = 0;
        m_turnsMs.clear();
        m_since.start();
    }
    // Turns over 16 ms of wall time, of the main thread's CPU time, and of
    // the app's own time (CPU and blocked).
    int stallsOver16() const { return m_over16; }
    int stallsOver16Cpu() const { return m_over16Cpu; }
    int stallsOver16Own() const { return m_over16Own; }
    // Turns over `ms` of wall time.
    int stallsOver(double ms) const
    {
        return int(std::count_if(m_turnsMs.cbegin(), m_turnsMs.cend(), [ms](double t) { return t > ms; }));
    }
    int paints() const
    {
        int n = 0;
        for (int c : m_paints)
            n += c;
        return n;
    }
    double longestMs() const { return double(m_longest) / 1e6; }
    // The same stretch's CPU time: what the app spent, not what the machine's load added.
    double longestCpuMs() const { return m_longestCpu; }
    // Of the longest stretch's wall time, how long the thread waited for a core.
    double longestQueuedMs() const { return m_longestQueued; }
    // The longest of the turns' own time: CPU and what the thread blocked on.
    double longestOwnMs() const { return m_longestOwn; }
    QString report() const
    {
        QString text = QStringLiteral("paints:");
        for (auto it = m_paints.cbegin(); it != m_paints.cend(); ++it)
            text += QStringLiteral(" %1=%2(%3kpx)").arg(it.key()).arg(it.value()).arg(m_area.value(it.key()) / 1000);
        text += QStringLiteral("\ntimers:");
        for (auto it = m_timers.cbegin(); it != m_timers.cend(); ++it)
            text += QStringLiteral(" %1=%2").arg(it.key()).arg(it.value());
        return text;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_blocked)
            startTurn(QStringLiteral("%1 to %2").arg(int(event->type())).arg(QString::fromLatin1(watched->metaObject()->className())));
        const auto type = event->type();
        if (type == QEvent::Paint) {
            QString name = QString::fromLatin1(watched->metaObject()->className());
            if (!watched->objectName().isEmpty())
                name += u'/' + watched->objectName();
            else if (watched->parent() && !watched->parent()->objectName().isEmpty())
                name += QStringLiteral("@") + watched->parent()->objectName();
            ++m_paints[name];
            qint64 area = 0;
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                area += qint64(r.width()) * r.height();
            m_area[name] += area;
            static const QString traced = qEnvironmentVariable("QUILLMERE_BENCH_TRACE");
            if (!traced.isEmpty() && (name == traced || traced == u'*'))
            {
                QStringList chain;
                for (QObject* up = watched->parent(); up && chain.size() < 4; up = up->parent())
                    chain << QString::fromLatin1(up->metaObject()->className()) + u'/' + up->objectName();
                qInfo() << m_since.elapsed() << name << static_cast<QPaintEvent*>(event)->region().boundingRect()
                        << static_cast<QWidget*>(watched)->size() << chain.join(QStringLiteral(" < "));
            }
        } else if (type == QEvent::Timer) {
            QString name = QString::fromLatin1(watched->metaObject()->className());
            if (!watched->objectName().isEmpty())
                name += u'/' + watched->objectName();
            ++m_timers[name];
        }
        return false;
    }

private:
    void startTurn(const QString& cause)
    {
        m_blocked = false;
        m_busySince.start();
        m_cpuSince = benchapp::threadCpuMs();
        m_queuedSince = queuedMs();
        m_sleepsSince = sleeps();
        profileTurn(-1);
        m_wokenBy = cause;
    }
    // A negative `cpu`: a turn begins. Else the turn ended after `cpu` ms.
    void profileTurn(double cpu)
    {
        benchsupport::profileTurn(cpu, [&] {
            return QStringLiteral("turn at %1 ms, CPU %2 ms, woken by %3").arg(m_since.elapsed()).arg(cpu).arg(m_wokenBy);
        });
    }

    QHash<QString, int> m_paints;
    QHash<QString, int> m_timers;
    QHash<QString, qint64> m_area;
    QList<double> m_turnsMs;
    QElapsedTimer m_busySince;
    bool m_blocked = false;
    qint64 m_longest = 0;
    int m_over16 = 0;
    int m_over16Cpu = 0;
    int m_over16Own = 0;
    double m_longestOwn = 0;
    double m_longestCpu = 0;
    double m_cpuSince = 0;
    double m_longestQueued = 0;
    double m_queuedSince = 0;
    long m_sleepsSince = 0;
    QElapsedTimer m_since;
    QString m_wokenBy;
};

struct App {
    storyhost::StoryHost host;
    std::set<int> hostThreads;
    QTemporaryDir sandbox;
    std::unique_ptr<QuillmereApp> app;
    std::unique_ptr<Watch> watch;
    int sequence = 3;

    App()
    {
        const QHash<int, double> before = threadCpu();
        host.start();
        {
            auto guard = host.lock();
            storyhost::Json& story = storyhost::seedStory(host.state(), "s1", sequence, "Three Passages");
            if (qEnvironmentVariableIsSet("QUILLMERE_BENCH_LONG"))
                for (storyhost::Json& turn : story["turns"])
                    turn["variants"][0]["quillmere"] = benchapp::words(1000).toStdString();
        }
        // The host's pool of threads starts as it listens.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (int tid : threadCpu().keys())
            if (!before.contains(tid))
                hostThreads.insert(tid);
        AppServices services = benchapp::signedInServices(QDir(sandbox.path()), host.baseUrl());
        app = std::make_unique<QuillmereApp>(std::move(services));
        app->show();
        if (!benchapp::runUntil([&] { return app->store().connection().isReady() && !app->store().library().isEmpty(); }))
            qFatal("The library did not load.");
        app->mainWindow()->root()->selection().set(QStringLiteral("s1"));
        if (!benchapp::runUntil([&] { return app->store().story() && !app->store().openingStoryID() && composer(); }))
            qFatal("The story did not open.");
        benchapp::runFor(1000);
        watch = std::make_unique<Watch>();
    }
    StoryStore& store() { return app->store(); }
    QWidget* composer() const { return app->mainWindow()->findChild<QWidget*>(QStringLiteral("composer.field")); }

    // The app's own threads' CPU since `from`: the host's threads and the
    // feeding thread left out.
    double appOtherCpu(const QHash<int, double>& from, const QHash<int, double>& to, int feeder) const
    {
        double sum = 0;
        const int self = currentTid();
        for (auto it = to.cbegin(); it != to.cend(); ++it) {
            if (it.key() == self || it.key() == feeder || hostThreads.count(it.key()))
                continue;
            sum += it.value() - from.value(it.key());
        }
        return sum;
    }
    // How often those threads woke since `from`: work the main thread hands
    // them (Qt's pool of GUI threads filling for the painter, say), each a
    // thread that must find a core, and that the main thread may wait for.
    long appOtherWakeups(const QHash<int, Switches>& from, const QHash<int, Switches>& to, int feeder) const
    {
        long sum = 0;
        const int self = currentTid();
        for (auto it = to.cbegin(); it != to.cend(); ++it) {
            if (it.key() == self || it.key() == feeder || hostThreads.count(it.key()))
                continue;
            sum += it.value().woke - from.value(it.key()).woke;
        }
        return sum;
    }
    // Each of those threads' name and CPU since `from`.
    QString otherThreads(const QHash<int, double>& from, const QHash<int, double>& to, int feeder) const
    {
        QString text = QStringLiteral("threads:");
        for (auto it = to.cbegin(); it != to.cend(); ++it) {
            if (it.key() == feeder || hostThreads.count(it.key()))
                continue;
            QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(it.key()));
            comm.open(QIODevice::ReadOnly);
            text += QStringLiteral(" %1[%2]=%3ms").arg(QString::fromUtf8(comm.readAll().trimmed())).arg(it.key())
                        .arg(it.value() - from.value(it.key()));
        }
        return text;
    }
};

App& app()
{
    static App instance;
    return instance;
}

QStringList wordPieces(const QString& text)
{
    QStringList pieces;
    for (qsizetype from = 0; from < text.size();) {
        qsizetype end = text.indexOf(u' ', from);
        end = end < 0 ? text.size() : end + 1;
        pieces.append(text.mid(from, end - from));
        from = end;
    }
    return pieces;
}

// The main thread's share of a core for a bare text view that is given
// `pieces` one every 20 ms: the least any view of the same words could cost.
double floorCpuPercent(const QStringList& pieces)
{
    QTextEdit view;
    view.setReadOnly(true);
    view.setFrameShape(QFrame::NoFrame);
    view.resize(680, 900);
    view.show();
    benchapp::runFor(300);
    int next = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, &view, [&] {
        QTextCursor cursor(view.document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(pieces[next++]);
        if (next == pieces.size())
            tick.stop();
    });
    const double before = benchapp::threadCpuMs();
    QElapsedTimer wall;
    wall.start();
    tick.start(20);
    benchapp::runUntil([&] { return next == pieces.size(); }, 120'000, 20);
    return 100 * (benchapp::threadCpuMs() - before) / double(std::max<qint64>(1, wall.elapsed()));
}

void stream(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QString text = benchapp::words(count);
    const QStringList pieces = wordPieces(text);
    static const double floor = floorCpuPercent(pieces);
    App& a = app();
    double cpuShare = 0, otherShare = 0, wakes = 0, paints = 0, longest = 0, longestCpu = 0, over16 = 0;
    double longestQueued = 0, longestOwn = 0, over16Cpu = 0, over16Own = 0, preemptions = 0, otherWakes = 0;
    double afterLongest = 0, afterLongestCpu = 0, afterOver16 = 0, afterOver16Cpu = 0, afterOver16Own = 0;
    double beginLongest = 0, beginLongestCpu = 0, beginOver16 = 0, beginOver16Cpu = 0, beginOver16Own = 0;
    for (auto _ : state) {
        auto control = std::make_shared<storyhost::faults::StreamControl>();
        a.host.script("POST", turnsRoute, storyhost::faults::commanded(control));
        a.watch->reset();
        a.watch->beginTurn(QStringLiteral("the move sent"));
        a.store().send(Domain::ActionMode::act, QStringLiteral("Knock"));
        if (!benchapp::runUntil([&] { return a.store().generation().has_value(); }))
            state.SkipWithError("The move was not sent.");
        ++a.sequence;
        control->send(frameLine({{"type", "phase"}, {"phase", "writing"}}));
        benchapp::runFor(300);
        a.watch->endTurn();
        beginLongest = std::max(beginLongest, a.watch->longestMs());
        beginLongestCpu = std::max(beginLongestCpu, a.watch->longestCpuMs());
        beginOver16 += a.watch->stallsOver16();
        beginOver16Cpu += a.watch->stallsOver16Cpu();
        beginOver16Own += a.watch->stallsOver16Own();

        // The turn and "done", the host keeping the turn as its stream would.
        const storyhost::Json turn = storyhost::makeTurn(a.sequence, "act", "Knock", text.toStdString());
        std::string settling;
        {
            auto guard = a.host.lock();
            storyhost::Json& story = *storyhost::findStory(a.host.state(), "s1");
            story["turns"].push_back(turn);
            story["revision"] = story["revision"].get<int>() + 1;
            settling = frameLine({{"type", "turn"}, {"turn", turn}}) +
                       frameLine({{"type", "done"}, {"revision", story["revision"]}});
        }

        a.watch->reset();
        std::atomic<int> feederTid{0};
        const QHash<int, double> threadsBefore = threadCpu();
        const QHash<int, Switches> switchesBefore = threadSwitches();
        const double mainBefore = benchapp::threadCpuMs();
        const long wakesBefore = wakeups();
        QElapsedTimer wall;
        wall.start();
        std::thread feeder([&] {
            feederTid = currentTid();
            auto next = std::chrono::steady_clock::now();
            for (const QString& piece : std::as_const(pieces)) {
                next += std::chrono::milliseconds(20);
                std::this_thread::sleep_until(next);
                control->send(frameLine({{"type", "delta"}, {"delta", piece.toStdString()}}));
            }
            std::this_thread::sleep_until(next + std::chrono::milliseconds(20));
            control->send(settling);
            control->end();
        });
        const bool settled = benchapp::runUntil([&] { return !a.store().generation().has_value(); }, 120'000, 100);
        a.watch->endTurn();
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        const double mainCpu = benchapp::threadCpuMs() - mainBefore;
        const long wakesDone = wakeups() - wakesBefore;
        feeder.join();
        const QHash<int, double> threadsAfter = threadCpu();
        const QHash<int, Switches> switchesAfter = threadSwitches();
        const double other = a.appOtherCpu(threadsBefore, threadsAfter, feederTid);
        if (!settled)
            state.SkipWithError("The passage did not settle.");
        state.SetIterationTime(seconds);
        cpuShare += mainCpu / (seconds * 1e3);
        otherShare += other / (seconds * 1e3);
        wakes += double(wakesDone) / seconds;
        const int self = currentTid();
        preemptions += double(switchesAfter.value(self).preempted - switchesBefore.value(self).preempted) / seconds;
        otherWakes += double(a.appOtherWakeups(switchesBefore, switchesAfter, feederTid)) / seconds;
        paints += double(a.watch->paints()) / seconds;
        longest = std::max(longest, a.watch->longestMs());
        over16 += a.watch->stallsOver16();
        over16Cpu += a.watch->stallsOver16Cpu();
        over16Own += a.watch->stallsOver16Own();
        longestCpu = std::max(longestCpu, a.watch->longestCpuMs());
        longestQueued = std::max(longestQueued, a.watch->longestQueuedMs());
        longestOwn = std::max(longestOwn, a.watch->longestOwnMs());
        if (qEnvironmentVariableIsSet("QUILLMERE_BENCH_DETAIL"))
            qInfo().noquote() << a.watch->report() << '\n' << a.otherThreads(threadsBefore, threadsAfter, feederTid);
        // What settling set going ends in the second after it: the story and
        // the library read again, the copies and settings written.
        a.watch->reset();
        benchapp::runFor(1000);
        a.watch->endTurn();
        afterLongest = std::max(afterLongest, a.watch->longestMs());
        afterLongestCpu = std::max(afterLongestCpu, a.watch->longestCpuMs());
        afterOver16 += a.watch->stallsOver16();
        afterOver16Cpu += a.watch->stallsOver16Cpu();
        afterOver16Own += a.watch->stallsOver16Own();
    }
    const double n = double(state.iterations());
    state.counters["mainCpuPercent"] = 100 * cpuShare / n;
    state.counters["floorCpuPercent"] = floor;
    // The goal: at most 1.2 times the bare view's share, at most 60 paints a second.
    state.counters["mainCpuVsFloor"] = 100 * cpuShare / n / std::max(floor, 0.01);
    state.counters["otherThreadsCpuPercent"] = 100 * otherShare / n;
    state.counters["mainWakeupsPerSec"] = wakes / n;
    state.counters["mainPreemptionsPerSec"] = preemptions / n;
    state.counters["otherThreadsWakeupsPerSec"] = otherWakes / n;
    state.counters["paintsPerSec"] = paints / n;
    state.counters["longestStallMs"] = longest;
    state.counters["stallsOver16Ms"] = over16 / n;
    state.counters["stallsOver16CpuMs"] = over16Cpu / n;
    state.counters["stallsOver16OwnMs"] = over16Own / n;
    state.counters["longestStallCpuMs"] = longestCpu;
    state.counters["longestStallQueuedMs"] = longestQueued;
    state.counters["longestStallOwnMs"] = longestOwn;
    state.counters["afterSettleLongestMs"] = afterLongest;
    state.counters["afterSettleLongestCpuMs"] = afterLongestCpu;
    state.counters["afterSettleOver16Ms"] = afterOver16 / n;
    state.counters["afterSettleOver16CpuMs"] = afterOver16Cpu / n;
    state.counters["afterSettleOver16OwnMs"] = afterOver16Own / n;
    state.counters["beginLongestMs"] = beginLongest;
    state.counters["beginLongestCpuMs"] = beginLongestCpu;
    state.counters["beginOver16Ms"] = beginOver16 / n;
    state.counters["beginOver16CpuMs"] = beginOver16Cpu / n;
    state.counters["beginOver16OwnMs"] = beginOver16Own / n;
}
BENCHMARK(stream)->Arg(500)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A hostile host's flood on the reading screen, written at once: "deltas8MB"
// seven deltas of 8 MB of words, "smallDeltas" 500,000 deltas of a word,
// "notices" 100,000 notices beside a short passage; then "done". Counted from
// the move sent until two seconds after the passage settled: the longest
// turn of the event loop (wall, and the main thread's CPU), how many turns
// took over 100 ms, and how long the passage took to show whole.
enum class Flood { deltas8MB, smallDeltas, notices };

void flood(benchmark::State& state)
{
    const auto kind = Flood(state.range(0));
    App& a = app();
    std::string body = frameLine({{"type", "phase"}, {"phase", "writing"}});
    std::string word = "lanterns ";
    if (kind == Flood::deltas8MB) {
        std::string eight;
        while (eight.size() + word.size() < (size_t(8) << 20) - 64)
            eight += word;
        for (int i = 0; i < 7; ++i)
            body += frameLine({{"type", "delta"}, {"delta", eight}});
    } else if (kind == Flood::smallDeltas) {
        for (int i = 0; i < 500'000; ++i)
            body += R"({"type":"delta","delta":"w )" + std::to_string(i % 10) + "\"}\n";
    } else {
        body += frameLine({{"type", "delta"}, {"delta", "A short passage."}});
        for (int i = 0; i < 100'000; ++i)
            body += R"({"type":"notice","message":"Notice )" + std::to_string(i) + "\"}\n";
    }
    double longest = 0, longestCpu = 0, over100 = 0, over50 = 0, shownMs = 0;
    for (auto _ : state) {
        auto control = std::make_shared<storyhost::faults::StreamControl>();
        a.host.script("POST", turnsRoute, storyhost::faults::commanded(control));
        std::string ending;
        {
            auto guard = a.host.lock();
            storyhost::Json& story = *storyhost::findStory(a.host.state(), "s1");
            story["revision"] = story["revision"].get<int>() + 1;
            ending = frameLine({{"type", "done"}, {"revision", story["revision"]}});
        }
        // Put together before the count starts: the host's copy of the
        // body is the bench's work, not the app's.
        std::string whole = body + ending;
        a.watch->reset();
        a.watch->beginTurn(QStringLiteral("the move sent"));
        QElapsedTimer wall;
        wall.start();
        a.store().send(Domain::ActionMode::act, QStringLiteral("Knock"));
        control->send(std::move(whole));
        control->end();
        const bool settled = benchapp::runUntil([&] { return !a.store().generation().has_value(); }, 600'000, 50);
        shownMs += double(wall.elapsed());
        benchapp::runFor(2000);
        a.watch->endTurn();
        if (!settled)
            state.SkipWithError("The passage did not settle.");
        state.SetIterationTime(double(wall.nsecsElapsed()) / 1e9);
        longest = std::max(longest, a.watch->longestMs());
        longestCpu = std::max(longestCpu, a.watch->longestCpuMs());
        over100 += a.watch->stallsOver(100);
        over50 += a.watch->stallsOver(50);
        if (qEnvironmentVariableIsSet("QUILLMERE_BENCH_DETAIL"))
            qInfo().noquote() << a.watch->report();
        // The next round starts from a settled story.
        benchapp::runUntil([&] { return a.store().busy().isEmpty(); }, 60'000, 50);
    }
    const double n = double(state.iterations());
    state.counters["longestStallMs"] = longest;
    state.counters["longestStallCpuMs"] = longestCpu;
    state.counters["stallsOver100Ms"] = over100 / n;
    state.counters["stallsOver50Ms"] = over50 / n;
    state.counters["settledAfterMs"] = shownMs / n;
}
BENCHMARK(flood)->Arg(int(Flood::deltas8MB))->Arg(int(Flood::smallDeltas))->Arg(int(Flood::notices))
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void idle(benchmark::State& state, bool inComposer)
{
    App& a = app();
    QWidget* field = a.composer();
    if (!field)
        qFatal("No composer.");
    a.app->mainWindow()->activateWindow();
    if (inComposer) {
        field->setFocus(Qt::MouseFocusReason);
    } else {
        QWidget* list = a.app->mainWindow()->findChild<QWidget*>(QStringLiteral("library.list"));
        (list ? list : a.app->mainWindow())->setFocus(Qt::MouseFocusReason);
    }
    benchapp::runFor(1500);
    if (inComposer != field->hasFocus())
        state.SkipWithError("The focus is not where it should be.");
    double cpuShare = 0, otherShare = 0, wakes = 0, paints = 0;
    for (auto _ : state) {
        a.watch->reset();
        const QHash<int, double> threadsBefore = threadCpu();
        const double mainBefore = benchapp::threadCpuMs();
        const long wakesBefore = wakeups();
        QElapsedTimer wall;
        wall.start();
        benchapp::runFor(5000);
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        cpuShare += (benchapp::threadCpuMs() - mainBefore) / (seconds * 1e3);
        otherShare += a.appOtherCpu(threadsBefore, threadCpu(), 0) / (seconds * 1e3);
        wakes += double(wakeups() - wakesBefore) / seconds;
        paints += double(a.watch->paints()) / seconds;
        if (qEnvironmentVariableIsSet("QUILLMERE_BENCH_DETAIL"))
            qInfo().noquote() << a.watch->report();
    }
    const double n = double(state.iterations());
    state.counters["mainCpuPercent"] = 100 * cpuShare / n;
    state.counters["otherThreadsCpuPercent"] = 100 * otherShare / n;
    state.counters["mainWakeupsPerSec"] = wakes / n;
    state.counters["paintsPerSec"] = paints / n;
}
void idleComposer(benchmark::State& state)
{
    idle(state, true);
}
void idleElsewhere(benchmark::State& state)
{
    idle(state, false);
}
BENCHMARK(idleComposer)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(idleElsewhere)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Kit::install(app);
    Theme::instance().setPreferredDark(true);
    // For comparison: the interface without its pulses and animated scrolls.
    if (qEnvironmentVariableIsSet("QUILLMERE_BENCH_STILL"))
        MotionPreference::setReduceMotion(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchapp::endWithFiguresOut();
}
