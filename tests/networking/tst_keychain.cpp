/*
 * Tests how access keys are kept: the decoding of stored bytes, an in-memory store, and the
 * adapter that talks to the desktop's secret service. The memory cases need no outside service and
 * drive the order of answers by hand. Most adapter cases write real items under a test-only
 * service name and are skipped without a session bus. Two adapter cases instead start this same
 * binary again with a changed environment, where an extra variable sends the run down the child's
 * branch. Those two judge the child by its exit code, so a check that fails in the child also
 * fails the parent.
 */
#include "keychain.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

namespace {

// Items written here use a service of their own so they never touch a real one.
const QString testService = QStringLiteral("app.quillmere.Quillmere.tests");

// The adapter needs the secret service that scripts/test starts; anywhere else
// without a session bus the adapter cases are skipped, never faked.
bool secretServiceExpected()
{
    // An empty variable counts the same as an unset one. With QUILLMERE_BUILD set the adapter
    // cases run even without a bus address, so a missing service shows up as a failure and not as
    // a skip.
    return !qEnvironmentVariableIsEmpty("QUILLMERE_BUILD") ||
           !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

// Puts bytes in the keyring as they are, which lets a case store what set(), taking a QString,
// could not express. QVERIFY returns from this helper only: after a failed write the calling case
// is marked failed but still runs on.
void writeRawBytes(const QString& account, const QByteArray& bytes)
{
    QVERIFY(SystemKeychain(testService).setStoredBytes(account, bytes));
}

// Every file under the user's configuration and data folders that holds `needle`.
QStringList filesHolding(const QByteArray& needle)
{
    // Only identical paths are dropped here. The application folders usually lie inside the
    // generic ones, so a file can be visited and listed twice; callers that compare with an empty
    // list are not affected.
    QStringList roots;
    for (auto location : {QStandardPaths::GenericConfigLocation, QStandardPaths::GenericDataLocation,
                          QStandardPaths::AppDataLocation, QStandardPaths::AppConfigLocation,
                          QStandardPaths::GenericCacheLocation}) {
        const QString root = QStandardPaths::writableLocation(location);
        if (!root.isEmpty() && !roots.contains(root))
            roots.append(root);
    }
    QStringList hits;
    for (const QString& root : roots) {
        // Hidden entries are asked for because settings and key files often sit under dot names.
        // Links are left out, so the search stays within the listed folders.
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            // A file of exactly 8 MiB (8388608 bytes) is still read; larger ones and those that
            // cannot be opened are passed over, so an empty result says nothing about them.
            if (file.size() > 8 * 1024 * 1024 || !file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray content = file.readAll();
            // The second test finds the needle where it was Base64-encoded on its own, a common
            // form for binary values in text files.
            if (content.contains(needle) || content.contains(needle.toBase64()))
                hits.append(path);
        }
    }
    return hits;
}

} // namespace

// The test runner calls the private slots in the order declared, and a slot ending in _data
// supplies the rows for the slot of the same name without it. Two slot names are also passed as
// command-line arguments to child processes, so renaming either means changing its string as well.
class TestKeychain : public QObject {
    Q_OBJECT
private slots:
    void accountNameIsTheAccountHostOrigin();
    void storedBytesDecoding_data();
    void storedBytesDecoding();

    void memoryRoundTrip();
    void memoryEmptyValueRemoves();
    void memoryWithoutBackendRefuses();
    void memoryHeldAnswersWaitForTheTest();
    void memoryAnswersNobodyOnceTheAskerIsGone();

