/*
 * Exercises DraftStore against real files in a temporary folder: which identity belongs to a key,
 * how copies are saved, read and removed, and how names become paths. A test saves through one
 * store and then asks a second one, which has no copies in memory, so that its answer has to come
 * from disk. The stores from makeStore() share one settings object, while restartedSettings()
 * opens another on the same file. Further checks read or change the files directly, to see what a
 * store really wrote or to put something in its way.
 */
#include "drafting/draftstore.h"
#include "filesizelimit.h"
#include "heldwriter.h"
#include "jsonsettings.h"

#include <QDirIterator>
#include <QScopeGuard>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace copies {
using wire::operator==;

// An editor's copy: every key required, as the editors' own records are.
struct TextCopy {
    QString text;
    qint64 revision = 0;
    // The order here is the order of the keys in the file: the tests compare whole files with text
    // first and revision second, so swapping the two lines would fail them.
    static constexpr auto wireFields()
    {
        return std::tuple{wire::required("text", &TextCopy::text),
                          wire::required("revision", &TextCopy::revision)};
    }
};

// Its number can be NaN, which JSON cannot express, so this type gives the tests a copy whose
// encoding fails on demand.
struct Ratio {
    double value = 0;
    static constexpr auto wireFields() { return std::tuple{wire::required("value", &Ratio::value)}; }
};
} // namespace copies

using copies::TextCopy;

namespace {
// The revision defaults to 1, which is why the JSON texts written by hand in the tests carry
// "revision":1 when they are to equal copy("...").
TextCopy copy(const QString& text, qint64 revision = 1)
{
    return TextCopy{text, revision};
}

// Reads the disk without going through a store, so nothing held in memory can colour the answer. A
// file that cannot be opened gives empty bytes, just as an empty file does; where the difference
// matters a test has to check for existence too.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Makes the parent folders first, since opening a file for writing does not create them. An
// existing file is cut to nothing before the new bytes go in, in place, so it keeps its inode.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Every file below `dir`, relative to it, sorted.
QStringList filesUnder(const QString& dir)
{
    QStringList files;
    // Hidden and System widen the listing to dot files and to special files such as pipes, so
    // strays of those kinds show up as well. Folders are walked but not listed, so an empty folder
    // leaves no trace in the result. Links to folders are not entered, as FollowSymlinks is not
    // given.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(dir).relativeFilePath(it.next());
    files.sort();
    return files;
}

// Accepts only the bare form of 36 characters in upper case. The length rules out the form with
// braces, which has 38, and the last check rejects text that does not parse as well as the
// all-zero UUID.
bool isCanonicalUuid(const QString& text)
{
    return text.size() == 36 && text == text.toUpper() && !QUuid::fromString(text).isNull();
}

} // namespace

// The fixture gives each test function, and each data row, its own folder and settings file. Tests
// may therefore reuse names such as ID-1 and key-abc without meeting one another's copies.
class TestDraftStore : public QObject {
    Q_OBJECT

private:
    // Owns the folder on disk; destroying it deletes the whole tree, so it has to outlive the
    // settings object and the stores that work inside it.
    std::unique_ptr<QTemporaryDir> m_sandbox;
    std::unique_ptr<QSettings> m_settings;

    // Only a path: init() does not create this folder, so the first save or writeFile() below it
    // has to.
    QString root() const { return m_sandbox->filePath(QStringLiteral("drafts")); }
    QString settingsPath() const { return m_sandbox->filePath(QStringLiteral("defaults.json")); }
    // Gives a store without copies in memory but with the same settings object. That is enough to
    // play a restart for copies; for identities restartedSettings() goes further.
    std::unique_ptr<DraftStore> makeStore() { return std::make_unique<DraftStore>(*m_settings, root()); }
    // A second process: fresh settings object on the same file, fresh store.
    std::unique_ptr<QSettings> restartedSettings()
    {
        // QSettings may hold changes back for a while, so they are pushed to the file before
        // another object opens it.
        m_settings->sync();
        return std::make_unique<QSettings>(settingsPath(), JsonSettings::format());
    }

private slots:
    void init();
    void cleanup();

    void identityTable_data();
    void identityTable();
    void identityIsRememberedUnderADigestOfTheKey();
    void theSameAccountAgainWritesNoSettings();
    void identityIsSharedByTwoInstancesAndSurvivesARestart();
    void emptyScopeSharesTheCreationFolder();
    void copiesAreCompactJsonAndReadBackAfterARestart();
    void newestCopyIsAnsweredFromMemory();
    void backgroundCopiesReadBackAtOnceAndLandInOrder();
    void aLongBackgroundCopyIsEncodedOffTheCallersThread();
    void aBackgroundCopyThatCannotBeEncodedKeepsTheOneBefore();
    void theSameCopySavedAgainLeavesTheFileInPlace();
    void failedDiskWriteStillReadsBackInTheRun_data();
    void failedDiskWriteStillReadsBackInTheRun();
    void encodingFailureKeepsTheEarlierCopy();
    void badCopiesReadAsNoneAndStayOnDisk_data();
    void badCopiesReadAsNoneAndStayOnDisk();
    void removeDeletesTheCopy();
    void removeIdentityDeletesOnlyThatIdentitysCopies();
    void removeIdentityWithoutARememberedIdentityDoesNothing();
    void separateCopiesPerVersionAndSection();
    void hostileComponentsStayInsideTheRoot_data();
    void hostileComponentsStayInsideTheRoot();
    void hostileIdentityCannotRemoveOutsideItsFolder_data();
    void hostileIdentityCannotRemoveOutsideItsFolder();
    void distinctComponentsNeverShareAFile();
    void longSectionTitleSurvivesARestart();
    void onlyARegularFileOfSensibleSizeIsACopy_data();
    void onlyARegularFileOfSensibleSizeIsACopy();
    void linksBelowTheRootAreNeverFollowed();
    void loneSurrogatesKeepNamesApart();
    void loneSurrogatesAreMeasuredAsWritten();
};

// QtTest calls this before each test function and again for each data row, so a row never starts
// with files left by the row before.
void TestDraftStore::init()
{
    m_sandbox = std::make_unique<QTemporaryDir>();
    QVERIFY(m_sandbox->isValid());
    m_settings = std::make_unique<QSettings>(settingsPath(), JsonSettings::format());
}

// The settings go first: a QSettings object writes its pending changes when it is destroyed, and
// its folder must still be there at that moment.
void TestDraftStore::cleanup()
{
    m_settings.reset();
    m_sandbox.reset();
}

