#pragma once

// When an editor writes its recovery copy: after a pause in typing, never on
// every keystroke. A change is written `pauseMs` after the last change, and
// never later than `longestWaitMs` after the first change still unwritten, so
// a process killed outright loses at most the last second of typing. Pending
// changes are written at once when the editor asks (`flush`, as it closes or
// loses the focus), when the application quits, when focus leaves a window,
// when the application goes to the background, and when the store is about
// to write an editor's copy itself (`flushAll`, before it hands a move back
// into it, by what the copy holds). A write that fails keeps
// the change pending: it is tried again after the longest wait, and at once
// at each of those moments. The copy is built only when it is written, so a
// keystroke in a long text costs nothing here. Time comes from the given
// clock.
//
// An editor that keeps its copy with a `Keep` has the copies written after a
// change (the pause, a flush, a retry) encoded and written by the background
// writer: a long text's encoding and its synced write held the window up. A
// copy handed off counts as written (unless the last result told was a
// failure: then only once the writer tells it reached the disk, so a failure
// shown stays shown, and is not told twice, while the copy is tried again); a
// failure the writer tells later keeps
// the change pending, and is told through `written`, as a write that failed
// at once is, unless the copy was dropped or written again since (the newer
// write's result stands). `writeNow` still writes in place, its result told
// at once (the first copy when a sheet opens).

#include "clock.h"

#include <QObject>
#include <functional>
#include <optional>

class RecoveryCopy final : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 pauseMs = 400;
    static constexpr qint64 longestWaitMs = 1000;

    // Writes the copy now; true when it reached the disk.
    using Write = std::function<bool()>;
    // Called on the writer's thread, once, with whether the copy reached the
    // disk; never for a copy a newer one took the place of.
    using Told = std::function<void(bool)>;
    // Keeps the copy. With no `told`, in place: true when it reached the
    // disk. With one, handed to the background writer, which tells its
    // result through it: true when handed off.
    using Keep = std::function<bool(Told told)>;

    RecoveryCopy(Clock& clock, Write write, QObject* parent = nullptr);
    RecoveryCopy(Clock& clock, Keep keep, QObject* parent = nullptr);
    ~RecoveryCopy() override;

    // Writes every editor's pending change now, on the application's thread:
    // a copy read next holds what its editor shows, not what it held before
    // the last pause in typing (which that typing's copy, written a moment
    // later, would put back over anything written meanwhile).
    static void flushAll();

    // Notes a change: it will be written after the pause.
    void changed();
    // Writes now, pending change or not (the first copy when an editor opens).
    bool writeNow();
    // As writeNow, but handed to the background writer (the first copy of a
    // story opened in the reading view, whose opening it held up).
    bool handOffNow();
    // For a write that hands the copy to another thread and returns true: to
    // be called there, once, with whether the copy reached the disk. A
    // failure keeps the change pending as a write that failed at once does.
    // It may be called after this object has gone.
    std::function<void(bool)> resultElsewhere();
    // Forgets a pending change (the copy was just removed after a save).
    void drop();
    bool isPending() const { return m_pending; }

public slots:
    // Writes a pending change now; nothing when none is pending.
    void flush();

signals:
    // A write ended: whether the copy reached the disk.
    void written(bool ok);

private slots:
    void applicationStateChanged(Qt::ApplicationState state);

private:
    void schedule();
    // After a failed write: tried again once the longest wait has passed.
    void retryLater();
    bool write(bool inPlace);
    // A failure told later, of the write numbered `write` (none: of any);
    // with `confirms`, its success too.
    Told toldLater(std::optional<quint64> write, bool confirms = false);

    Clock& m_clock;
    Write m_write;
    Keep m_keep;
    // Writes so far, in place or handed off.
    quint64 m_writes = 0;
    bool m_pending = false;
    // Changes dropped so far: a failure told later of a write before the
    // last drop is no longer pending.
    quint64 m_drops = 0;
    // The last result told was a failure: a copy handed off since is not
    // told written until the writer says it reached the disk.
    bool m_failing = false;
    qint64 m_firstChange = 0;
    qint64 m_lastChange = 0;
    ClockTimer m_timer;
};