    void systemRoundTripOnTheRealKeyring();
    void systemUnreadableBytesReadAsNone_data();
    void systemUnreadableBytesReadAsNone();
    void systemLeavesNothingInClear();
    void systemWithoutBackendRefusesAndWritesNothing();
    void systemAnswersFromTheEventLoop();
    void systemCarriesOutAWriteAskedAsItGoes_data();
    void systemCarriesOutAWriteAskedAsItGoes();
    void systemReadsWhileTheAskerIsBusy();
    void systemLetsAQuittingAppGoWhenTheServiceIsSilent();
};

void TestKeychain::accountNameIsTheAccountHostOrigin()
{
    const QString account = Keychain::accessKeyAccount();
    QVERIFY(account.startsWith(QStringLiteral("host.accessKey.https://")));
    QVERIFY(account.endsWith(QStringLiteral(":443")));
    // The prefix is 23 characters and the port suffix 4, so the account must have at least 28:
    // with exactly 27 the host between them would be empty.
    QVERIFY(account.size() > int(qstrlen("host.accessKey.https://:443")));
    QVERIFY(!Keychain::service().isEmpty());
    QVERIFY(Keychain::service().contains(QLatin1Char('.')));
}

// Each row gives raw bytes, whether they should decode, and the expected text. The text is left
// empty for unreadable rows, where it is not compared.
void TestKeychain::storedBytesDecoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("text");
    QTest::newRow("key") << QByteArray("abcDEF-_123") << true << QStringLiteral("abcDEF-_123");
    QTest::newRow("spaces kept") << QByteArray("  key \n") << true << QStringLiteral("  key \n");
    // Two bytes, c3 a9, become the single character U+00E9, so this row fails if bytes are taken
    // as Latin-1.
    QTest::newRow("non-ascii") << QByteArray("cl\xc3\xa9") << true << QStringLiteral("cl\u00e9");
    // No bytes means no value, not an empty string: callers see the same result as for a missing
    // item.
    QTest::newRow("empty") << QByteArray() << false << QString();
    QTest::newRow("invalid byte") << QByteArray("ab\xff") << false << QString();
    // e2 announces a three-byte sequence and only two bytes are there. The row checks that the
    // readable "ab" before it is not returned alone.
    QTest::newRow("truncated sequence") << QByteArray("ab\xe2\x82") << false << QString();
    // c0 af would spell '/' (2f) in two bytes; UTF-8 allows only the shortest form, so a strict
    // decoder refuses it.
    QTest::newRow("overlong") << QByteArray("\xc0\xaf") << false << QString();
}

void TestKeychain::storedBytesDecoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    QFETCH(QString, text);
    const auto value = Keychain::decodeStored(bytes);
    // This check must come first: on a mismatch it leaves the function, so the dereference below
    // never meets an empty optional.
    QCOMPARE(value.has_value(), readable);
    if (readable)
        QCOMPARE(*value, text);

    // The same bytes go through a store, so string() has to agree with decodeStored() on what is
    // readable.
    MemorySecretStore store;
    store.setStoredBytes(QStringLiteral("a"), bytes);
    QCOMPARE(store.string(QStringLiteral("a")).has_value(), readable);
}

void TestKeychain::memoryRoundTrip()
{
    MemorySecretStore store;
    const QString account = Keychain::accessKeyAccount();
    QVERIFY(!store.string(account));
    // The spaces around the word are part of the value; trimming on the way in or out would fail
    // the next comparison.
    QVERIFY(store.set(QStringLiteral(" first "), account));
    QCOMPARE(store.string(account), QStringLiteral(" first "));
    QVERIFY(store.set(QStringLiteral("second"), account));
    QCOMPARE(store.string(account), QStringLiteral("second"));
    // The second set() replaced the first value, so one account still means one item.
    QCOMPARE(store.itemCount(), 1);
    QVERIFY(store.remove(account));
    QVERIFY(!store.string(account));
    // Removing what is already gone counts as success, which lets callers remove without looking
    // first.
    QVERIFY(store.remove(account));
}

void TestKeychain::memoryEmptyValueRemoves()
{
    MemorySecretStore store;
    const QString account = Keychain::accessKeyAccount();
    // An empty value asks for removal, so on an empty store it succeeds and creates no item.
    QVERIFY(store.set(QString(), account));
    QCOMPARE(store.itemCount(), 0);
    QVERIFY(store.set(QStringLiteral("key"), account));
    QVERIFY(store.set(QString(), account));
    QCOMPARE(store.itemCount(), 0);
    QVERIFY(!store.string(account));
}

void TestKeychain::memoryWithoutBackendRefuses()
{
    MemorySecretStore store;
    const QString account = Keychain::accessKeyAccount();
    QVERIFY(store.set(QStringLiteral("kept"), account));
    // While unavailable the store refuses reads, writes and removals but keeps its items. The
    // value found again at the end shows that neither the refused set() nor the refused remove()
    // took effect.
    store.setAvailable(false);
    QVERIFY(!store.set(QStringLiteral("new"), account));
    QVERIFY(!store.string(account));
    QVERIFY(!store.remove(account));
    store.setAvailable(true);
    QCOMPARE(store.string(account), QStringLiteral("kept"));
}