void TestDraftStore::identityTable_data()
{
    QTest::addColumn<QStringList>("earlier");    // account ids given earlier for the key, "-" for none
    QTest::addColumn<QString>("account");        // "-" for none
    QTest::addColumn<QString>("expected");       // "uuid": a new canonical UUID; "first": what the first call gave

    QTest::newRow("account id given") << QStringList{} << "acct-1" << "acct-1";
    QTest::newRow("account id trimmed") << QStringList{} << "  acct-1\n" << "acct-1";
    QTest::newRow("no account id") << QStringList{} << "-" << "uuid";
    QTest::newRow("blank account id") << QStringList{} << " \n\t" << "uuid";
    QTest::newRow("again without account id") << QStringList{"-"} << "-" << "first";
    QTest::newRow("blank after none") << QStringList{"-"} << "  " << "first";
    QTest::newRow("none after account id") << QStringList{"acct-1"} << "-" << "acct-1";
    // An identity made up for a signed-out key gives way as soon as an account id is known; the
    // opposite case, no account after a known one, keeps the id.
    QTest::newRow("account id replaces uuid") << QStringList{"-"} << "acct-2" << "acct-2";
    QTest::newRow("new account id replaces old") << QStringList{"acct-1"} << "acct-2" << "acct-2";
    // Guards against falling back to the first account: after acct-1 and acct-2 the remembered
    // answer must be the later one.
    QTest::newRow("none after replaced account") << QStringList{"acct-1", "acct-2"} << "-" << "acct-2";
}

// Replays the earlier calls on one key, makes the call under test, then repeats the question
// without an account to see that the answer was remembered and not just returned.
void TestDraftStore::identityTable()
{
    QFETCH(QStringList, earlier);
    QFETCH(QString, account);
    QFETCH(QString, expected);
    // Tells "no account given" from "a blank account given": "-" becomes nullopt, while "  " is
    // passed on as text and must be treated as blank by the store.
    const auto accountOf = [](const QString& a) {
        return a == QLatin1String("-") ? std::nullopt : std::optional<QString>(a);
    };
    const QString key = QStringLiteral("key-abc");

    auto store = makeStore();
    // Keeps the answer of the first earlier call. In the row "again without account id" the store
    // makes up a UUID on that call, so the expected value cannot stand in the table and is
    // compared through this variable.
    QString first;
    for (const QString& a : earlier) {
        const QString got = store->identity(key, accountOf(a));
        if (first.isEmpty())
            first = got;
    }
    const QString got = store->identity(key, accountOf(account));
    if (expected == QLatin1String("uuid"))
        QVERIFY2(isCanonicalUuid(got), qPrintable(got));
    else if (expected == QLatin1String("first"))
        QCOMPARE(got, first);
    else
        QCOMPARE(got, expected);

    // The same answer from this instance again, from a second instance on the
    // same settings, and after a restart.
    QCOMPARE(store->identity(key), got);
    // The temporary store has not seen the key before, so it can only answer from the settings it
    // shares with the first one.
    QCOMPARE(makeStore()->identity(key), got);
    auto settings = restartedSettings();
    QCOMPARE(DraftStore(*settings, root()).identity(key), got);
    // Another key has its own identity.
    QVERIFY(store->identity(QStringLiteral("other-key")) != got);
}

// Detects a write by deleting the settings file: if the file is back after a call, the call wrote.
// This works because the QSettings object still holds the value in memory, so the stores can
// answer without the file.
void TestDraftStore::theSameAccountAgainWritesNoSettings()
{
    auto store = makeStore();
    const QString key = QStringLiteral("key-abc");
    QCOMPARE(store->identity(key, QStringLiteral("acct-1")), QStringLiteral("acct-1"));
    QVERIFY(QFile::exists(settingsPath()));
    // The account the host names on every later check is the one kept: the
    // settings file is not written again (gone, it stays gone).
    QVERIFY(QFile::remove(settingsPath()));
    QCOMPARE(store->identity(key, QStringLiteral("acct-1")), QStringLiteral("acct-1"));
    // A new store makes the same check, so skipping the write must rest on comparing with the
    // settings and not on something only the first store remembers.
    QCOMPARE(makeStore()->identity(key, QStringLiteral("acct-1")), QStringLiteral("acct-1"));
    QVERIFY(!QFile::exists(settingsPath()));
    // Another account is written at once.
    QCOMPARE(store->identity(key, QStringLiteral("acct-2")), QStringLiteral("acct-2"));
    // No sync() comes before this check, so the store itself has to bring the new account to disk
    // during the call.
    QVERIFY(QFile::exists(settingsPath()));
    auto settings = restartedSettings();
    QCOMPARE(DraftStore(*settings, root()).identity(key), QStringLiteral("acct-2"));
}

