/*
 * Checks the file side of a story archive: the name suggested from a title, and the reading and
 * writing of the archive bytes. The name rows show a sequence: the title is split at separators,
 * pieces are trimmed, empty ones dropped and the rest joined with dashes, and the result is cut to
 * a limit in characters and in bytes before the suffix is added. The disk tests work in temporary
 * folders, and after a write they also list the folder to see that nothing extra stays behind.
 */
#include "filesizelimit.h"
#include "storytransferdocument.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
QString repeated(const QString& unit, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += unit;
    return text;
}
} // namespace

class TestStoryTransferDocument : public QObject {
    Q_OBJECT
private slots:
    void defaultFilename_data();
    void defaultFilename();
    void everyListedSeparatorSplits_data();
    void everyListedSeparatorSplits();
    void readsARegularFileWhole();
    void readingAFolderOrNothingIsACorruptFile();
    void writesOneRegularFileWithTheArchive();
    void aFailedWriteLeavesTheOldFileWhole();
};

void TestStoryTransferDocument::defaultFilename_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");

    const QString ext = QStringLiteral(".quillmere.zip");
    const QString letters100 = repeated(QStringLiteral("a"), 100);
    const QString skinTone = QStringLiteral("\U0001F44B\U0001F3FD");  // waving hand, medium skin tone
    const QString accented = QStringLiteral("e\u0301");                // e + combining acute

    QTest::newRow("empty") << QString() << "Untitled" + ext;
    QTest::newRow("spaces only") << QStringLiteral("    ") << "Untitled" + ext;
    // The title holds nothing but separators, so no piece is left and the name falls back to
    // Untitled.
    QTest::newRow("separators only") << QStringLiteral("/\\:?%*|\"<>") << "Untitled" + ext;
    QTest::newRow("separators and spaces") << QStringLiteral(" / ? \n ") << "Untitled" + ext;
    QTest::newRow("plain") << QStringLiteral("The Salt Road") << "The Salt Road" + ext;
    // The pieces "Salt " and " Road" are trimmed before joining, so the spaces around the slash
    // vanish.
    QTest::newRow("slash with spaces") << QStringLiteral("Salt / Road") << "Salt-Road" + ext;
    // The empty piece between the slashes is dropped, so a run of separators gives one dash.
    QTest::newRow("two slashes") << QStringLiteral("Salt//Road") << "Salt-Road" + ext;
    QTest::newRow("trailing question mark") << QStringLiteral("Who Goes There?") << "Who Goes There" + ext;
    QTest::newRow("two lines") << QStringLiteral("First line\nSecond line") << "First line-Second line" + ext;
    QTest::newRow("crlf") << QStringLiteral("One\r\nTwo") << "One-Two" + ext;
    QTest::newRow("line separator") << QStringLiteral("One\u2028Two\u2029Three") << "One-Two-Three" + ext;
    QTest::newRow("next line") << QStringLiteral("One\u0085Two") << "One-Two" + ext;
    QTest::newRow("tab is a control") << QStringLiteral("One\tTwo") << "One-Two" + ext;
    QTest::newRow("nul is a control") << QStringLiteral("One") + QChar(0) + QStringLiteral("Two") << "One-Two" + ext;
    // Trimming touches the ends of a piece alone; double spaces and dots inside it are kept.
    QTest::newRow("inner spaces and dots stay") << QStringLiteral("Mr. Fox  and the  Hen") << "Mr. Fox  and the  Hen" + ext;
    QTest::newRow("leading dot stays") << QStringLiteral(".hidden tale") << ".hidden tale" + ext;
    QTest::newRow("dot dot") << QStringLiteral("..") << ".." + ext;
    QTest::newRow("outer spaces trimmed") << QStringLiteral("   Tale   ") << "Tale" + ext;
    QTest::newRow("no-break spaces trimmed") << QStringLiteral("\u00A0Tale\u3000") << "Tale" + ext;
    // Splits into "100", " ", "true" and an empty end; two pieces survive and no dash trails.
    QTest::newRow("percent and stars") << QStringLiteral("100% *true*") << "100-true" + ext;
    QTest::newRow("angle brackets and bar") << QStringLiteral("a<b>c|d") << "a-b-c-d" + ext;
    QTest::newRow("quote and colon") << QStringLiteral("Act \"One\": Start") << "Act-One-Start" + ext;
    QTest::newRow("zero-width joiner splits emoji")
        << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467")
        << QStringLiteral("\U0001F468-\U0001F469-\U0001F467") + ext;
    QTest::newRow("soft hyphen splits a word") << QStringLiteral("pains\u00ADtaking") << "pains-taking" + ext;
    QTest::newRow("byte order mark") << QStringLiteral("\uFEFFTale") << "Tale" + ext;
    // The limit is 96 characters, so four of the hundred letters are cut.
    QTest::newRow("100 letters") << letters100 << repeated(QStringLiteral("a"), 96) + ext;
    QTest::newRow("96 letters stay") << repeated(QStringLiteral("b"), 96) << repeated(QStringLiteral("b"), 96) + ext;
    // After joining, the dash is character 96 and "tail" is cut away. The dash is not stripped
    // again, nor is the space in the next row.
    QTest::newRow("cut after joining lands on a dash")
        << repeated(QStringLiteral("c"), 95) + QStringLiteral("/tail") << repeated(QStringLiteral("c"), 95) + "-" + ext;
    QTest::newRow("cut lands on an inner space")
        << repeated(QStringLiteral("d"), 95) + QStringLiteral(" tail") << repeated(QStringLiteral("d"), 95) + " " + ext;
    // A cluster of several code points is one character at the cut.
    const QString a95 = repeated(QStringLiteral("a"), 95);
    // After 95 letters there is room for one more character. A waving hand with its skin tone is
    // two code points and four UTF-16 units, so counting either of those would cut inside it.
    QTest::newRow("skin-tone emoji count as one") << a95 + repeated(skinTone, 3) << a95 + skinTone + ext;
    QTest::newRow("combining accents count as one") << a95 + repeated(accented, 3) << a95 + accented + ext;
    QTest::newRow("astral letters count as one")
        << a95 + repeated(QStringLiteral("\U0001D400"), 3) << a95 + QStringLiteral("\U0001D400") + ext;
    QTest::newRow("flags count as one")
        << a95 + repeated(QStringLiteral("\U0001F1EB\U0001F1F7"), 3) << a95 + QStringLiteral("\U0001F1EB\U0001F1F7") + ext;
    // The whole name stays within the 255 bytes a file name may take, cut
    // between clusters.
    QTest::newRow("wide letters stop at 255 bytes")
        << repeated(QStringLiteral("\u8A9E"), 96) << repeated(QStringLiteral("\u8A9E"), 80) + ext;
    // The suffix takes 14 bytes, which leaves 241. One emoji with its skin tone is 8 bytes in
    // UTF-8, so 30 fit with 240; in the row above, 80 letters of 3 bytes also make 240.
    QTest::newRow("emoji stop at 255 bytes") << repeated(skinTone, 96) << repeated(skinTone, 30) + ext;
    // The accents make the third cluster about 10,000 bytes long. It is dropped whole and "ab" is
    // kept.
    QTest::newRow("one huge cluster is left out")
        << QStringLiteral("ab") + QStringLiteral("e") + repeated(QStringLiteral("\u0301"), 5000)
        << QStringLiteral("ab") + ext;
    // Nothing fits here, so the fallback name must also apply after the cut and not just to an
    // empty title.
    QTest::newRow("nothing but one huge cluster")
        << QStringLiteral("e") + repeated(QStringLiteral("\u0301"), 5000) << "Untitled" + ext;
}