void TestKeychain::memoryHeldAnswersWaitForTheTest()
{
    MemorySecretStore store;
    const QString account = Keychain::accessKeyAccount();
    QObject asker;
    QStringList heard;
    // From here write() and read() only queue their work, while string() and itemCount() still
    // look at the store directly, which is how the case can watch the state between answers.
    store.holdAnswers(true);
    store.write(QStringLiteral("first"), account, &asker, [&](bool kept, SecretStore::Reach) {
        heard << (kept ? QStringLiteral("first kept") : QStringLiteral("first refused"));
    });
    store.write(QString(), account, &asker, [&](bool kept, SecretStore::Reach) {
        heard << (kept ? QStringLiteral("removed") : QStringLiteral("not removed"));
    });
    store.read(account, &asker, [&](std::optional<QString> value, SecretStore::Reach reach) {
        // A failed QCOMPARE returns from the lambda only. The line below is then skipped, so the
        // missing entry also shows in the later comparison of heard.
        QCOMPARE(reach, SecretStore::Reach::answered);
        heard << QStringLiteral("read ") + value.value_or(QStringLiteral("nothing"));
    });
    // Nothing is carried out or answered until the test says so.
    QCOMPARE(store.heldAnswers(), 3);
    QCOMPARE(store.itemCount(), 0);
    QVERIFY(heard.isEmpty());

    // In the order the test picks: the newest, then the oldest, then the rest.
    QVERIFY(store.answerNewest());
    // Answering the newest ran the read before either write, so it found nothing. This one carries
    // out the first write, and the removal alone is left for answerAll().
    QVERIFY(store.answerOldest());
    QCOMPARE(store.string(account), QStringLiteral("first"));
    store.answerAll();
    QVERIFY(!store.answerOldest());
    QVERIFY(!store.answerNewest());
    // The calls were made as write, remove, read but heard as read, write, remove. Work is done at
    // the moment of its answer: had the read been carried out when asked, or after the first
    // write, the texts would differ.
    QCOMPARE(heard, QStringList({"read nothing", "first kept", "removed"}));
    QCOMPARE(store.itemCount(), 0);

    // Let go: calls answer at once again.
    store.holdAnswers(false);
    store.write(QStringLiteral("second"), account, &asker, [&](bool kept, SecretStore::Reach) {
        heard << (kept ? QStringLiteral("second kept") : QStringLiteral("second refused"));
    });
    QCOMPARE(heard.last(), QStringLiteral("second kept"));
    // Locked differs from unavailable in the reach that is reported. The refused write must leave
    // "second" in place, as the last check confirms after unlocking.
    store.setLocked(true);
    store.write(QStringLiteral("third"), account, &asker, [&](bool kept, SecretStore::Reach reach) {
        QVERIFY(!kept);
        QCOMPARE(reach, SecretStore::Reach::locked);
        heard << QStringLiteral("third refused");
    });
    QCOMPARE(heard.last(), QStringLiteral("third refused"));
    store.setLocked(false);
    QCOMPARE(store.string(account), QStringLiteral("second"));
}

void TestKeychain::memoryAnswersNobodyOnceTheAskerIsGone()
{
    MemorySecretStore store;
    const QString account = Keychain::accessKeyAccount();
    int answers = 0;
    store.holdAnswers(true);
    {
        // The asker is destroyed at the end of this block while both calls are still held, so
        // their callbacks must be dropped and not run against a dead object.
        QObject asker;
        store.write(QStringLiteral("kept"), account, &asker, [&](bool, SecretStore::Reach) { ++answers; });
        store.read(account, &asker, [&](std::optional<QString>, SecretStore::Reach) { ++answers; });
    }
    // A null asker with an empty callback is a valid write that nobody listens to. Because it was
    // asked last, finding "later" at the end shows that "kept" was not written after it.
    store.write(QStringLiteral("later"), account, nullptr, {});
    store.answerAll();
    // The writes were carried out all the same, in their order.
    QCOMPARE(answers, 0);
    QCOMPARE(store.string(account), QStringLiteral("later"));
}