// The settings key is a fixed prefix followed by a hex digest of the access key, so the access key
// itself does not end up in the settings file. An empty key gets the bare prefix with no digest
// behind it, and that entry serves the signed-out state.
void TestDraftStore::identityIsRememberedUnderADigestOfTheKey()
{
    const QString accessKey = QStringLiteral("secret-bearer-key-0123456789");
    auto store = makeStore();
    const QString id = store->identity(accessKey);
    const QString signedOut = store->identity(QString(), QStringLiteral("acct-9"));
    // Without this the file might not yet hold the new entries, and the search for the raw key at
    // the end would pass without having looked at them.
    m_settings->sync();

    QCOMPARE(DraftStore::identitySettingKey(QString()), QStringLiteral("draft.identity."));
    // Pins the exact setting name. Changing the prefix or the digest would leave identities from
    // earlier runs unfound, and with them the folders that hold their drafts.
    QCOMPARE(DraftStore::identitySettingKey(QStringLiteral("abc")),
             QStringLiteral("draft.identity.ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    QCOMPARE(m_settings->value(DraftStore::identitySettingKey(accessKey)).toString(), id);
    QCOMPARE(m_settings->value(QStringLiteral("draft.identity.")).toString(), signedOut);
    QVERIFY(!fileBytes(settingsPath()).contains(accessKey.toUtf8()));
}

void TestDraftStore::identityIsSharedByTwoInstancesAndSurvivesARestart()
{
    auto a = makeStore();
    auto b = makeStore();
    const QString id = a->identity(QStringLiteral("k"));
    // Store b was created before a chose the identity, so it must look into the shared settings
    // when asked and not rely on what it saw at construction.
    QCOMPARE(b->identity(QStringLiteral("k")), id);
    QVERIFY(a->save(id, QStringLiteral("story-1"), DraftEditor::notes, copy("kept")));
    QCOMPARE(b->read<TextCopy>(id, QStringLiteral("story-1"), DraftEditor::notes), copy("kept"));
}

// An empty scope is stored as the folder "creation", so saving under the empty scope and reading
// under "creation" reach the same copy. A scope really called "creation" therefore shares that
// folder.
void TestDraftStore::emptyScopeSharesTheCreationFolder()
{
    auto store = makeStore();
    QVERIFY(store->save(QStringLiteral("ID-1"), QString(), DraftEditor::creation, copy("draft")));
    QVERIFY(QFile::exists(root() + QStringLiteral("/ID-1/creation/creation.json")));
    QVERIFY(store->save(QStringLiteral("ID-1"), QString(), DraftEditor::composer, copy("c")));
    QVERIFY(QFile::exists(root() + QStringLiteral("/ID-1/creation/composer.json")));
    // Read by the store that saved it, so the newest copy in memory must also be found under
    // either spelling of the scope, not just the file.
    QCOMPARE(store->read<TextCopy>(QStringLiteral("ID-1"), QStringLiteral("creation"), DraftEditor::composer), copy("c"));
}

// Checks the bytes as well as the round trip. The text contains quotes, so the expected file shows
// the JSON escaping, and it has no spaces or newline between the parts.
void TestDraftStore::copiesAreCompactJsonAndReadBackAfterARestart()
{
    {
        auto store = makeStore();
        QVERIFY(store->save(QStringLiteral("ID-1"), QStringLiteral("story-7"), DraftEditor::composer,
                            copy("Hello \"you\"", 42)));
    }
    const QString path = root() + QStringLiteral("/ID-1/story-7/composer.json");
    // Exact bytes, not parsed values: whether an unchanged copy needs writing again can be told by
    // comparing bytes only while the encoding stays stable.
    QCOMPARE(fileBytes(path), QByteArray(R"({"text":"Hello \"you\"","revision":42})"));
    auto restarted = makeStore();
    QCOMPARE(restarted->copyPath(QStringLiteral("ID-1"), QStringLiteral("story-7"), DraftEditor::composer), path);
    QCOMPARE(restarted->read<TextCopy>(QStringLiteral("ID-1"), QStringLiteral("story-7"), DraftEditor::composer),
             copy("Hello \"you\"", 42));
}

// The store that saved a copy trusts its own memory over the disk, while a store that has only
// read looks at the file. So v1 stays the answer in the first store although the file now says
// "outside".
void TestDraftStore::newestCopyIsAnsweredFromMemory()
{
    auto store = makeStore();
    QVERIFY(store->save(QStringLiteral("ID-1"), QStringLiteral("s"), DraftEditor::notes, copy("v1")));
    // Someone else changes the file: this run keeps answering its own newest copy...
    writeFile(store->copyPath(QStringLiteral("ID-1"), QStringLiteral("s"), DraftEditor::notes),
              R"({"text":"outside","revision":1})");
    QCOMPARE(store->read<TextCopy>(QStringLiteral("ID-1"), QStringLiteral("s"), DraftEditor::notes), copy("v1"));
    // ...and a copy of an earlier run is read from disk every time.
    auto other = makeStore();
    QCOMPARE(other->read<TextCopy>(QStringLiteral("ID-1"), QStringLiteral("s"), DraftEditor::notes), copy("outside"));
}

// Background saves must be invisible to the caller in everything but time: a read sees them at
// once, later saves and removals win over queued ones, and the end of a store does not lose them.
void TestDraftStore::backgroundCopiesReadBackAtOnceAndLandInOrder()
{
    const QString id = QStringLiteral("ID-1");
    const QString story = QStringLiteral("s");
    auto store = makeStore();
    const QString path = store->copyPath(id, story, DraftEditor::readingAnchor);
    // Created before the background save and never saving itself, so it has no copy in memory and
    // must go to the file.
    auto other = makeStore();

    store->saveInBackground(id, story, DraftEditor::readingAnchor, copy("first"));
    // The write may still be waiting here. The answer must be the copy just handed over, not the
    // missing file.
    QCOMPARE(store->read<TextCopy>(id, story, DraftEditor::readingAnchor), copy("first"));
    // Another store reading the disk finds it written.
    QCOMPARE(other->read<TextCopy>(id, story, DraftEditor::readingAnchor), copy("first"));

    // A copy written in place afterwards is never written over by an earlier one.
    store->saveInBackground(id, story, DraftEditor::readingAnchor, copy("second"));
    store->saveInBackground(id, story, DraftEditor::readingAnchor, copy("third"));
    // At this point "second" and "third" may still be queued. The save in place has to overtake
    // them and also keep them from landing later, or the file would go back to older text.
    QVERIFY(store->save(id, story, DraftEditor::readingAnchor, copy("fourth")));
    QCOMPARE(fileBytes(path), QByteArray(R"({"text":"fourth","revision":1})"));

    // Nor does one come back after its copy is removed, or its identity's folder.
    store->saveInBackground(id, story, DraftEditor::readingAnchor, copy("fifth"));
    // A queued write that ran after the deletion would bring the file back, so removal has to deal
    // with the pending copy as well as with the file.
    store->remove(id, story, DraftEditor::readingAnchor);
    QVERIFY(!QFile::exists(path));
    const QString mine = store->identity(QStringLiteral("key-mine"));
    store->saveInBackground(mine, story, DraftEditor::readingAnchor, copy("sixth"));
    // The same danger for a whole folder: a late write of "sixth" would have to create the
    // identity's folder again, which the next check would notice.
    store->removeIdentity(QStringLiteral("key-mine"));
    QVERIFY(!QFile::exists(root() + u'/' + mine));

    // A store that goes (the app quitting) leaves its last copy on disk.
    store->saveInBackground(id, story, DraftEditor::readingAnchor, copy("last"));
    // Destroying the store has to finish the waiting write before it returns, because the file is
    // read directly two lines later with no waiting.
    store.reset();
    other.reset();
    QCOMPARE(fileBytes(path), QByteArray(R"({"text":"last","revision":1})"));
    // Asked again once both stores are gone, since finishing their queued work on the way out must
    // not revive the removed folder.
    QVERIFY(!QFile::exists(root() + u'/' + mine));
}

// Uses a copy whose encoding stops at a gate. The gate counts encodings on the test's thread and
// on others separately, so the test can prove that saveInBackground() returned without encoding
// and that the writer did the work exactly once.
void TestDraftStore::aLongBackgroundCopyIsEncodedOffTheCallersThread()
{
    const QString id = QStringLiteral("ID-1");
    const QString story = QStringLiteral("s");
    auto store = makeStore();
    const QString path = store->copyPath(id, story, DraftEditor::composer);
    auto gate = std::make_shared<testsupport::EncodingGate>();
    // Opens the gate even if a check fails and leaves the function early. Locals are destroyed in
    // reverse order, so this runs before the store goes and no writer is still held when that
    // happens. The guard keeps its own shared pointer to the gate.
    const auto letGo = qScopeGuard([gate] { gate->letGo(); });
    QString text;
    // Adds numbered words until the text has at least 1024 * 1024 = 1048576 characters.
    for (int i = 0; text.size() < 1024 * 1024; ++i)
        text += QStringLiteral("word%1 ").arg(i);

    store->saveInBackground(id, story, DraftEditor::composer, testsupport::GatedCopy{gate, text});
    QCOMPARE(gate->onTestThread(), 0);
    // The writer encodes it, and writes nothing while it is held there.
    QTRY_COMPARE(gate->elsewhere(), 1);
    QVERIFY(!QFile::exists(path));
    gate->letGo();
    // The gate is open by now, so neither read can get stuck, whether it is answered from memory
    // or waits for the writer.
    QCOMPARE(store->read<testsupport::GatedCopy>(id, story, DraftEditor::composer)->text, text);
    QCOMPARE(makeStore()->read<testsupport::GatedCopy>(id, story, DraftEditor::composer)->text, text);
    // Still one after two reads and a second store: neither reading nor bringing the copy to disk
    // encoded it again.
    QCOMPARE(gate->elsewhere(), 1);
    QCOMPARE(gate->onTestThread(), 0);
}

// A failed encoding comes to light only after saveInBackground() has returned, so the store must
// be able to go back to the copy before it. Two cases are covered: that copy was itself only
// queued, and it had already been saved in place.
void TestDraftStore::aBackgroundCopyThatCannotBeEncodedKeepsTheOneBefore()
{
    const QString id = QStringLiteral("ID-1");
    const QString story = QStringLiteral("s");
    const QString ratio = QStringLiteral("ratio");
    auto store = makeStore();
    store->saveInBackground(id, story, ratio, copies::Ratio{0.25});
    // Follows the first copy immediately, so 0.25 may not be on disk yet. If the newer copy simply
    // took its place in the queue, both would be lost.
    store->saveInBackground(id, story, ratio, copies::Ratio{std::nan("")});
    QCOMPARE(store->read<copies::Ratio>(id, story, ratio), copies::Ratio{0.25});
    // The copy before it reaches the disk, even when it was not written yet.
    QCOMPARE(makeStore()->read<copies::Ratio>(id, story, ratio), copies::Ratio{0.25});
    QVERIFY(store->save(id, story, ratio, copies::Ratio{0.5}));
    store->saveInBackground(id, story, ratio, copies::Ratio{std::nan("")});
    QCOMPARE(store->read<copies::Ratio>(id, story, ratio), copies::Ratio{0.5});
    QCOMPARE(makeStore()->read<copies::Ratio>(id, story, ratio), copies::Ratio{0.5});
}

// Tells a skipped write from a repeated one by the inode number, since the contents would be equal
// in both cases. Replacing a file by a new one normally changes its inode, so an unchanged number
// means the file was left alone.
void TestDraftStore::theSameCopySavedAgainLeavesTheFileInPlace()
{
    const QString id = QStringLiteral("ID-1");
    const QString story = QStringLiteral("s");
    const QString path = makeStore()->copyPath(id, story, DraftEditor::composer);
    // Gives 0 when the file cannot be examined; the check for 0 below keeps two failed lookups
    // from passing as the same file.
    const auto inode = [&] {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    QVERIFY(makeStore()->save(id, story, DraftEditor::composer, copy("kept")));
    const ino_t first = inode();
    QVERIFY(first != 0);
    // Another run (a story opened again) saves the copy it has just read: the
    // file is not written again, so not replaced.
    auto store = makeStore();
    QCOMPARE(store->read<TextCopy>(id, story, DraftEditor::composer), copy("kept"));
    QVERIFY(store->save(id, story, DraftEditor::composer, copy("kept")));
    QCOMPARE(inode(), first);
    // Bytes of the same length written by someone else are no such copy: it is written.
    writeFile(path, R"({"text":"kapt","revision":1})");
    QVERIFY(store->save(id, story, DraftEditor::composer, copy("kept")));
    QCOMPARE(fileBytes(path), QByteArray(R"({"text":"kept","revision":1})"));
    // A new text is written as ever.
    QVERIFY(store->save(id, story, DraftEditor::composer, copy("newer")));
    QCOMPARE(makeStore()->read<TextCopy>(id, story, DraftEditor::composer), copy("newer"));
}

void TestDraftStore::failedDiskWriteStillReadsBackInTheRun_data()
{
    QTest::addColumn<bool>("folderBlocked");  // else the file write itself fails
    QTest::newRow("folder cannot be made") << true;
    QTest::newRow("file cannot be written") << false;
}

// A failed write must be reported through the result of save(), yet the text must not be lost
// while the program runs. The same store still answers with the new copy, and a second store shows
// what the disk holds.
void TestDraftStore::failedDiskWriteStillReadsBackInTheRun()
{
    QFETCH(bool, folderBlocked);
    const QString id = QStringLiteral("ID-1");
    const QString story = QStringLiteral("story-1");
    auto store = makeStore();

    if (folderBlocked) {
        // A plain file where the scope folder should go.
        writeFile(root() + QStringLiteral("/ID-1/story-1"), "not a folder");
        QVERIFY(!store->save(id, story, DraftEditor::composer, copy("newest")));
    } else {
        QVERIFY(store->save(id, story, DraftEditor::composer, copy("old")));
        // Stands only until the end of this block, so the reads below run without it. The new
        // copy's JSON is far longer than 8 bytes, so its write cannot finish.
        testsupport::FileSizeLimit limit(8);
        QVERIFY(!store->save(id, story, DraftEditor::composer, copy("newest, longer than the limit")));
    }
    const auto expectedNow = folderBlocked ? copy("newest") : copy("newest, longer than the limit");
    QCOMPARE(store->read<TextCopy>(id, story, DraftEditor::composer), expectedNow);

    // After a restart the older file, or none, is found; the old file is whole.
    const auto afterRestart = makeStore()->read<TextCopy>(id, story, DraftEditor::composer);
    if (folderBlocked)
        QCOMPARE(afterRestart, std::nullopt);
    else
        QCOMPARE(afterRestart, copy("old"));
}

// The in-place counterpart of the background case: save() can report the failure itself, and
// neither the memory nor the file may change because of it.
void TestDraftStore::encodingFailureKeepsTheEarlierCopy()
{
    auto store = makeStore();
    const QString id = QStringLiteral("ID-1");
    QVERIFY(store->save(id, QStringLiteral("s"), QStringLiteral("ratio"), copies::Ratio{0.5}));
    QVERIFY(!store->save(id, QStringLiteral("s"), QStringLiteral("ratio"), copies::Ratio{std::nan("")}));
    QCOMPARE(store->read<copies::Ratio>(id, QStringLiteral("s"), QStringLiteral("ratio")), copies::Ratio{0.5});
    QCOMPARE(makeStore()->read<copies::Ratio>(id, QStringLiteral("s"), QStringLiteral("ratio")), copies::Ratio{0.5});
}

// Apart from the last row, the contents fail in different ways: broken syntax, no content, a key
// missing or null, a value of the wrong type, and valid JSON that is not an object.
void TestDraftStore::badCopiesReadAsNoneAndStayOnDisk_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("reads");

    QTest::newRow("not json") << QByteArray("{\"text\":") << false;
    QTest::newRow("empty file") << QByteArray() << false;
    QTest::newRow("missing required key") << QByteArray(R"({"text":"t"})") << false;
    QTest::newRow("null required key") << QByteArray(R"({"text":"t","revision":null})") << false;
    QTest::newRow("wrong type") << QByteArray(R"({"text":5,"revision":1})") << false;
    QTest::newRow("an array") << QByteArray("[]") << false;
    // Extra keys do no harm, so a file that carries more fields than this type knows still reads.
    QTest::newRow("unknown key ignored") << QByteArray(R"({"extra":[1],"text":"t","revision":1})") << true;
}

// A copy that cannot be understood counts as absent, but reading must not delete or repair it, so
// whatever the file holds remains available.
void TestDraftStore::badCopiesReadAsNoneAndStayOnDisk()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, reads);
    auto store = makeStore();
    const QString path = store->copyPath(QStringLiteral("ID-1"), QStringLiteral("s"), DraftEditor::notes);
    writeFile(path, content);

    const auto got = store->read<TextCopy>(QStringLiteral("ID-1"), QStringLiteral("s"), DraftEditor::notes);
    if (reads)
        QCOMPARE(got, copy("t"));
    else
        QCOMPARE(got, std::nullopt);
    QCOMPARE(fileBytes(path), content);
    // Needed for the row with the empty file: fileBytes() gives empty bytes for a missing file
    // too, so the comparison above could not notice a deletion there.
    QVERIFY(QFile::exists(path));
}

