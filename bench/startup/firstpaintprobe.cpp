// Loaded into a program under measurement (LD_PRELOAD) by bench_startup: it
// notes when the program's first window has been painted and, for the
// application, when what the reader came for is first drawn: with
// QUILLMERE_STARTUP_SHOWN=rows, a list showing rows (the library's); with any
// other value, the widget of that object name (the sign-in screen's field).
// Each moment is taken once the window system has drawn the frame.
// It writes each moment (CLOCK_MONOTONIC nanoseconds) to the file descriptor
// named by QUILLMERE_STARTUP_REPORT_FD and ends the program once all are noted.

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <ctime>
#include <string>

#if defined(QUILLMERE_X11) && QT_CONFIG(xcb)
#define QUILLMERE_PROBE_X11
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#endif

#include <unistd.h>

namespace {

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

class FirstPaintProbe : public QObject {
public:
    FirstPaintProbe(int fd, QString shown) : m_fd(fd), m_shown(std::move(shown)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!m_painted && widget->isWindow()) {
            m_painted = true;
            // Noted once the whole window is painted, flushed and drawn.
            QTimer::singleShot(0, this, [this] {
                drawn();
                report("paint");
                if (m_shown.isEmpty())
                    _exit(0);
            });
        }
        if (!m_shown.isEmpty() && !m_seen && shows(widget)) {
            m_seen = true;
            QTimer::singleShot(0, this, [this] {
                drawn();
                report("shown");
                _exit(0);
            });
        }
        return false;
    }

private:
    bool shows(const QWidget* widget) const
    {
        if (m_shown != QLatin1String("rows"))
            return widget->objectName() == m_shown;
        const auto* list = qobject_cast<const QAbstractItemView*>(widget->parentWidget());
        return list && widget == list->viewport() && list->model() && list->model()->rowCount() > 0;
    }

    // Waits until the window system has handled every request sent so far,
    // the flushed frame among them: the frame is then on the screen, not
    // only in the program's buffer. A first frame of the whole window keeps
    // the X server busy for tens of milliseconds after the program has
    // painted it; a program that painted, reported and ended at once was
    // timed as if the reader saw that frame before it was drawn, while the
    // application, whose rows come in a later frame, waits for it.
    // Elsewhere than X11 the moment is taken as the program painted it.
    static void drawn()
    {
#ifdef QUILLMERE_PROBE_X11
        // A round trip on the program's own connection: the server answers
        // it only after the requests before it. (QGuiApplication::sync
        // would also run the program's events, this probe's reports among
        // them.)
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
            xcb_connection_t* connection = x11->connection();
            std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        }
#endif
    }

    void report(const char* what)
    {
        const std::string line = std::string(what) + ' ' + std::to_string(monotonicNs()) + '\n';
        [[maybe_unused]] const auto written = ::write(m_fd, line.data(), line.size());
    }

    int m_fd;
    QString m_shown;
    bool m_painted = false;
    bool m_seen = false;
};

void installProbe()
{
    bool ok = false;
    const int fd = qEnvironmentVariableIntValue("QUILLMERE_STARTUP_REPORT_FD", &ok);
    if (!ok)
        return;
    auto* probe = new FirstPaintProbe(fd, qEnvironmentVariable("QUILLMERE_STARTUP_SHOWN"));
    probe->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(probe);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