void TestKeychain::systemAnswersFromTheEventLoop()
{
    if (!secretServiceExpected())
        QSKIP("no session bus with a secret service");
    SystemKeychain keychain(testService);
    const QString account = QStringLiteral("answered-later");
    QObject asker;
    // An empty optional means no answer yet, which a plain bool could not tell from a refusal.
    // QVERIFY(!kept) therefore tests for an answer, not for its value.
    std::optional<bool> kept;
    keychain.write(QStringLiteral("later-key"), account, &asker, [&](bool done, SecretStore::Reach reach) {
        QCOMPARE(reach, SecretStore::Reach::answered);
        kept = done;
    });
    // Not answered inside the call: the service is never waited for.
    QVERIFY(!kept);
    // QTRY_VERIFY runs the event loop while it waits, and that is what lets the answer be
    // delivered.
    QTRY_VERIFY(kept);
    QVERIFY(*kept);

    // The outer optional says whether an answer came, the inner one whether an item was found.
    // With a single level, "not answered" and "no such item" would look alike.
    std::optional<std::optional<QString>> read;
    keychain.read(account, &asker, [&](std::optional<QString> value, SecretStore::Reach) { read = value; });
    QVERIFY(!read);
    QTRY_VERIFY(read);
    QCOMPARE(*read, std::optional<QString>(QStringLiteral("later-key")));

    std::optional<bool> removed;
    keychain.write(QString(), account, &asker, [&](bool done, SecretStore::Reach) { removed = done; });
    QVERIFY(!removed);
    QTRY_VERIFY(removed);
    QVERIFY(*removed);

    // No item: the keyring is asked whether it is locked, and it is not.
    std::optional<SecretStore::Reach> reach;
    read.reset();
    keychain.read(account, &asker, [&](std::optional<QString> value, SecretStore::Reach took) {
        read = value;
        reach = took;
    });
    // Waiting on reach and not on read matters: the callback sets it last, so once it holds a
    // value both results are in.
    QTRY_VERIFY(reach);
    QCOMPARE(*read, std::optional<QString>());
    QCOMPARE(*reach, SecretStore::Reach::answered);
    QCOMPARE(keychain.lastReach(), SecretStore::Reach::answered);

    // An asker gone before the answer hears nothing; the write is carried out.
    int answers = 0;
    {
        QObject gone;
        keychain.write(QStringLiteral("kept-for-nobody"), account, &gone, [&](bool, SecretStore::Reach) { ++answers; });
    }
    // string() is asked again until the write shows up, with the event loop running in between, so
    // a callback wrongly kept for the dead asker would have its chance to raise the count.
    QTRY_COMPARE(keychain.string(account), std::optional<QString>(QStringLiteral("kept-for-nobody")));
    QCOMPARE(answers, 0);
    QVERIFY(keychain.remove(account));
}

void TestKeychain::systemCarriesOutAWriteAskedAsItGoes_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("value");
    // The removal row begins with an item and must end without one; the save row does the reverse.
    // An empty "before" clears the item, so leftovers of an earlier run do not matter.
    QTest::newRow("a sign-out's removal") << QStringLiteral("signed-in-key") << QString();
    QTest::newRow("a sign-in's save") << QString() << QStringLiteral("new-key");
}