// Removal has to clear both the file and the copy in memory; if only the file went, the read by
// the same store would still return "x".
void TestDraftStore::removeDeletesTheCopy()
{
    auto store = makeStore();
    const QString path = store->copyPath(QStringLiteral("ID-1"), QStringLiteral("s"), DraftEditor::notes);
    QVERIFY(store->save(QStringLiteral("ID-1"), QStringLiteral("s"), DraftEditor::notes, copy("x")));
    store->remove(QStringLiteral("ID-1"), QStringLiteral("s"), DraftEditor::notes);
    QVERIFY(!QFile::exists(path));
    QCOMPARE(store->read<TextCopy>(QStringLiteral("ID-1"), QStringLiteral("s"), DraftEditor::notes), std::nullopt);
    // Removing what is not there is no error.
    store->remove(QStringLiteral("ID-1"), QStringLiteral("s"), DraftEditor::notes);
    store->remove(QStringLiteral("nobody"), QStringLiteral("none"), DraftEditor::composer);
}

// Removal starts from the key, not the identity: the store looks up which identity the key has and
// deletes that folder. It must reach copies this store never handled and leave other identities
// alone, in memory and on disk.
void TestDraftStore::removeIdentityDeletesOnlyThatIdentitysCopies()
{
    auto store = makeStore();
    const QString mine = store->identity(QStringLiteral("key-mine"));
    const QString theirs = store->identity(QStringLiteral("key-theirs"), QStringLiteral("acct-theirs"));
    // A copy of an earlier run (disk only) and one of this run (memory and disk).
    writeFile(store->copyPath(mine, QStringLiteral("s1"), DraftEditor::notes), R"({"text":"disk","revision":1})");
    QVERIFY(store->save(mine, QString(), DraftEditor::creation, copy("draft")));
    QVERIFY(store->save(theirs, QStringLiteral("s1"), DraftEditor::notes, copy("theirs")));

    store->removeIdentity(QStringLiteral("key-mine"));

    QCOMPARE(store->read<TextCopy>(mine, QStringLiteral("s1"), DraftEditor::notes), std::nullopt);
    QCOMPARE(store->read<TextCopy>(mine, QString(), DraftEditor::creation), std::nullopt);
    QVERIFY(!QFile::exists(root() + u'/' + mine));
    QCOMPARE(store->read<TextCopy>(theirs, QStringLiteral("s1"), DraftEditor::notes), copy("theirs"));
    QCOMPARE(makeStore()->read<TextCopy>(theirs, QStringLiteral("s1"), DraftEditor::notes), copy("theirs"));
    // The identity stays remembered, now with an empty folder.
    QCOMPARE(store->identity(QStringLiteral("key-mine")), mine);
    auto settings = restartedSettings();
    DraftStore restarted(*settings, root());
    QCOMPARE(restarted.identity(QStringLiteral("key-mine")), mine);

    // A restarted store finds the identity in the settings alone.
    QVERIFY(store->save(mine, QStringLiteral("s2"), DraftEditor::notes, copy("again")));
    restarted.removeIdentity(QStringLiteral("key-mine"));
    QVERIFY(!QFile::exists(root() + u'/' + mine));
}

