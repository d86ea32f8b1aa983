// The desktop entry as installing makes it: valid, with an icon, its Exec
// line escaped only where the format asks (so that xdg-open's generic
// fallback, which keeps quotes as part of the path, runs a plain one), found
// by the desktop under the user's own prefix and under any other, and a link
// given to xdg-open reaching the running window through it.

#include "apptesting.h"
#include "quillmereapp.h"
#include "singleinstance.h"
#include "storyhost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The line of `text` that starts with `key`, or nothing.
QByteArray entryLine(const QByteArray& text, const QByteArray& key)
{
    for (const QByteArray& line : text.split('\n'))
        if (line.startsWith(key))
            return line;
    return {};
}

struct ToolRun {
    int code = -1;
    QByteArray output;
};

ToolRun runTool(const QString& program, const QStringList& arguments,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10'000) || !process.waitForFinished(120'000))
        return {-1, process.readAll() + " (did not run to its end)"};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAll()};
}

bool toolsInstalled(const QStringList& tools)
{
    for (const QString& tool : tools)
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return false;
    return true;
}

} // namespace

class TestDesktopEntry : public QObject {
    Q_OBJECT

private slots:
    // The Exec line names the program as it is unless its path holds a
    // character the format reserves; then it is quoted, with the format's
    // escapes. A percent sign is doubled either way.
    void theExecLineEscapesOnlyWhatTheFormatReserves_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QByteArray>("exec");
        QTest::newRow("plain") << "/home/reader/.local/bin/quillmere"
                               << QByteArray("Exec=/home/reader/.local/bin/quillmere %u");
        QTest::newRow("a space") << "/opt/Quill Mere/bin/quillmere"
                                 << QByteArray("Exec=\"/opt/Quill Mere/bin/quillmere\" %u");
        QTest::newRow("a dollar") << "/opt/q$1/bin/quillmere" << QByteArray("Exec=\"/opt/q\\\\$1/bin/quillmere\" %u");
        QTest::newRow("a backslash") << "/opt/q\\x/bin/quillmere"
                                     << QByteArray("Exec=\"/opt/q\\\\\\\\x/bin/quillmere\" %u");
        QTest::newRow("a percent sign") << "/opt/q%u/bin/quillmere" << QByteArray("Exec=/opt/q%%u/bin/quillmere %u");
    }
    void theExecLineEscapesOnlyWhatTheFormatReserves()
    {
        QFETCH(QString, program);
        QFETCH(QByteArray, exec);
        if (!toolsInstalled({QStringLiteral("cmake"), QStringLiteral("desktop-file-validate")}))
            QSKIP("cmake or desktop-file-validate is not installed (scripts/setup installs them)");
        QTemporaryDir sandbox;
        const QString entry = sandbox.filePath(QStringLiteral("quillmere.desktop"));
        const ToolRun made = runTool(QStringLiteral("cmake"),
                             {QStringLiteral("-DQUILLMERE_INSTALLED_BINARY=") + program,
                              QStringLiteral("-DQUILLMERE_DESKTOP_OUTPUT=") + entry, QStringLiteral("-P"),
                              QStringLiteral(QUILLMERE_SOURCE_DIR "/cmake/desktopentry.cmake")});
        QVERIFY2(made.code == 0, made.output.constData());
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QCOMPARE(entryLine(text, "Exec="), exec);
        QCOMPARE(entryLine(text, "Icon="), QByteArray("Icon=quillmere"));
        const ToolRun validated = runTool(QStringLiteral("desktop-file-validate"), {entry});
        QVERIFY2(validated.code == 0 && validated.output.isEmpty(), validated.output.constData());
    }

    // Installed under the user's own prefix or under another the desktop
    // does not search, and made the handler as scripts/install does it: the
    // entry is valid and names the installed program unquoted, its icon is
    // there, xdg-mime names it, and `xdg-open 'quillmere://…'` on a desktop
    // without a link opener of its own (the generic fallback) hands the link
    // to the window already running.
    void xdgOpenReachesTheRunningWindowThroughTheInstalledEntry_data()
    {
        QTest::addColumn<bool>("userPrefix");
        QTest::newRow("under ~/.local") << true;
        QTest::newRow("under a prefix of its own") << false;
    }
    void xdgOpenReachesTheRunningWindowThroughTheInstalledEntry()
    {
        QFETCH(bool, userPrefix);
        if (!toolsInstalled({QStringLiteral("cmake"), QStringLiteral("desktop-file-validate"), QStringLiteral("xdg-mime"),
                        QStringLiteral("xdg-open")}))
            QSKIP("cmake or xdg-utils or desktop-file-utils is not installed (scripts/setup installs them)");
        QTemporaryDir sandbox;
        QDir root(sandbox.path());
        for (const char* folder : {"home/.local/share", "home/.config", "home/.cache", "runtime", "opt"})
            QVERIFY(root.mkpath(QString::fromLatin1(folder)));
        QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString home = root.filePath(QStringLiteral("home"));
        const QString prefix = userPrefix ? root.filePath(QStringLiteral("home/.local"))
                                          : root.filePath(QStringLiteral("opt/quillmere"));

        // A desktop session of the reader's, with no desktop of its own:
        // xdg-open takes its generic way.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "LXQT_SESSION_CONFIG",
                                 "BROWSER", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("home/.local/share")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("home/.config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("home/.cache")));
        env.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/local/share:/usr/share"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
        // xdg-open hands links on only where there is a display; the program
        // itself draws offscreen.
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":quillmere-none"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // No session bus: no desktop is detected, and any keychain read would fail loudly.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));

        const ToolRun installed = runTool(QStringLiteral("cmake"), {QStringLiteral("--install"),
                                                           QStringLiteral(QUILLMERE_BINARY_DIR),
                                                           QStringLiteral("--prefix"), prefix});
        QVERIFY2(installed.code == 0, installed.output.constData());
        const QString program = prefix + QStringLiteral("/bin/quillmere");
        QVERIFY(QFileInfo(program).isExecutable());
        const QString entry = prefix + QStringLiteral("/share/applications/quillmere.desktop");
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QCOMPARE(entryLine(text, "Exec="), "Exec=" + program.toUtf8() + " %u");
        QCOMPARE(entryLine(text, "Icon="), QByteArray("Icon=quillmere"));
        QFile icon(prefix + QStringLiteral("/share/icons/hicolor/scalable/apps/quillmere.svg"));
        QVERIFY(icon.open(QIODevice::ReadOnly));
        QVERIFY(icon.readAll().contains("<svg"));

        const ToolRun registered = runTool(QStringLiteral(QUILLMERE_SOURCE_DIR "/scripts/register-handler"), {prefix}, env);
        QVERIFY2(registered.code == 0, registered.output.constData());
        const ToolRun handler = runTool(QStringLiteral("xdg-mime"),
                                {QStringLiteral("query"), QStringLiteral("default"),
                                 QStringLiteral("x-scheme-handler/quillmere")},
                                env);
        QCOMPARE(handler.output.trimmed(), QByteArray("quillmere.desktop"));

        // The window already running, taking later launches' links.
        testsupport::RunningHost host;
        VirtualClock clock;
        QTemporaryDir appSandbox;
        AppServices services = apptesting::signedInServices(host, clock, appSandbox);
        services.runningBuild = 1;
        auto app = std::make_unique<QuillmereApp>(std::move(services));
        // The app goes first, and what it leaves waiting runs to its end.
        const auto quit = qScopeGuard([&app] {
            app.reset();
            QCoreApplication::sendPostedEvents();
        });
        SingleInstance instance(clock);
        QCOMPARE(instance.claim(root.filePath(QStringLiteral("runtime/quillmere.socket")), {}),
                 SingleInstance::Claim::listening);
        app->takeLaunchesFrom(instance);
        QSignalSpy received(&instance, &SingleInstance::received);
        app->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->mainWindow()));

        const QString link = QStringLiteral("quillmere://checkout?result=done");
        const ToolRun opened = runTool(QStringLiteral("xdg-open"), {link}, env);
        QVERIFY2(opened.code == 0, opened.output.constData());
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).value<QList<QUrl>>(), QList<QUrl>{QUrl(link)});
        // The window shows what the link asked for: the account.
        QTRY_VERIFY(app->mainWindow()->root()->findChild<QWidget*>(QStringLiteral("sheet.account")));
    }
};

QTEST_MAIN(TestDesktopEntry)
#include "tst_desktopentry.moc"
