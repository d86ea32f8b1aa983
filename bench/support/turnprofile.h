#pragma once

// Keeps each event-loop turn whose CPU time reaches QUILLMERE_BENCH_CALLGRIND
// (ms) as a callgrind profile of its own, named by `label`, when the benchmark
// runs under valgrind's callgrind started with --collect-atstart=no; does
// nothing otherwise.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define QUILLMERE_BENCH_HAS_CALLGRIND 1
#endif

namespace benchsupport {

// A negative `cpu`: a turn begins. Else the turn ended after `cpu` ms; `label`
// is asked for only when the turn is kept.
template <class Label>
void profileTurn(double cpu, const Label& label)
{
#ifdef QUILLMERE_BENCH_HAS_CALLGRIND
    static const double least = qEnvironmentVariable("QUILLMERE_BENCH_CALLGRIND").toDouble();
    if (least <= 0)
        return;
    if (cpu < 0) {
        CALLGRIND_ZERO_STATS;
        CALLGRIND_TOGGLE_COLLECT;
        return;
    }
    CALLGRIND_TOGGLE_COLLECT;
    if (cpu >= least) {
        const QByteArray name = QString(label()).toUtf8();
        CALLGRIND_DUMP_STATS_AT(name.constData());
    }
#else
    Q_UNUSED(cpu);
    Q_UNUSED(label);
#endif
}

} // namespace benchsupport