// An unknown key must not lead to an identity being made up or to some fallback folder being
// deleted. The one file saved beforehand is the whole tree before and after.
void TestDraftStore::removeIdentityWithoutARememberedIdentityDoesNothing()
{
    auto store = makeStore();
    QVERIFY(store->save(QStringLiteral("ID-1"), QStringLiteral("s"), DraftEditor::notes, copy("x")));
    store->removeIdentity(QStringLiteral("never-seen"));
    QCOMPARE(filesUnder(root()), QStringList{QStringLiteral("ID-1/s/notes.json")});
}

void TestDraftStore::separateCopiesPerVersionAndSection()
{
    auto store = makeStore();
    const QString id = QStringLiteral("ID-1");
    QVERIFY(store->save(id, QStringLiteral("version-a"), DraftEditor::passage, copy("a")));
    QVERIFY(store->save(id, QStringLiteral("version-b"), DraftEditor::passage, copy("b")));
    QVERIFY(store->save(id, QStringLiteral("s"), DraftEditor::memoryWhole, copy("whole")));
    QVERIFY(store->save(id, QStringLiteral("s"), DraftEditor::memorySection(QStringLiteral("Cast")), copy("cast")));
    // Shows the layout: identity, scope, then the editor key as the file name. The colons in the
    // editor keys stay as they are, and the list is in sorted order because filesUnder() sorts.
    QCOMPARE(filesUnder(root()), (QStringList{"ID-1/s/memory:section:Cast.json", "ID-1/s/memory:whole.json",
                                              "ID-1/version-a/passage.json", "ID-1/version-b/passage.json"}));
    auto restarted = makeStore();
    QCOMPARE(restarted->read<TextCopy>(id, QStringLiteral("version-a"), DraftEditor::passage), copy("a"));
    QCOMPARE(restarted->read<TextCopy>(id, QStringLiteral("version-b"), DraftEditor::passage), copy("b"));
    QCOMPARE(restarted->read<TextCopy>(id, QStringLiteral("s"), DraftEditor::memoryWhole), copy("whole"));
    QCOMPARE(restarted->read<TextCopy>(id, QStringLiteral("s"), DraftEditor::memorySection(QStringLiteral("Cast"))),
             copy("cast"));
}

