/*
 * Checks which story ideas SparkLibrary shows, saves, hides and restores, and which of these
 * outlive a restart. Every test works on a JSON settings file in a temporary directory that init()
 * makes anew, so nothing leaks from one test to the next. A test changes a library, then compares
 * its lists and signal counts. To look at a later run it calls restarted(), which builds a second
 * library over new settings on the same path. Those later objects belong to the fixture and must
 * go in the order cleanup() uses.
 */
#include "drafting/sparklibrary.h"
#include "jsonsettings.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {
QStringList premisesOf(const QList<Spark>& sparks)
{
    QStringList out;
    for (const Spark& s : sparks)
        out << s.premise;
    return out;
}
QStringList idsOf(const QList<Spark>& sparks)
{
    QStringList out;
    for (const Spark& s : sparks)
        out << s.id;
    return out;
}
} // namespace

class TestSparkLibrary : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QSettings> m_settings;
    std::vector<std::unique_ptr<QSettings>> m_later;  // settings of later runs
    // Held by pointer, so the address restarted() hands out stays valid when a later restart makes
    // the vector grow.
    std::vector<std::unique_ptr<SparkLibrary>> m_libraries;
    QString settingsPath() const { return m_dir->filePath(QStringLiteral("defaults.json")); }
    // A later run: fresh settings on the same file and a fresh library.
    SparkLibrary* restarted()
    {
        // Only the first settings object is synced. What a restarted library saved still reaches
        // the next one, because QSettings objects in one process that share a file see each
        // other's changes at once.
        m_settings->sync();
        m_later.push_back(std::make_unique<QSettings>(settingsPath(), JsonSettings::format()));
        m_libraries.push_back(std::make_unique<SparkLibrary>(*m_later.back()));
        return m_libraries.back().get();
    }