void TestStoryTransferDocument::defaultFilename()
{
    QFETCH(QString, title);
    QFETCH(QString, expected);
    QCOMPARE(StoryTransferDocument::defaultFilename(title), expected);
}

void TestStoryTransferDocument::everyListedSeparatorSplits_data()
{
    QTest::addColumn<uint>("separator");
    // Punctuation comes first, then line breaks, then control and invisible format characters. The
    // last one lies beyond U+FFFF.
    const uint separators[] = {0x2F, 0x5C, 0x3A, 0x3F, 0x25, 0x2A, 0x7C, 0x22, 0x3C, 0x3E,
                               0x0A, 0x0B, 0x0C, 0x0D, 0x85, 0x2028, 0x2029,
                               0x01, 0x1F, 0x7F, 0x9F, 0x200B, 0x200E, 0x2060, 0xFEFF, 0xE0001};
    for (uint s : separators)
        QTest::addRow("U+%04X", s) << s;
}

void TestStoryTransferDocument::everyListedSeparatorSplits()
{
    QFETCH(uint, separator);
    // fromUcs4 yields one or two UTF-16 units; U+E0001 needs two, which a single QChar could not
    // hold.
    const QString title = QStringLiteral("left") + QStringView(QChar::fromUcs4(char32_t(separator))).toString()
                          + QStringLiteral("right");
    QCOMPARE(StoryTransferDocument::defaultFilename(title), QStringLiteral("left-right.quillmere.zip"));
}