// Components that would be harmful if pasted into a path as they are. For example ".." as identity
// would lead from the root up into the sandbox, and an empty one would make a folder level vanish.
void TestDraftStore::hostileComponentsStayInsideTheRoot_data()
{
    QTest::addColumn<QString>("component");
    QTest::newRow("dot dot") << QStringLiteral("..");
    QTest::newRow("dot") << QStringLiteral(".");
    QTest::newRow("empty") << QString();
    QTest::newRow("slash inside") << QStringLiteral("a/b");
    QTest::newRow("climbing") << QStringLiteral("../../escaped");
    // Joining this with QDir::filePath() would drop the root altogether, because that function
    // returns absolute names unchanged.
    QTest::newRow("absolute") << QStringLiteral("/tmp/escaped");
    QTest::newRow("backslash") << QStringLiteral("..\\..\\escaped");
    // The length 3 is given because the text has a NUL in the middle; without it the string would
    // end after "a".
    QTest::newRow("nul") << QString::fromUtf16(u"a\0b", 3);
    QTest::newRow("only slashes") << QStringLiteral("//");
}

// Puts the component in each position of the path and takes the copy through a full round: save,
// read from disk, remove, read again. At the end the root must hold no files and the sandbox only
// the sentinel.
void TestDraftStore::hostileComponentsStayInsideTheRoot()
{
    QFETCH(QString, component);
    const QString sentinel = m_sandbox->filePath(QStringLiteral("sentinel.txt"));
    writeFile(sentinel, "keep");
    auto store = makeStore();

    // As identity, as scope and as editor key (the section title of a memory copy).
    struct Use {
        QString identity, scope, editor;
    };
    // The component alone as editor key and the same component inside a memory section are
    // separate cases, because in the second a prefix stands before it: "memory:section:.." is no
    // longer a bare "..".
    const QList<Use> uses{{component, QStringLiteral("s"), DraftEditor::notes},
                          {QStringLiteral("ID-1"), component, DraftEditor::composer},
                          {QStringLiteral("ID-1"), QStringLiteral("s"), component},
                          {QStringLiteral("ID-1"), QStringLiteral("s"), DraftEditor::memorySection(component)},
                          {component, component, component}};
    for (const Use& use : uses) {
        const QString path = store->copyPath(use.identity, use.scope, use.editor);
        QVERIFY2(path.startsWith(root() + u'/'), qPrintable(path));
        // cleanPath() resolves "." and ".." and merges double slashes. An unchanged path therefore
        // has none of them, which the prefix check alone would miss: root/../x also starts with
        // the root.
        QCOMPARE(QDir::cleanPath(path), path);
        QVERIFY(store->save(use.identity, use.scope, use.editor, copy(component)));
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QCOMPARE(makeStore()->read<TextCopy>(use.identity, use.scope, use.editor), copy(component));
        store->remove(use.identity, use.scope, use.editor);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(makeStore()->read<TextCopy>(use.identity, use.scope, use.editor), std::nullopt);
    }
    QCOMPARE(filesUnder(root()), QStringList{});
    // Nothing appeared or went outside the root.
    QCOMPARE(filesUnder(m_sandbox->path()), QStringList{QStringLiteral("sentinel.txt")});
    QCOMPARE(fileBytes(sentinel), QByteArray("keep"));
}

void TestDraftStore::hostileIdentityCannotRemoveOutsideItsFolder_data()
{
    hostileComponentsStayInsideTheRoot_data();
}

// Deleting a folder tree is where a bad identity would do most harm: taken literally, "." would
// delete the root with the neighbour in it, and ".." the sandbox with the sentinel. Both must
// survive while the identity's own copy goes.
void TestDraftStore::hostileIdentityCannotRemoveOutsideItsFolder()
{
    QFETCH(QString, component);
    writeFile(m_sandbox->filePath(QStringLiteral("sentinel.txt")), "keep");
    auto store = makeStore();
    // An account id of the host becomes the identity; blank ones are not taken.
    QString hostile = store->identity(QStringLiteral("k"), component);
    const QString neighbour = QStringLiteral("ID-other");
    QVERIFY(store->save(neighbour, QStringLiteral("s"), DraftEditor::notes, copy("neighbour")));
    QVERIFY(store->save(hostile, QStringLiteral("s"), DraftEditor::notes, copy("mine")));

    store->removeIdentity(QStringLiteral("k"));

    QCOMPARE(store->read<TextCopy>(hostile, QStringLiteral("s"), DraftEditor::notes), std::nullopt);
    QCOMPARE(makeStore()->read<TextCopy>(neighbour, QStringLiteral("s"), DraftEditor::notes), copy("neighbour"));
    // The settings file is in this list because identity() wrote the remembered entry. The hostile
    // identity's folder has left no file behind.
    QCOMPARE(filesUnder(m_sandbox->path()),
             (QStringList{"defaults.json", "drafts/ID-other/s/notes.json", "sentinel.txt"}));
}

// Pairs each awkward name with the text its escaped form could have. If "/" became "%2F" while a
// typed "%" stayed as it is, "a/b" and "a%2Fb" would land in the same file and the later save
// would destroy the earlier one.
void TestDraftStore::distinctComponentsNeverShareAFile()
{
    const QStringList names{QStringLiteral("a/b"), QStringLiteral("a%2Fb"), QStringLiteral("a%2fb"),
                            QStringLiteral("a\\b"), QStringLiteral("a%5Cb"), QStringLiteral("."),
                            QStringLiteral("%2E"), QStringLiteral(".."), QStringLiteral("%2E%2E"),
                            QString(), QStringLiteral("%"), QStringLiteral("%25")};
    {
        auto store = makeStore();
        for (const QString& name : names)
            QVERIFY(store->save(QStringLiteral("ID-1"), QStringLiteral("s"), name, copy(name)));
    }
    auto restarted = makeStore();
    QSet<QString> paths;
    for (const QString& name : names) {
        paths.insert(restarted->copyPath(QStringLiteral("ID-1"), QStringLiteral("s"), name));
        QCOMPARE(restarted->read<TextCopy>(QStringLiteral("ID-1"), QStringLiteral("s"), name), copy(name));
    }
    // The set drops duplicates, so its size reaches the twelve names only if no two of them have
    // the same path.
    QCOMPARE(paths.size(), names.size());
}