void TestKeychain::systemCarriesOutAWriteAskedAsItGoes()
{
    if (!secretServiceExpected())
        QSKIP("no session bus with a secret service");
    QFETCH(QString, before);
    QFETCH(QString, value);
    const QString account = QStringLiteral("asked-as-the-app-quits");
    QVERIFY(SystemKeychain(testService).set(before, account));

    // As the app quits: the store asks for its last write and the keychain
    // goes with the services, after the event loop has stopped.
    {
        SystemKeychain keychain(testService);
        // The keychain is destroyed right after this call, and its destructor has to see the write
        // through. No event loop runs in between, so a write that depended on a later turn of the
        // loop would be lost.
        keychain.write(value, account, nullptr, {});
    }

    // Asked from another process, with this one's event loop not running, as
    // the next launch would find it.
    QProcess lookup;
    // The lookup finds the item by its server and user attributes, so these must match the ones
    // the adapter stores: the service name and the account.
    lookup.start(QStringLiteral("secret-tool"),
                 {QStringLiteral("lookup"), QStringLiteral("server"), testService, QStringLiteral("user"), account});
    // Blocks without running this process's event loop, and also returns false if secret-tool
    // could not be started, so a missing tool fails the case and is not read as "no item".
    QVERIFY(lookup.waitForFinished(30'000));
    const bool kept = lookup.exitCode() == 0 && !lookup.readAllStandardOutput().isEmpty();
    QCOMPARE(kept, !value.isEmpty());
    QVERIFY(SystemKeychain(testService).remove(account));
}

void TestKeychain::systemRoundTripOnTheRealKeyring()
{
    if (!secretServiceExpected())
        QSKIP("no session bus with a secret service");
    SystemKeychain keychain(testService);
    const QString account = Keychain::accessKeyAccount();
    // Clears what an interrupted run may have left, so that the absence checked next is certain.
    QVERIFY(keychain.remove(account));
    QVERIFY(!keychain.string(account));
    QVERIFY(keychain.remove(account)); // removing an absent item is fine

    QVERIFY(keychain.set(QStringLiteral("  spaced-key_0123456789  "), account));
    QCOMPARE(keychain.string(account), QStringLiteral("  spaced-key_0123456789  "));
    QVERIFY(keychain.set(QStringLiteral("replaced-key"), account));
    QCOMPARE(keychain.string(account), QStringLiteral("replaced-key"));

    // Another account under the same service is a separate item.
    QVERIFY(keychain.set(QStringLiteral("other"), QStringLiteral("elsewhere")));
    QCOMPARE(keychain.string(account), QStringLiteral("replaced-key"));
    QVERIFY(keychain.remove(QStringLiteral("elsewhere")));

    // Setting the empty key removes the item.
    QVERIFY(keychain.set(QString(), account));
    QVERIFY(!keychain.string(account));
    // The item is already gone here, so this checks that an empty value succeeds on an absent item
    // too.
    QVERIFY(keychain.set(QString(), account));
}

void TestKeychain::systemUnreadableBytesReadAsNone_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The item exists but holds no bytes. It must read as none, just as a missing item does.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not utf-8") << QByteArray("\xff\xfe\x01");
}

void TestKeychain::systemUnreadableBytesReadAsNone()
{
    if (!secretServiceExpected())
        QSKIP("no session bus with a secret service");
    QFETCH(QByteArray, bytes);
    const QString account = QStringLiteral("raw-bytes");
    writeRawBytes(account, bytes);
    SystemKeychain keychain(testService);
    QVERIFY(!keychain.string(account));
    QVERIFY(keychain.remove(account));
}

void TestKeychain::systemLeavesNothingInClear()
{
    if (!secretServiceExpected())
        QSKIP("no session bus with a secret service");
    // The time in milliseconds makes the key differ from run to run, so a file left by an earlier
    // run cannot match. It is plain ASCII, so its bytes are the same as a QByteArray and as UTF-8
    // text.
    const QByteArray key = "NeverInClear_" + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) +
                           "_abcdefghijklmnopqrstuvwxyz";
    SystemKeychain keychain(testService);
    const QString account = Keychain::accessKeyAccount();
    QVERIFY(keychain.set(QString::fromLatin1(key), account));
    // Shows that the key really was stored; otherwise the empty search result below could come
    // from a write that never happened.
    QCOMPARE(keychain.string(account), QString::fromLatin1(key));
    // Pushes pending settings to disk first, so that a key placed in them would be there for the
    // search to find.
    QSettings().sync();
    QCOMPARE(filesHolding(key), QStringList());
    QVERIFY(keychain.set(QString(), account));
    QCOMPARE(filesHolding(key), QStringList());
}

