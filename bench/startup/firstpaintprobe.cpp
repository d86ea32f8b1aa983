// Loaded into a program under measurement (LD_PRELOAD) by bench_startup: it
// notes when the program's first window has been painted and, for the
// application, when a list first shows rows (the library's), writes each
// moment (CLOCK_MONOTONIC nanoseconds) to the file descriptor named by
// QUILLMERE_STARTUP_REPORT_FD and ends the program at once.

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <ctime>
#include <string>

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
    FirstPaintProbe(int fd, bool waitsForRows) : m_fd(fd), m_waitsForRows(waitsForRows) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!m_painted && widget->isWindow()) {
            m_painted = true;
            // Noted once the whole window is painted and flushed.
            QTimer::singleShot(0, this, [this] {
                report("paint");
                if (!m_waitsForRows)
                    _exit(0);
            });
        }
        if (m_waitsForRows && !m_rows) {
            const auto* list = qobject_cast<const QAbstractItemView*>(widget->parentWidget());
            if (list && widget == list->viewport() && list->model() && list->model()->rowCount() > 0) {
                m_rows = true;
                QTimer::singleShot(0, this, [this] {
                    report("rows");
                    _exit(0);
                });
            }
        }
        return false;
    }

private:
    void report(const char* what)
    {
        const std::string line = std::string(what) + ' ' + std::to_string(monotonicNs()) + '\n';
        [[maybe_unused]] const auto written = ::write(m_fd, line.data(), line.size());
    }

    int m_fd;
    bool m_waitsForRows;
    bool m_painted = false;
    bool m_rows = false;
};

void installProbe()
{
    bool ok = false;
    const int fd = qEnvironmentVariableIntValue("QUILLMERE_STARTUP_REPORT_FD", &ok);
    if (!ok)
        return;
    auto* probe = new FirstPaintProbe(fd, qEnvironmentVariableIsSet("QUILLMERE_STARTUP_ROWS"));
    probe->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(probe);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