// 400 times "é" is 800 bytes in UTF-8, beyond the 255 bytes that common Linux file systems allow
// for a name, so the name has to be shortened.
void TestDraftStore::longSectionTitleSurvivesARestart()
{
    const QString title = QString(400, u'é') + QStringLiteral("/end");
    // Differs from the first title only in one letter after 400 equal characters. Cutting the name
    // alone would give both the same file, so what was cut off has to count in the shortened name.
    const QString other = QString(400, u'é') + QStringLiteral("/End");
    {
        auto store = makeStore();
        QVERIFY(store->save(QStringLiteral("ID-1"), QStringLiteral("s"), DraftEditor::memorySection(title), copy("one")));
        QVERIFY(store->save(QStringLiteral("ID-1"), QStringLiteral("s"), DraftEditor::memorySection(other), copy("two")));
    }
    auto restarted = makeStore();
    QCOMPARE(restarted->read<TextCopy>(QStringLiteral("ID-1"), QStringLiteral("s"), DraftEditor::memorySection(title)),
             copy("one"));
    QCOMPARE(restarted->read<TextCopy>(QStringLiteral("ID-1"), QStringLiteral("s"), DraftEditor::memorySection(other)),
             copy("two"));
}

void TestDraftStore::onlyARegularFileOfSensibleSizeIsACopy_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("reads");
    QTest::newRow("a named pipe") << "pipe" << false;
    QTest::newRow("a link to a device") << "device link" << false;
    QTest::newRow("a sparse file of 1 GiB") << "huge" << false;
    QTest::newRow("one byte over the largest size") << "over" << false;
    QTest::newRow("exactly the largest size") << "limit" << true;
    QTest::newRow("a folder") << "folder" << false;
}

// Puts something unusual where the copy should be and reads it with a fresh store that has a small
// limit. Only a regular file within the limit may be read; the other cases must come back as no
// copy, and promptly.
void TestDraftStore::onlyARegularFileOfSensibleSizeIsACopy()
{
    QFETCH(QString, what);
    QFETCH(bool, reads);
    // A small largest size keeps the files at the edge cheap to write and read.
    constexpr qint64 limit = 4096;
    const auto makeLimitedStore = [&] { return std::make_unique<DraftStore>(*m_settings, root(), limit); };
    auto store = makeLimitedStore();
    const QString id = QStringLiteral("ID-1");
    const QString path = store->copyPath(id, QStringLiteral("s"), DraftEditor::notes);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));

    // A valid copy padded with spaces to `size` bytes.
    const auto writePadded = [&](qint64 size) {
        // The JSON is 25 bytes, so 4071 spaces make it 4096 and 4072 make it 4097. Spaces after
        // the object are valid JSON, which leaves the size as the only difference between the two
        // rows.
        QByteArray bytes = R"({"text":"t","revision":1})";
        bytes.append(QByteArray(size - bytes.size(), ' '));
        writeFile(path, bytes);
    };
    if (what == QLatin1String("pipe")) {
        // Opening a pipe for reading normally waits until someone opens it for writing, and here
        // nobody does.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (what == QLatin1String("device link")) {
        // The device supplies zero bytes without end, so a reader waiting for the end of the file
        // would never finish.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (what == QLatin1String("huge")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"text":"t","revision":1})");
        // Grows the file to 1073741824 bytes without writing them; the hole costs hardly any disk
        // space, but reading it in full would cost that much memory.
        QVERIFY(f.resize(qint64(1) << 30));
    } else if (what == QLatin1String("over")) {
        writePadded(limit + 1);
    } else if (what == QLatin1String("limit")) {
        writePadded(limit);
    } else {
        QVERIFY(QDir().mkpath(path));
    }

    // Read right here: a read that blocked on the pipe or kept reading the
    // device would hang the test until its time limit fails it.
    QCOMPARE(makeLimitedStore()->read<TextCopy>(id, QStringLiteral("s"), DraftEditor::notes),
             reads ? std::optional(copy("t")) : std::nullopt);
    // The full size is the default.
    if (what == QLatin1String("over"))
        QCOMPARE(makeStore()->read<TextCopy>(id, QStringLiteral("s"), DraftEditor::notes), std::optional(copy("t")));

    // Nothing is lost: a copy saved now takes the place of what was there.
    // (Not over the device link: this test must never write near a device.)
    if (what != QLatin1String("folder") && what != QLatin1String("device link")) {
        // For the pipe the save has to put a regular file in its place. Writing into the pipe
        // would store nothing that the second store could read back.
        QVERIFY(store->save(id, QStringLiteral("s"), DraftEditor::notes, copy("saved")));
        QCOMPARE(makeStore()->read<TextCopy>(id, QStringLiteral("s"), DraftEditor::notes), copy("saved"));
    }
}

// A link below the root could lead reads, writes and deletions to files that are not drafts. The
// test tries it at both ends of the path, with the copy itself as the link and with the identity
// folder as the link.
void TestDraftStore::linksBelowTheRootAreNeverFollowed()
{
    const QString outside = m_sandbox->filePath(QStringLiteral("outside"));
    // A perfectly valid copy, so a read that followed the link would return "outside" and fail the
    // check; getting none cannot be put down to bad contents.
    const QByteArray sentinel = R"({"text":"outside","revision":1})";
    // Laid out like the inside of an identity folder, so that scope "s" and the notes editor would
    // find this file through the linked folder.
    writeFile(outside + QStringLiteral("/s/notes.json"), sentinel);
    writeFile(outside + QStringLiteral("/elsewhere.json"), sentinel);
    auto store = makeStore();

    // A copy that is a link to a file outside the root.
    const QString copyLink = store->copyPath(QStringLiteral("ID-1"), QStringLiteral("s"), DraftEditor::notes);
    QVERIFY(QDir().mkpath(QFileInfo(copyLink).path()));
    QVERIFY(QFile::link(outside + QStringLiteral("/elsewhere.json"), copyLink));
    QCOMPARE(makeStore()->read<TextCopy>(QStringLiteral("ID-1"), QStringLiteral("s"), DraftEditor::notes), std::nullopt);
    // Saving replaces the link, never the file it leads to.
    QVERIFY(store->save(QStringLiteral("ID-1"), QStringLiteral("s"), DraftEditor::notes, copy("mine")));
    QVERIFY(!QFileInfo(copyLink).isSymLink());
    QCOMPARE(makeStore()->read<TextCopy>(QStringLiteral("ID-1"), QStringLiteral("s"), DraftEditor::notes), copy("mine"));
    QCOMPARE(fileBytes(outside + QStringLiteral("/elsewhere.json")), sentinel);

    // An identity folder that is a link to a folder outside the root.
    const QString mine = store->identity(QStringLiteral("key"), QStringLiteral("ID-2"));
    QVERIFY(QFile::link(outside, root() + QStringLiteral("/ID-2")));
    QCOMPARE(makeStore()->read<TextCopy>(mine, QStringLiteral("s"), DraftEditor::notes), std::nullopt);
    // Going through the link would create a folder "t" outside the root, so the save must report
    // failure. As with other failed writes, the store still answers with the copy from memory.
    QVERIFY(!store->save(mine, QStringLiteral("t"), DraftEditor::notes, copy("mine")));
    QCOMPARE(store->read<TextCopy>(mine, QStringLiteral("t"), DraftEditor::notes), copy("mine"));
    // Aimed at the very file that exists behind the link: if the removal went through the linked
    // folder, s/notes.json outside would be gone.
    store->remove(mine, QStringLiteral("s"), DraftEditor::notes);
    store->removeIdentity(QStringLiteral("key"));
    // Removing the identity takes away the link itself, while the folder it pointed to keeps its
    // files, as the next checks show.
    QVERIFY(!QFileInfo(root() + QStringLiteral("/ID-2")).isSymLink());
    QCOMPARE(filesUnder(outside), (QStringList{QStringLiteral("elsewhere.json"), QStringLiteral("s/notes.json")}));
    QCOMPARE(fileBytes(outside + QStringLiteral("/s/notes.json")), sentinel);
}