private slots:
    // QtTest runs this before each test function and before each data row, so the rows of offer()
    // don't see each other's settings either.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = std::make_unique<QSettings>(settingsPath(), JsonSettings::format());
    }
    void cleanup()
    {
        // Order matters: each library was given a reference to a settings object, so the libraries
        // go first. QSettings writes pending changes when destroyed, so the directory goes last.
        m_libraries.clear();
        m_later.clear();
        m_settings.reset();
        m_dir.reset();
    }

    void startsWithTheTenBuiltInIdeas()
    {
        SparkLibrary library(*m_settings);
        QCOMPARE(library.offered().size(), 10);
        QCOMPARE(library.offered().first().id, QStringLiteral("lighthouse"));
        QCOMPARE(library.offered().last().id, QStringLiteral("balanced-ledger"));
        // With nothing saved or hidden, the visible list is exactly the offered one.
        QCOMPARE(library.visible(), library.offered());
        QVERIFY(!library.isFullyHidden());
    }

    void offer_data()
    {
        QTest::addColumn<QStringList>("premises");
        QTest::addColumn<QString>("world");
        QTest::addColumn<QStringList>("ids");       // empty: the built-in ones stay
        QTest::addColumn<QStringList>("offered");

        QTest::newRow("empty list") << QStringList{} << "moor/fen" << QStringList{} << QStringList{};
        QTest::newRow("only blank") << QStringList{" ", "\n"} << "moor/fen" << QStringList{} << QStringList{};
        // Blanks are dropped before numbering: " One idea " is second in the input but gets index
        // 0, and its text is trimmed. An id reads "world.", the world key, a dot and the index.
        QTest::newRow("first blank") << QStringList{"  ", " One idea ", "Two"} << "moor/fen"
                                     << QStringList{"world.moor/fen.0", "world.moor/fen.1"}
                                     << QStringList{"One idea", "Two"};
        // The key must come through literally, although %1 and %2 are the markers QString::arg()
        // would fill in.
        QTest::newRow("world key with placeholders") << QStringList{"Idea"} << "%1/%2"
                                                     << QStringList{"world.%1/%2.0"} << QStringList{"Idea"};
    }
    void offer()
    {
        QFETCH(QStringList, premises);
        QFETCH(QString, world);
        QFETCH(QStringList, ids);
        QFETCH(QStringList, offered);
        SparkLibrary library(*m_settings);
        QSignalSpy changed(&library, &SparkLibrary::offeredChanged);
        library.offer(premises, world);
        // An offer without usable text is ignored: the built-in ideas stay and no signal is sent.
        if (ids.isEmpty()) {
            QCOMPARE(library.offered(), SparkLibrary::builtIn());
            QCOMPARE(changed.count(), 0);
        } else {
            QCOMPARE(idsOf(library.offered()), ids);
            QCOMPARE(premisesOf(library.offered()), offered);
            QCOMPARE(changed.count(), 1);
            // Repeating the same offer changes nothing, so the count stays at one.
            library.offer(premises, world);
            QCOMPARE(changed.count(), 1);
        }
    }

    void savingIdeas()
    {
        SparkLibrary library(*m_settings);
        QSignalSpy changed(&library, &SparkLibrary::personalChanged);
        QVERIFY(library.save(QStringLiteral("  A house of doors \n")));
        QCOMPARE(library.personal().size(), 1);
        const Spark saved = library.personal().first();
        QCOMPARE(saved.premise, QStringLiteral("A house of doors"));
        QVERIFY(saved.isPersonal);
        QVERIFY(saved.id.startsWith(QStringLiteral("personal-")));
        // The prefix "personal-" takes 9 characters, which leaves 36 for the unique part.
        QCOMPARE(saved.id.size(), 9 + 36);
        // Upper-casing the whole id and then restoring the prefix gives the same id only if the
        // unique part holds no lower-case letters.
        QCOMPARE(saved.id, saved.id.toUpper().replace(QStringLiteral("PERSONAL-"), QStringLiteral("personal-")));
        QCOMPARE(library.visible().first(), saved);

        // Text is trimmed before it is compared, so this equals the first saved idea. Refused
        // saves send no signal, which is why the count below is 2 after four attempts.
        QVERIFY(!library.save(QStringLiteral("A house of doors")));
        QVERIFY(!library.save(QStringLiteral("   ")));
        QVERIFY(library.save(QStringLiteral("a house of doors")));  // other letter case: a new idea
        // The newest saved idea comes first, ahead of the older one and the offered ones.
        QCOMPARE(library.visible().first().premise, QStringLiteral("a house of doors"));
        QCOMPARE(changed.count(), 2);

        // A hidden offered idea still counts as present.
        library.hide(library.offered().first());
        QVERIFY(!library.save(SparkLibrary::builtIn().first().premise));
        QVERIFY(library.contains(QStringLiteral("  ") + SparkLibrary::builtIn().first().premise));
        QVERIFY(!library.contains(QStringLiteral(" ")));
        QVERIFY(!library.contains(QStringLiteral("Never offered")));

        // Saved ideas and hidden ids survive a restart; offered ones do not.
        library.offer({QStringLiteral("Theirs")}, QStringLiteral("w"));
        SparkLibrary* again = restarted();
        QCOMPARE(again->personal(), library.personal());
        QCOMPARE(again->hidden(), QSet<QString>{QStringLiteral("lighthouse")});
        QCOMPARE(again->offered(), SparkLibrary::builtIn());
    }

    void hidingAndRestoring()
    {
        SparkLibrary library(*m_settings);
        QVERIFY(library.save(QStringLiteral("Mine")));
        const Spark mine = library.personal().first();
        QSignalSpy hiddenChanged(&library, &SparkLibrary::hiddenChanged);

        library.hideAll();
        QVERIFY(library.visible().isEmpty());
        QVERIFY(library.isFullyHidden());
        QCOMPARE(library.personal().size(), 1);  // hidden, not deleted
        QCOMPARE(hiddenChanged.count(), 1);

        library.restoreAll();
        // Ten built-in ideas and the saved one.
        QCOMPARE(library.visible().size(), 11);
        QCOMPARE(library.visible().first(), mine);
        QCOMPARE(restarted()->hidden(), QSet<QString>{});

        // A hidden personal idea is gone for good.
        library.hide(mine);
        // Hiding a personal idea removes it from the saved list and leaves no hidden id behind, so
        // restoreAll() has nothing to bring back.
        QVERIFY(library.personal().isEmpty());
        QVERIFY(library.hidden().isEmpty());
        library.restoreAll();
        QCOMPARE(library.visible(), SparkLibrary::builtIn());
        QVERIFY(restarted()->personal().isEmpty());
    }

    // Ids of offered ideas are built from world and position, not from text. "First" and "Another"
    // both become "world.w.0", so hiding the one hides its successor.
    void hiddenIdHidesWhateverSitsAtItsPosition()
    {
        SparkLibrary library(*m_settings);
        library.offer({QStringLiteral("First")}, QStringLiteral("w"));
        library.hide(library.offered().first());
        library.offer({QStringLiteral("Another")}, QStringLiteral("w"));
        QVERIFY(library.visible().isEmpty());
        QVERIFY(library.isFullyHidden());
    }

    void unreadableSavedIdeasAreIgnored()
    {
        // The stored entry has an id but no premise, and the library starts with no personal
        // ideas. The hidden ids are read on their own: one of ten is hidden, so nine show.
        m_settings->setValue(QStringLiteral("sparks.personal"), QByteArray("[{\"id\":\"x\"}]"));
        m_settings->setValue(QStringLiteral("sparks.hidden"), QStringList{QStringLiteral("fever")});
        SparkLibrary* library = restarted();
        QVERIFY(library->personal().isEmpty());
        QCOMPARE(library->visible().size(), 9);
        // The unreadable value doesn't block later saves; the next run finds the new idea alone.
        QVERIFY(library->save(QStringLiteral("Fresh")));
        QCOMPARE(restarted()->personal().size(), 1);
    }

    void storedAsPlainJson()
    {
        SparkLibrary library(*m_settings);
        QVERIFY(library.save(QStringLiteral("Idea")));
        // The comparison is byte for byte, so the order of the keys, the absence of spaces and the
        // written isPersonal flag are all part of the stored form.
        const QByteArray data = m_settings->value(QStringLiteral("sparks.personal")).toByteArray();
        QCOMPARE(data, QByteArray("[{\"id\":\"") + library.personal().first().id.toUtf8()
                           + "\",\"premise\":\"Idea\",\"isPersonal\":true}]");
    }
};

QTEST_GUILESS_MAIN(TestSparkLibrary)
#include "tst_sparklibrary.moc"
