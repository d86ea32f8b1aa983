#include "settingswriter.h"

#include "heldsettingswrites.h"
#include "pendingtask.h"
#include "recordedsettings.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <mutex>
#include <thread>

// Changes left to a settings object's own update reach its file off the
// object's thread, and none is lost by the time the object is gone. A write
// asked for is awaited: the coroutine goes on once the file is written.

namespace {

using testsupport::recordedSettingsFormat;
using testsupport::settingsWrites;

QJsonObject writtenSettings(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

QCoro::Task<bool> awaited(SettingsWrite write)
{
    co_return co_await write;
}

// Settings files of the recorded format refuse their writes until it ends.
struct RefusedWrites {
    explicit RefusedWrites(bool refusing) { testsupport::refuseSettingsWrites(refusing); }
    ~RefusedWrites() { testsupport::refuseSettingsWrites(false); }
};

} // namespace

class TestSettingsWriter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void deferredChangesAreWrittenOffTheCallersThread_data();
    void deferredChangesAreWrittenOffTheCallersThread();
    void everyChangeIsInTheFileOnceTheSettingsAreGone();
    void aWriteAskedForIsAwaited_data();
    void aWriteAskedForIsAwaited();
    void aWaitStoppedEndsAtOnce();

private:
    QString freshPath();
    QTemporaryDir m_dir;
    int m_files = 0;
};

void TestSettingsWriter::initTestCase()
{
    QVERIFY(m_dir.isValid());
    std::lock_guard lock(settingsWrites().mutex);
    settingsWrites().main = std::this_thread::get_id();
}

QString TestSettingsWriter::freshPath()
{
    return m_dir.filePath(QStringLiteral("settings%1.json").arg(++m_files));
}

void TestSettingsWriter::deferredChangesAreWrittenOffTheCallersThread_data()
{
    QTest::addColumn<bool>("removing");
    QTest::addColumn<QJsonObject>("written");
    QTest::newRow("a value set") << false << QJsonObject{{"kept", 1}, {"added", 2}};
    QTest::newRow("a value removed") << true << QJsonObject{};
}

void TestSettingsWriter::deferredChangesAreWrittenOffTheCallersThread()
{
    QFETCH(bool, removing);
    QFETCH(QJsonObject, written);
    const QString path = freshPath();
    {
        QSettings before(path, recordedSettingsFormat());
        before.setValue(QStringLiteral("kept"), 1);
        before.sync();
    }
    QCOMPARE(writtenSettings(path), (QJsonObject{{"kept", 1}}));
    {
        std::lock_guard lock(settingsWrites().mutex);
        settingsWrites().onMain = settingsWrites().elsewhere = 0;
    }

    auto settings = std::make_unique<QSettings>(path, recordedSettingsFormat());
    SettingsWriter& writer = SettingsWriter::of(*settings);
    QCOMPARE(&SettingsWriter::of(*settings), &writer);
    if (removing)
        settings->remove(QStringLiteral("kept"));
    else
        settings->setValue(QStringLiteral("added"), 2);
    // The turns that follow hand the change to the writer and let the
    // object's own update through once the file is written.
    QTRY_COMPARE(writtenSettings(path), written);
    // The object's end would write what was left unwritten, and waits for
    // its writer: the barrier after which no write can come.
    settings.reset();
    QCOMPARE(writtenSettings(path), written);
    std::lock_guard lock(settingsWrites().mutex);
    QCOMPARE(settingsWrites().onMain, 0);
    QCOMPARE(settingsWrites().elsewhere, 1);
}