void TestDraftStore::loneSurrogatesKeepNamesApart()
{
    // Two lone surrogates, the replacement character a file system would
    // show for either, a low surrogate first and a whole pair.
    const QStringList names{QString::fromUtf16(u"a\xD800", 2), QString::fromUtf16(u"a\xD801", 2),
                            QString::fromUtf16(u"a\xFFFD", 2), QString::fromUtf16(u"\xDC00", 1) + QStringLiteral("a"),
                            QString::fromUtf16(u"a\xD83D\xDE00", 3), QStringLiteral("a%D800")};
    // Each name's copy says which name it is (a lone surrogate itself has
    // no UTF-8 form to write).
    const auto copyOf = [&](qsizetype i) { return copy(QStringLiteral("copy %1").arg(i)); };
    {
        // Each name is used twice over, once as scope and editor key and once as identity, because
        // the names must stay apart on every level of the path.
        auto store = makeStore();
        for (qsizetype i = 0; i < names.size(); ++i) {
            QVERIFY(store->save(QStringLiteral("ID-1"), names.at(i), names.at(i), copyOf(i)));
            QVERIFY(store->save(names.at(i), QStringLiteral("s"), DraftEditor::notes, copyOf(i)));
        }
        // A lone surrogate is written as "%" and its four hex digits. That is why the list also
        // has the plain text "a%D800": its own "%" must be written differently to keep it off this
        // file.
        QCOMPARE(store->copyPath(QStringLiteral("ID-1"), QStringLiteral("s"), names.at(0)),
                 root() + QStringLiteral("/ID-1/s/a%D800.json"));
    }
    auto restarted = makeStore();
    QSet<QString> paths;
    for (qsizetype i = 0; i < names.size(); ++i) {
        paths.insert(restarted->copyPath(QStringLiteral("ID-1"), names.at(i), names.at(i)));
        QCOMPARE(restarted->read<TextCopy>(QStringLiteral("ID-1"), names.at(i), names.at(i)), copyOf(i));
        QCOMPARE(restarted->read<TextCopy>(names.at(i), QStringLiteral("s"), DraftEditor::notes), copyOf(i));
    }
    QCOMPARE(paths.size(), names.size());
    // Six names saved in two ways make twelve files; fewer would mean that one copy had
    // overwritten another.
    QCOMPARE(filesUnder(root()).size(), 2 * names.size());
}

// The limit on a name's length has to be applied to its escaped form in bytes. A lone surrogate is
// one character in memory but becomes five bytes on disk, so counting earlier would let names
// through that are too long.
void TestDraftStore::loneSurrogatesAreMeasuredAsWritten()
{
    const QString lone = QString::fromUtf16(u"\xD800", 1);
    const QString ascii159(159, u'a');
    // Near the limit: 159 bytes and one surrogate, which is five on disk.
    const QString nearLimit = ascii159 + lone;
    // Past it on disk while counting 100 as characters.
    QString many;
    // The values run from 0xD800 to 0xD863, high surrogates throughout, so no two of them join
    // into a pair. At five bytes each the name would take 500 bytes.
    for (int i = 0; i < 100; ++i)
        many += QChar(char16_t(0xD800 + i));
    // Long names that differ only in a lone surrogate after the kept prefix.
    const QString longA = QString(200, u'b') + lone + QStringLiteral("end");
    // Same length and same ending as the name above, so after shortening only the value of the one
    // surrogate can keep the two files apart.
    const QString longB = QString(200, u'b') + QString::fromUtf16(u"\xDBFF", 1) + QStringLiteral("end");
    const QStringList names{ascii159, nearLimit, many, longA, longB};
    const auto copyOf = [&](qsizetype i) { return copy(QStringLiteral("copy %1").arg(i)); };
    {
        auto store = makeStore();
        for (qsizetype i = 0; i < names.size(); ++i)
            QVERIFY2(store->save(QStringLiteral("ID-1"), QStringLiteral("s"), names.at(i), copyOf(i)),
                     qPrintable(QString::number(i)));
    }
    auto restarted = makeStore();
    for (qsizetype i = 0; i < names.size(); ++i)
        QCOMPARE(restarted->read<TextCopy>(QStringLiteral("ID-1"), QStringLiteral("s"), names.at(i)), copyOf(i));
    const QStringList files = filesUnder(root());
    // Five names, five files: the two long ones have not collapsed into one.
    QCOMPARE(files.size(), names.size());
    for (const QString& file : files) {
        // Takes off only the final ".json", so the bound of 160 bytes applies to the component
        // without its suffix.
        const QString component = QFileInfo(file).completeBaseName();
        QVERIFY2(QFile::encodeName(component).size() <= 160, qPrintable(component));
    }
    // The escaped name is measured as written: 164 bytes is shortened.
    QCOMPARE(DraftStore::escapedComponent(ascii159), ascii159);
    // 159 bytes plus 5 is 164, over the 160 allowed, so the name takes the shortened form, which
    // carries "%~". No hex digit follows the percent sign there, so it does not look like an
    // escaped character.
    QVERIFY(DraftStore::escapedComponent(nearLimit).contains(QStringLiteral("%~")));
}

// Runs with a plain QCoreApplication, so no display is needed. The .moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDraftStore)
#include "tst_draftstore.moc"