void TestKeychain::systemWithoutBackendRefusesAndWritesNothing()
{
    const QByteArray key = "NoBackendKey_abcdefghijklmnopqrstuvwxyz0123456789";
    // The parent sets this variable for the child, and the return at the end of the branch keeps
    // the child from starting a child of its own.
    if (qEnvironmentVariableIsSet("QUILLMERE_KEYCHAIN_NO_BACKEND")) {
        // The child: a session bus that does not exist, so no secret service.
        SystemKeychain keychain(testService);
        const QString account = Keychain::accessKeyAccount();
        QVERIFY(!keychain.set(QString::fromLatin1(key), account));
        QVERIFY(!keychain.string(account));
        QSettings().sync();
        return;
    }
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLMERE_KEYCHAIN_NO_BACKEND"), QStringLiteral("1"));
    // The path lies in a fresh temporary folder and nothing creates it, so connecting fails
    // whatever bus the parent has.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));
    // With the home and XDG folders moved into the temporary directory, the files the child writes
    // there can be searched without touching the user's own.
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    QProcess child;
    child.setProcessEnvironment(env);
    // A slot name as argument makes the test program run that slot alone.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("systemWithoutBackendRefusesAndWritesNothing")});
    QVERIFY(child.waitForFinished(60'000));
    // A QtTest program exits with the number of failed checks, so zero means the child's case
    // passed. Its output becomes the message if it did not.
    QVERIFY2(child.exitCode() == 0, child.readAllStandardOutput().constData());

    QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // Stricter than filesHolding(): there is no size limit here, and a file that cannot be
        // opened fails the case.
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QVERIFY2(!content.contains(key) && !content.contains(key.toBase64()),
                 qPrintable(file.fileName()));
    }
}

void TestKeychain::systemReadsWhileTheAskerIsBusy()
{
    if (!secretServiceExpected())
        QSKIP("no session bus with a secret service");
    const QString account = QStringLiteral("read-while-busy");
    QVERIFY(SystemKeychain(testService).set(QStringLiteral("kept-key"), account));

    // As at start-up, the saved key is asked for and the asker's thread goes
    // on with other work, without its event loop.
    SystemKeychain keychain(testService);
    QObject asker;
    std::optional<std::optional<QString>> read;
    keychain.read(account, &asker, [&](std::optional<QString> value, SecretStore::Reach) { read = value; });
    // A write asked after the read and waited for, still without the event
    // loop (a keychain waits for its own writes as it goes): the service
    // carries calls out in the order they were asked, so the read is done.
    {
        // The destructor at the end of this block waits for the barrier write. If the read had not
        // been sent to the service by then, its answer could not be ready for the single delivery
        // below.
        SystemKeychain later(testService);
        later.write(QStringLiteral("barrier"), QStringLiteral("read-while-busy-barrier"), nullptr, {});
    }
    // Its answer is waiting for the event loop's first turn.
    QVERIFY(!read);
    // Delivers events already queued and waits for nothing, so an answer that had yet to arrive
    // from the service would fail the next check.
    QCoreApplication::sendPostedEvents();
    QVERIFY(read);
    QCOMPARE(*read, std::optional<QString>(QStringLiteral("kept-key")));
    QVERIFY(keychain.remove(account));
    QVERIFY(keychain.remove(QStringLiteral("read-while-busy-barrier")));
}

// A quitting app whose keyring does not answer (a session bus that takes the
// connection and never speaks) waits a short, bounded while for the write it
// asked last, then ends.
void TestKeychain::systemLetsAQuittingAppGoWhenTheServiceIsSilent()
{
    if (qEnvironmentVariableIsSet("QUILLMERE_KEYCHAIN_SILENT")) {
        // Declared outside the block so it can be read after the keychain is destroyed. It is
        // started as the block's last statement, so it measures the destructor and not the write
        // call.
        QElapsedTimer waited;
        {
            SystemKeychain keychain(testService);
            keychain.write(QStringLiteral("key-on-its-way"), Keychain::accessKeyAccount(), nullptr, {});
            QCoreApplication::processEvents();
            waited.start();
        }
        // Allows one second over the adapter's own limit for scheduling and thread shutdown.
        QVERIFY2(waited.elapsed() < SystemKeychain::quitPatienceMs + 1000,
                 qPrintable(QStringLiteral("waited %1 ms").arg(waited.elapsed())));
        return;
    }
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // Takes every connection and never answers.
    const QString bus = home.filePath(QStringLiteral("silent-bus"));
    QLocalServer silent;
    QVERIFY(silent.listen(bus));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLMERE_KEYCHAIN_SILENT"), QStringLiteral("1"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + bus);
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    QProcess child;
    // Joins error output to standard output, so readAll() below reports both when the child fails.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("systemLetsAQuittingAppGoWhenTheServiceIsSilent")});
    QVERIFY(child.waitForStarted());
    // The child's own start-up and its keychain thread's end included.
    QVERIFY(QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 40'000));
    // The exit status is checked as well because the exit code has no meaning after a crash.
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, child.readAll().constData());
}

// Starts a QCoreApplication and so needs no display, yet gives the cases the event loop they wait
// on. The moc file is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TestKeychain)
#include "tst_keychain.moc"
