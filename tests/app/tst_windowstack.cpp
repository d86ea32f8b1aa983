// The shell under a real window manager. A link given at launch opens a
// sheet or a question as the window first shows, and the update alert comes
// up over them: the window manager must keep each above the main window, the
// newest on top, and once the alert is put away with "Later" the sheet is
// still over the window and has the keyboard back: the reader's next keys
// reach it with no click first, and then clicks reach the window. Window
// managers stack a dialog by its owner only if the owner was already on
// screen when the dialog was mapped, which an offscreen test cannot show; so
// this program runs on an X server of its own with openbox, both started
// before the application connects, and reads the stack and the focus from
// the X server (_NET_CLIENT_LIST_STACKING, _NET_ACTIVE_WINDOW, the input
// focus) while the keys and clicks go through the server's XTest extension
// (xdotool). Without the X server or openbox it is skipped, saying which is
// missing.

#include "account/accountview.h"
#include "apptesting.h"
#include "sheetof.h"
#include "hoststate.h"
#include "mainwindow.h"
#include "quillmereapp.h"
#include "rootalerts.h"
#include "rootview.h"
#include "sheets/sheet.h"
#include "storyhost.h"
#include "storystore.h"
#include "testsupport.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <unistd.h>

namespace {

// An X server and a window manager of this program's own: started before the
// application connects to the server, stopped after it has gone. Each child
// ends with this program, however it ends.
class ManagedDisplay {
public:
    ManagedDisplay()
    {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString manager = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (server.isEmpty())
            m_problem = QStringLiteral("no X server here (Xvfb is not installed; scripts/setup installs it)");
        else if (manager.isEmpty())
            m_problem = QStringLiteral("no window manager here (openbox is not installed; scripts/setup installs it)");
        else
            start(server.toLocal8Bit(), manager.toLocal8Bit());
        if (!m_problem.isEmpty())
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ~ManagedDisplay()
    {
        for (pid_t pid : {m_manager, m_server}) {
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
        }
        if (m_managerOutput >= 0)
            ::close(m_managerOutput);
    }
    ManagedDisplay(const ManagedDisplay&) = delete;
    ManagedDisplay& operator=(const ManagedDisplay&) = delete;

    // Empty once both run.
    const QString& problem() const { return m_problem; }

private:
    void start(const QByteArray& server, const QByteArray& manager)
    {
        // The server writes the display it took once it accepts connections.
        int said = -1;
        m_server = spawn({server, "-displayfd", "@", "-nolisten", "tcp", "-noreset", "-screen", "0", "1600x1200x24"},
                         said, true);
        const QByteArray display = nextLine(said);
        ::close(said);
        if (display.isEmpty()) {
            m_problem = QStringLiteral("the X server did not start");
            return;
        }
        qputenv("DISPLAY", ":" + display);
        // openbox runs its start-up command once it manages the screen.
        const QByteArray ready = "quillmere-window-manager-ready";
        m_manager = spawn({manager, "--sm-disable", "--startup", "echo " + ready}, said, false);
        QByteArray line;
        do
            line = nextLine(said);
        while (!line.isEmpty() && line != ready);
        // Kept open: openbox must not lose its output while it runs.
        m_managerOutput = said;
        if (line != ready) {
            m_problem = QStringLiteral("openbox did not start");
            return;
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
    }

    // Starts `argv`; `said` reads what it writes: on the descriptor named in
    // place of "@" when `descriptorArgument`, else on its output.
    static pid_t spawn(QList<QByteArray> argv, int& said, bool descriptorArgument)
    {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0)
            return -1;
        for (QByteArray& arg : argv)
            if (arg == "@")
                arg = QByteArray::number(pipeEnds[1]);
        const pid_t pid = ::fork();
        if (pid == 0) {
#ifdef __linux__
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
            ::close(pipeEnds[0]);
            if (!descriptorArgument) {
                ::dup2(pipeEnds[1], STDOUT_FILENO);
                ::close(pipeEnds[1]);
            }
            // Their chatter stays out of the test's output.
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDERR_FILENO);
            std::vector<char*> args;
            for (QByteArray& arg : argv)
                args.push_back(arg.data());
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::close(pipeEnds[1]);
        said = pipeEnds[0];
        return pid;
    }

    // The next line read, trimmed; empty once the writer has gone.
    static QByteArray nextLine(int fd)
    {
        QByteArray line;
        char c = 0;
        while (::read(fd, &c, 1) == 1) {
            if (c == '\n') {
                if (!line.trimmed().isEmpty())
                    return line.trimmed();
                line.clear();
                continue;
            }
            line.append(c);
        }
        return line.trimmed();
    }

    pid_t m_server = -1;
    int m_managerOutput = -1;
    pid_t m_manager = -1;
    QString m_problem;
};

ManagedDisplay* managed = nullptr;

// A wait whose every try runs an X utility counts only its pauses between
// tries: this many milliseconds of them is minutes on a loaded machine.
constexpr int xPatience = 10'000;

// What the X server says, through the X utilities.
QByteArray x(const QString& program, const QStringList& args)
{
    QProcess run;
    run.start(program, args);
    if (!run.waitForFinished(60'000) || run.exitCode() != 0)
        return {};
    return run.readAllStandardOutput();
}

QList<WId> windowsIn(const QByteArray& property)
{
    QList<WId> ids;
    static const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
    for (const auto& match : hex.globalMatch(QString::fromLatin1(property)))
        ids << match.captured().toULongLong(nullptr, 16);
    return ids;
}

// The managed windows, bottom first, as the window manager stacks them.
QList<WId> stacking()
{
    return windowsIn(x(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-notype"),
                                                  QStringLiteral("_NET_CLIENT_LIST_STACKING")}));
}

// The window the X server sends key presses to.
WId focusedWindow()
{
    bool ok = false;
    const WId id = x(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus"), QStringLiteral("-f")})
                       .trimmed()
                       .toULongLong(&ok);
    return ok ? id : 0;
}

// The window the window manager gave the keyboard to.
WId activeWindow()
{
    const QList<WId> ids = windowsIn(x(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-notype"),
                                                                  QStringLiteral("_NET_ACTIVE_WINDOW")}));
    return ids.isEmpty() ? 0 : ids.front();
}

// Every window this program has shown, by its X id, kept after it has gone:
// a failure names the window that took the keyboard even if it was one the
// test did not expect.
class ShownWindows final : public QObject {
public:
    ShownWindows() { QCoreApplication::instance()->installEventFilter(this); }
    QString named(WId id) const { return m_named.value(id); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && widget->internalWinId()) {
                QString name = QString::fromLatin1(widget->metaObject()->className());
                if (!widget->objectName().isEmpty())
                    name += QStringLiteral(" \"%1\"").arg(widget->objectName());
                if (QWidget* owner = widget->parentWidget())
                    name += QStringLiteral(" over %1").arg(QString::fromLatin1(owner->metaObject()->className()));
                else
                    name += QStringLiteral(" of its own");
                m_named.insert(widget->internalWinId(), name);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QHash<WId, QString> m_named;
};

ShownWindows* shownWindows = nullptr;

// A window by its X id, for a failure's message: what it was shown as, and
// whether it is still shown.
QString windowNamed(WId id)
{
    if (!id)
        return QStringLiteral("none");
    QString name = QStringLiteral("0x%1").arg(id, 0, 16);
    const QString shown = shownWindows ? shownWindows->named(id) : QString();
    name += shown.isEmpty() ? QStringLiteral(" (not shown by this program)") : QLatin1Char(' ') + shown;
    for (QWindow* window : QGuiApplication::allWindows())
        if (window->handle() && window->winId() == id)
            return name + (window->isVisible() ? QStringLiteral(", shown") : QStringLiteral(", hidden"));
    return name + QStringLiteral(", gone");
}

// The window the window manager gave the keyboard to is `expected`.
bool activeIs(QWidget* expected)
{
    return activeWindow() == expected->winId();
}
QByteArray activeDescribed(QWidget* expected)
{
    return QStringLiteral("the window manager's active window is %1, not %2")
        .arg(windowNamed(activeWindow()), windowNamed(expected->winId()))
        .toUtf8();
}

// True when the windows are stacked in this order, bottom first (others may lie between).
bool stackedInOrder(const QList<QWidget*>& windows)
{
    const QList<WId> stack = stacking();
    qsizetype below = -1;
    for (QWidget* window : windows) {
        const qsizetype at = window ? stack.indexOf(window->winId()) : -1;
        if (at <= below)
            return false;
        below = at;
    }
    return true;
}

// The stack as the window manager has it, for a failure's message.
QByteArray stackDescribed()
{
    QStringList names;
    for (WId id : stacking())
        names << windowNamed(id);
    return "stacked, bottom first: " + names.join(QStringLiteral("; ")).toUtf8();
}

// A real key press, through the server.
void pressKey(const QString& key)
{
    x(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
}

// A real click at `point` of `widget`, through the server.
void clickAt(QWidget* widget, QPoint point)
{
    const QPoint at = widget->mapToGlobal(point);
    x(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                                  QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// A real click at the middle of `widget`.
void clickOn(QWidget* widget)
{
    clickAt(widget, widget->rect().center());
}

} // namespace

class TestWindowStack : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!managed->problem().isEmpty())
            QSKIP(qPrintable(managed->problem()));
        for (const char* tool : {"xprop", "xdotool"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/setup installs it)").arg(QLatin1String(tool))));
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }

    void aLinkAtLaunchAndTheUpdateAlertStayOverTheWindow_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("checkout return: the account sheet") << QStringLiteral("quillmere://checkout?result=done");
        QTest::newRow("sign-in link while signed in: the switch question")
            << QStringLiteral("quillmere://sign-in?token=HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH");
    }
    void aLinkAtLaunchAndTheUpdateAlertStayOverTheWindow()
    {
        QFETCH(QString, link);
        testsupport::RunningHost host;
        VirtualClock clock;
        QTemporaryDir sandbox;
        {
            auto guard = host->lock();
            host->state().downloads["macos"]["build"] = 61;
            host->state().downloads["macos"]["version"] = "2.4";
            host->state().downloads["macos"]["url"] = "https://downloads.quillmere.test/q-2.4.tar.gz";
        }
        // The alert comes once the link's sheet or question is up. The account
        // sheet reads the manifest as well, and either may ask first: both wait.
        const auto manifest = host->hold("GET", "/downloads.json", 2);
        AppServices services = apptesting::signedInServices(host, clock, sandbox);
        services.runningBuild = 60;
        auto app = std::make_unique<QuillmereApp>(std::move(services));
        const auto done = qScopeGuard([&] {
            manifest->release();
            app.reset();
        });
        MainWindow* window = app->mainWindow();
        RootAlerts& alerts = window->root()->alerts();
        const auto opened = [&]() -> QWidget* {
            if (auto* sheet = window->root()->findChild<QDialog*>(QStringLiteral("sheet.account")))
                return sheet;
            return alerts.switchBox();
        };

        app->deliver({QUrl(link)});
        app->show();
        QTRY_VERIFY(opened() && opened()->isVisible());
        QWidget* sheet = opened();
        // A sheet is drawn inside its window: the window the server knows is
        // the main window. The question is a window of its own.
        const bool inWindow = qobject_cast<Sheet*>(sheet) != nullptr;
        QWidget* holder = sheet->window();
        // Up after the window, it takes the keyboard.
        QTRY_VERIFY2_WITH_TIMEOUT(activeIs(holder), activeDescribed(holder), xPatience);
        QTRY_COMPARE(QApplication::activeWindow(), holder);
        // What holds the keyboard: inside the sheet, or the question.
        const auto hasKeys = [&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && (inWindow ? apptesting::sheetOf(focus) == sheet : focus->window() == sheet);
        };
        if (inWindow) {
            // No window of its own (so no frame of the window manager's), and
            // it lies within the main window's page.
            QVERIFY(!sheet->isWindow());
            QCOMPARE(holder, static_cast<QWidget*>(window));
            const QRect at(sheet->mapTo(window, QPoint(0, 0)), sheet->size());
            QVERIFY2(window->rect().contains(at),
                     qPrintable(QStringLiteral("sheet at %1,%2 %3x%4, window %5x%6")
                                    .arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height())
                                    .arg(window->width()).arg(window->height())));
            QCOMPARE(sheet->effectiveWinId(), window->winId());
            QTRY_VERIFY(hasKeys());
        }
        manifest->release();
        QTRY_VERIFY(alerts.updateBox() && alerts.updateBox()->isVisible());
        QWidget* alert = alerts.updateBox();

        // Each over the window, the newest on top, and the alert has the keyboard.
        const QList<QWidget*> under = inWindow ? QList<QWidget*>{window} : QList<QWidget*>{window, sheet};
        QTRY_VERIFY2_WITH_TIMEOUT(stackedInOrder(under + QList<QWidget*>{alert}), stackDescribed(), xPatience);
        QTRY_VERIFY2_WITH_TIMEOUT(activeIs(alert), activeDescribed(alert), xPatience);
        QTRY_COMPARE(QApplication::activeWindow(), alert);

        // "Later", pressed as the reader does: the sheet stays over the window
        // and takes the keyboard back, with no click: the server sends the
        // next keys to it, and they reach it (Tab moves its focus).
        pressKey(QStringLiteral("Escape"));
        QTRY_VERIFY(!alerts.updateBox());
        QTRY_VERIFY2_WITH_TIMEOUT(stackedInOrder(under), stackDescribed(), xPatience);
        QTRY_COMPARE_WITH_TIMEOUT(focusedWindow(), holder->winId(), xPatience);
        QTRY_VERIFY2_WITH_TIMEOUT(activeIs(holder), activeDescribed(holder), xPatience);
        QTRY_COMPARE(QApplication::activeWindow(), holder);
        QTRY_VERIFY(hasKeys());
        QWidget* const focusBefore = QApplication::focusWidget();
        pressKey(QStringLiteral("Tab"));
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != focusBefore);
        QVERIFY(hasKeys());
        QCOMPARE(focusedWindow(), holder->winId());
        // A click reaches it too, and leaves it the keyboard.
        clickAt(sheet, QPoint(6, 6));
        QTRY_VERIFY2_WITH_TIMEOUT(activeIs(holder), activeDescribed(holder), xPatience);
        QTRY_COMPARE(QApplication::activeWindow(), holder);
        QTRY_VERIFY(hasKeys());

        // Its own Escape reaches it and puts it away...
        QPointer<QWidget> watched(sheet);
        pressKey(QStringLiteral("Escape"));
        QTRY_VERIFY(!watched || !watched->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), window);
        QVERIFY(!app->store().showsAccount());
        QVERIFY(!app->store().signInSwitchPending());

        // ...and a click on the window reaches it: the library's account button opens the sheet.
        auto* account = window->findChild<QPushButton*>(QStringLiteral("library.account"));
        QTRY_VERIFY(account && account->isVisible() && account->isEnabled());
        clickOn(account);
        QTRY_VERIFY(app->store().showsAccount());
    }
};

int main(int argc, char** argv)
{
    // Before the application: it connects to the display as it is made.
    ManagedDisplay display;
    managed = &display;
    QApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    ShownWindows shown;
    shownWindows = &shown;
    TestWindowStack test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowstack.moc"