void TestStoryTransferDocument::readsARegularFileWhole()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("story.quillmere.zip"));
    // The length is given because the data holds a zero byte, at which a plain C string would end.
    // The content is no valid archive, so reading must hand over the bytes without checking them.
    const QByteArray bytes("PK\x03\x04 not really a zip \x00\xff", 24);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QCOMPARE(StoryTransferDocument::fromFile(path).archive(), bytes);

    const QString empty = dir.filePath(QStringLiteral("empty.zip"));
    QFile emptyFile(empty);
    QVERIFY(emptyFile.open(QIODevice::WriteOnly));
    emptyFile.close();
    // A file of no bytes is a readable, empty archive and not a corrupt file.
    QCOMPARE(StoryTransferDocument::fromFile(empty).archive(), QByteArray());
}

// A folder and a missing path raise the same exception, so callers cannot tell them apart by its
// type.
void TestStoryTransferDocument::readingAFolderOrNothingIsACorruptFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY_THROWS_EXCEPTION(StoryTransferDocument::CorruptFile, StoryTransferDocument::fromFile(dir.path()));
    QVERIFY_THROWS_EXCEPTION(StoryTransferDocument::CorruptFile,
                             StoryTransferDocument::fromFile(dir.filePath(QStringLiteral("missing.zip"))));
}

void TestStoryTransferDocument::writesOneRegularFileWithTheArchive()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.quillmere.zip"));
    const QByteArray bytes("archive\x00bytes", 13);
    QVERIFY(StoryTransferDocument(bytes).writeTo(path));
    QFile check(path);
    QVERIFY(check.open(QIODevice::ReadOnly));
    QCOMPARE(check.readAll(), bytes);
    // Hidden entries are listed as well, so a leftover temporary file would show up.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("out.quillmere.zip")});

    QString error;
    // writeTo does not create missing folders: it returns false and fills the error text, an
    // argument that may be left out as above.
    QVERIFY(!StoryTransferDocument(bytes).writeTo(dir.filePath(QStringLiteral("no/such/folder/x.zip")), &error));
    QVERIFY(!error.isEmpty());
}

void TestStoryTransferDocument::aFailedWriteLeavesTheOldFileWhole()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.quillmere.zip"));
    const QByteArray old("old archive");
    QVERIFY(StoryTransferDocument(old).writeTo(path));

    // The disk refuses the new bytes part-way: the write fails and the old file stays whole.
    const QByteArray longer(4096, 'z');
    QString error;
    {
        // The limit object lives for the inner block alone, so it is gone before the file is
        // opened for checking. The 4096 new bytes are well past the limit of 64, which forces the
        // write to fail.
        testsupport::FileSizeLimit limit(64);
        QVERIFY(!StoryTransferDocument(longer).writeTo(path, &error));
    }
    QVERIFY(!error.isEmpty());
    QFile check(path);
    QVERIFY(check.open(QIODevice::ReadOnly));
    QCOMPARE(check.readAll(), old);
    // No partial new file may remain beside the old one either.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("out.quillmere.zip")});
}

QTEST_GUILESS_MAIN(TestStoryTransferDocument)
#include "tst_storytransferdocument.moc"