void TestSettingsWriter::everyChangeIsInTheFileOnceTheSettingsAreGone()
{
    const QString path = freshPath();
    {
        QSettings settings(path, recordedSettingsFormat());
        SettingsWriter::of(settings);
        settings.setValue(QStringLiteral("gone"), true);
        for (int n = 1; n <= 30; ++n) {
            settings.setValue(QStringLiteral("count"), n);
            if (n % 3 == 0)
                QCoreApplication::processEvents();
            if (n == 10)
                settings.sync();
            if (n == 20)
                settings.remove(QStringLiteral("gone"));
        }
    }
    QCOMPARE(writtenSettings(path), (QJsonObject{{"count", 30}}));
    // And read back as a restart would.
    QSettings again(path, recordedSettingsFormat());
    QCOMPARE(again.value(QStringLiteral("count")).toInt(), 30);
    QVERIFY(!again.contains(QStringLiteral("gone")));
}

void TestSettingsWriter::aWriteAskedForIsAwaited_data()
{
    QTest::addColumn<bool>("refusing");
    QTest::newRow("the file takes the change") << false;
    QTest::newRow("the file refuses it") << true;
}

void TestSettingsWriter::aWriteAskedForIsAwaited()
{
    QFETCH(bool, refusing);
    const QString path = freshPath();
    auto settings = std::make_unique<QSettings>(path, recordedSettingsFormat());
    {
        std::lock_guard lock(settingsWrites().mutex);
        settingsWrites().onMain = settingsWrites().elsewhere = 0;
    }
    const RefusedWrites refused(refusing);
    {
        testsupport::HeldSettingsWrites held(*settings);
        settings->setValue(QStringLiteral("added"), 2);
        SettingsWrite write = SettingsWriter::of(*settings).written();
        testsupport::Pending<bool> waiting(awaited(write));
        // The writer is held before it writes: the coroutine cannot go on.
        QTRY_VERIFY(held.arrived() >= 1);
        QCoreApplication::processEvents();
        QVERIFY(!waiting.isDone());
        QVERIFY(!writtenSettings(path).contains(QStringLiteral("added")));

        held.letGo();
        QVERIFY(waiting.waitUntilDone());
        QCOMPARE(waiting.result(), !refusing);
        QCOMPARE(writtenSettings(path).contains(QStringLiteral("added")), !refusing);
        std::lock_guard lock(settingsWrites().mutex);
        // Refused, it is tried again as the object's own update comes through.
        QVERIFY(settingsWrites().elsewhere >= 1);
        if (!refusing) {
            QCOMPARE(settingsWrites().elsewhere, 1);
            QCOMPARE(settingsWrites().onMain, 0);
        }
    }
    // A change refused stays in the object for a later write.
    testsupport::refuseSettingsWrites(false);
    testsupport::Pending<bool> again(awaited(SettingsWriter::of(*settings).written()));
    QVERIFY(again.waitUntilDone());
    QVERIFY(again.result());
    QCOMPARE(writtenSettings(path), (QJsonObject{{"added", 2}}));
}

void TestSettingsWriter::aWaitStoppedEndsAtOnce()
{
    const QString path = freshPath();
    auto settings = std::make_unique<QSettings>(path, recordedSettingsFormat());
    testsupport::HeldSettingsWrites held(*settings);
    settings->setValue(QStringLiteral("added"), 2);
    SettingsWrite write = SettingsWriter::of(*settings).written();
    testsupport::Pending<bool> waiting(awaited(write));
    QTRY_VERIFY(held.arrived() >= 1);
    QVERIFY(!waiting.isDone());

    // Ended inside the call, not knowing the write done.
    write.stopWaiting();
    QVERIFY(waiting.isDone());
    QCOMPARE(waiting.result(), false);
    // The write goes on; once it is done the ended wait is not resumed again.
    held.letGo();
    testsupport::Pending<bool> afterIt(awaited(SettingsWriter::of(*settings).written()));
    QVERIFY(afterIt.waitUntilDone());
    QCOMPARE(afterIt.result(), true);
    QCOMPARE(writtenSettings(path), (QJsonObject{{"added", 2}}));
    QCOMPARE(waiting.result(), false);
}

QTEST_GUILESS_MAIN(TestSettingsWriter)
#include "tst_settingswriter.moc"
