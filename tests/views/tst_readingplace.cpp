// The reader's place in a story: the opening rule, the copy it is kept in,
// and the reading column noting, saving and restoring it.

#include "drafting/draftstore.h"
#include "reading/passageview.h"
#include "reading/readingplace.h"
#include "readingtesting.h"
#include "storystore.h"

#include <QAbstractButton>
#include <QFile>
#include <QTest>

using readingtesting::finish;
using readingtesting::Reading;

// The data tables below carry these optionals through addColumn and QFETCH, which look column
// types up by meta-type.
Q_DECLARE_METATYPE(std::optional<ReadingPlace>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Compares on decoded values, for whichever identity the store has now; savedBytes is for tests
// that pin the exact text on disk.
std::optional<ReadingPlace> savedPlace(Reading& r)
{
    return r.store().draftStore().read<ReadingPlace>(r.store().draftIdentity(), QStringLiteral("s1"),
                                                     DraftEditor::readingAnchor);
}

QByteArray savedBytes(Reading& r)
{
    QFile file(r.store().draftStore().copyPath(r.store().draftIdentity(), QStringLiteral("s1"),
                                               DraftEditor::readingAnchor));
    // A file that can't be opened yet gives empty bytes instead of a failure, so a QTRY_COMPARE on
    // the result keeps polling until the background write lands.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Scrolls so that `row`'s top is at the top of the view.
void scrollTo(Reading& r, QWidget* row)
{
    // The scroll bar clamps the value to its range, so a row can only reach the top if enough
    // content lies below it.
    r.bar()->setValue(r.top(row) + 4);
    r.settle();
}

} // namespace

// The rule and the JSON form are checked as plain values first, then the column is run against a
// real store. Saves finish off the main thread, so checks on what a column wrote mostly poll,
// while a place loaded by a new column is expected as soon as its constructor returns.
class TestReadingPlace : public QObject {
    Q_OBJECT
private slots:
    void openingRule_data()
    {
        QTest::addColumn<std::optional<ReadingPlace>>("saved");
        QTest::addColumn<QStringList>("ids");
        // An empty optional means no passage to open at, which the column treats as the foot.
        QTest::addColumn<std::optional<QString>>("opening");
        const QStringList ids{"a", "b", "c", "d"};
        // Wrapped in an optional because a streamed value must match its column's type exactly.
        const auto place = [](QString turn, std::optional<QString> latest) {
            return std::optional(ReadingPlace{std::move(turn), std::move(latest)});
        };
        QTest::newRow("nothing saved") << std::optional<ReadingPlace>() << ids << std::optional<QString>();
        QTest::newRow("no turns") << place("b", "d") << QStringList() << std::optional<QString>();
        QTest::newRow("back where the reader was") << place("b", "d") << ids << std::optional<QString>("b");
        QTest::newRow("saved at the foot") << place("", "d") << ids << std::optional<QString>();
        // "d" is the last id, so there is nothing below it to return to and the opening is the
        // foot.
        QTest::newRow("top is the latest") << place("d", "d") << ids << std::optional<QString>();
        // The latest seen was "b", at index 1 of four, so the opening is index 2, "c". Unseen
        // passages win over the saved top, "a".
        QTest::newRow("new passages since: the first unseen") << place("a", "b") << ids << std::optional<QString>("c");
        // Without "x" in the list there is no telling what is new, so the opening is the foot even
        // though "b" is still there.
        QTest::newRow("old latest gone") << place("b", "x") << ids << std::optional<QString>();
        QTest::newRow("top older than the page") << place("x", "d") << ids << std::optional<QString>();
        // With no latest to compare, a top still on the page is enough. An empty string counts the
        // same as none, as the next row shows.
        QTest::newRow("no latest: the top alone") << place("b", std::nullopt) << ids << std::optional<QString>("b");
        QTest::newRow("empty latest: the top alone") << place("c", "") << ids << std::optional<QString>("c");
    }
    void openingRule()
    {
        QFETCH(std::optional<ReadingPlace>, saved);
        QFETCH(QStringList, ids);
        QFETCH(std::optional<QString>, opening);
        QCOMPARE(ReadingPlace::opening(saved, ids), opening);
    }

    void theCopysExactForm_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("reads");
        QTest::newRow("both keys") << QByteArray(R"({"turnID":"turn_2","latestTurnID":"turn_3"})") << true;
        QTest::newRow("latest null") << QByteArray(R"({"turnID":"turn_2","latestTurnID":null})") << true;
        QTest::newRow("no turnID") << QByteArray(R"({"latestTurnID":"turn_3"})") << false;
        QTest::newRow("turnID of the wrong type") << QByteArray(R"({"turnID":3})") << false;
        // Keys are case-sensitive: "turnId" does not stand in for the required "turnID".
        QTest::newRow("host spelling") << QByteArray(R"({"turnId":"turn_2"})") << false;
    }
    void theCopysExactForm()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, reads);
        std::optional<ReadingPlace> place;
        try {
            // A refused copy throws, which leaves `place` empty; the comparison below then sees
            // false.
            place = JsonDecoder::quorlin().decode<ReadingPlace>(json);
        } catch (const std::exception&) {
        }
        QCOMPARE(place.has_value(), reads);
        QCOMPARE(JsonEncoder::quorlin().encode(ReadingPlace{QStringLiteral("turn_2"), QStringLiteral("turn_3")}),
                 QByteArray(R"({"turnID":"turn_2","latestTurnID":"turn_3"})"));
        // An absent latest is left out when written, though an explicit null is accepted when
        // read. The empty turnID is still written, because reading requires that key.
        QCOMPARE(JsonEncoder::quorlin().encode(ReadingPlace{QString(), std::nullopt}), QByteArray(R"({"turnID":""})"));
    }

    void aFirstOpeningStartsAtTheFootAndSaves()
    {
        Reading r(3);
        QVERIFY(r.column->anchorLoaded());
        // No anchor is the in-memory form of the foot; on disk it becomes an empty turnID beside
        // the latest passage.
        QVERIFY(!r.column->readingAnchor());
        // The place is written off the main thread, a moment later.
        QTRY_COMPARE(savedBytes(r), QByteArray(R"({"turnID":"","latestTurnID":"turn_3"})"));
    }

    void scrollingNotesTheTopAndTheFootClearsIt()
    {
        Reading r(6, {700, 420});
        QTRY_VERIFY(r.column->atFoot());
        r.column->earlierButton()->click();
        r.settle();
        PassageView* second = r.column->row(QStringLiteral("turn_4"));
        // Stops the test here if the row isn't built, since scrollTo needs a real widget to
        // measure.
        QVERIFY(second);
        scrollTo(r, second);
        QTRY_VERIFY(!r.column->atFoot());
        QTRY_COMPARE(r.column->readingAnchor(), std::optional<QString>(QStringLiteral("turn_4")));
        QCOMPARE(savedPlace(r), std::optional(ReadingPlace{QStringLiteral("turn_4"), QStringLiteral("turn_6")}));
        // Back to the foot: the place is the foot again.
        r.bar()->setValue(r.bar()->maximum());
        QTRY_VERIFY(r.column->atFoot());
        // Checked without polling: the anchor must already be cleared once the column reports the
        // foot.
        QVERIFY(!r.column->readingAnchor());
        QTRY_COMPARE(savedBytes(r), QByteArray(R"({"turnID":"","latestTurnID":"turn_6"})"));
    }

    void aRestartOpensAtTheSavedPassageUnanimated()
    {
        Reading r(6, {700, 420});
        // Saved at turn_4 while turn_6 was the latest.
        r.store().draftStore().save(r.store().draftIdentity(), QStringLiteral("s1"), DraftEditor::readingAnchor,
                                    ReadingPlace{QStringLiteral("turn_4"), QStringLiteral("turn_6")});
        // The first screen is let go before the restart, so its column does not outlive the store
        // it was reading from.
        r.screen.reset();
        StoryStore& store = r.h.restart();
        finish(store.probe({.announced = true, .catchUp = true}));
        // The story has to be open before the column is built, because store.story() is
        // dereferenced there.
        finish(store.open(QStringLiteral("s1")));
        QWidget screen;
        auto* layout = new QVBoxLayout(&screen);
        auto* column = new ReadingColumn(store, *store.story(), &screen);
        layout->addWidget(column);
        // The opening ran at once and saved the place it opened at.
        QCOMPARE(column->readingAnchor(), std::optional<QString>(QStringLiteral("turn_4")));
        QVERIFY(column->anchorLoaded());
        screen.resize(700, 420);
        screen.show();
        QTRY_VERIFY(column->row(QStringLiteral("turn_4")));
        PassageView* row = column->row(QStringLiteral("turn_4"));
        QScrollBar* bar = column->pane()->verticalScrollBar();
        // The row's y within the content equals the scroll value exactly when its top edge meets
        // the top of the view.
        QTRY_COMPARE(bar->value(), row->mapTo(column->content(), QPoint(0, 0)).y());
        QCOMPARE(column->readingAnchor(), std::optional<QString>(QStringLiteral("turn_4")));
        const auto saved = store.draftStore().read<ReadingPlace>(store.draftIdentity(), QStringLiteral("s1"),
                                                                 DraftEditor::readingAnchor);
        QCOMPARE(saved, std::optional(ReadingPlace{QStringLiteral("turn_4"), QStringLiteral("turn_6")}));
    }

    void newPassagesSinceOpenAtTheFirstUnseen()
    {
        Reading r(6, {700, 420});
        r.store().draftStore().save(r.store().draftIdentity(), QStringLiteral("s1"), DraftEditor::readingAnchor,
                                    ReadingPlace{QStringLiteral("turn_1"), QStringLiteral("turn_4")});
        // Built after the save, as the place is read during construction. With turn_4 the latest
        // seen out of six, the first unseen is turn_5, not the saved turn_1.
        ReadingColumn column(r.store(), *r.store().story());
        QCOMPARE(column.readingAnchor(), std::optional<QString>(QStringLiteral("turn_5")));
    }

    void anotherIdentityKeepsItsOwnPlace()
    {
        Reading r(3);
        const QString other = QStringLiteral("other-reader");
        r.store().draftStore().save(other, QStringLiteral("s1"), DraftEditor::readingAnchor,
                                    ReadingPlace{QStringLiteral("turn_2"), QStringLiteral("turn_3")});
        ReadingColumn column(r.store(), *r.store().story());
        QVERIFY(!column.readingAnchor());
        QCOMPARE(r.store().draftStore().read<ReadingPlace>(other, QStringLiteral("s1"), DraftEditor::readingAnchor),
                 std::optional(ReadingPlace{QStringLiteral("turn_2"), QStringLiteral("turn_3")}));
        // Guards the test itself: if the two identities were equal, the checks above would prove
        // nothing about keeping them apart.
        QVERIFY(r.store().draftIdentity() != other);
    }

    void aNewLatestPassageIsSaved()
    {
        Reading r(2);
        // The reply is set up before the send, so the stream is there to be settled once
        // generation starts.
        auto stream = r.commandNextTurn();
        r.store().send(Domain::ActionMode::act, QStringLiteral("Knock"));
        QTRY_VERIFY(r.store().isGenerating());
        r.settleWith(*stream, 3, "The door opened.");
        QTRY_VERIFY(!r.store().isGenerating());
        // The reader stayed at the foot, so turnID remains empty while the latest moves from
        // turn_2 to turn_3.
        QTRY_COMPARE(savedPlace(r), std::optional(ReadingPlace{QString(), QStringLiteral("turn_3")}));
    }
};

// Supplies a main with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestReadingPlace)
#include "tst_readingplace.moc"
