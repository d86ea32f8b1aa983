// The reading screen's export of its story as a package file and its story
// search, used as the reader uses them against the stand-in host.

#include "disclosure.h"
#include "glyphbutton.h"
#include "laterrequest.h"
#include "markedtext.h"
#include "motionpreference.h"
#include "reading/filesaver.h"
#include "reading/passagewindow.h"
#include "reading/readerfoot.h"
#include "reading/readerview.h"
#include "reading/storysearchbar.h"
#include "readingtesting.h"
#include "root/readerpowersholder.h"
#include "storystore.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using readingtesting::finish;
using storyhost::Json;

namespace {

const std::string transferRoute = "/v1/stories/:id/transfer";

// Answers the way the test says, and keeps what it was asked.
class FakeSaver final : public FileSaver
{
public:
    // Left unset, this is a cancelled dialog; a test that wants a file written must set a path
    // before pressing the button.
    std::optional<QString> answer;
    QStringList proposed;
    void askPath(QWidget*, const QString& proposedName, Done done) override
    {
        // Recorded before the answer is given, and done runs before askPath returns. A test that
        // waits for this list to grow therefore also finds the answer already handed to the view.
        proposed.append(proposedName);
        done(answer);
    }
};

// The order of the members matters. The view holds plain pointers to the saver, the powers and the
// base's store, so it is declared last and destroyed first.
struct Screen : testsupport::OpenedStory {
    ReaderPowersHolder powers;
    FakeSaver saver;
    std::unique_ptr<ReaderView> view;
    // The seed lambda captures title and id by reference, so it may only run while this
    // constructor does. The second story gives a test somewhere else to go while a request for the
    // first is under way.
    explicit Screen(int turns, const std::string& title = "The Lantern Road",
                    const std::string& id = "s1")
        : OpenedStory({.seed = [&](storyhost::HostState& host) {
              storyhost::seedStory(host, id, turns, title);
              storyhost::seedStory(host, "other", 2, "Another Story");
              return id;
          }})
    {
        view = std::make_unique<ReaderView>(ReaderView::Args{.store = &store(),
                                                             .storyID = QString::fromStdString(id),
                                                             .powers = &powers,
                                                             .fileSaver = &saver});
        view->resize(800, 700);
        view->show();
    }
    storyhost::StoryHost& host() { return h.host(); }
    GlyphButton* transfer() { return view->toolbarButton(QStringLiteral("reader.transfer")); }
    // Oldest first, so index 1 is passage 2 when the whole story is loaded. The story pointer is
    // dereferenced unchecked, so a story must be open.
    QList<Domain::Turn> loaded() { return store().story()->turns; }
};

// A file that can't be opened and an empty file both give empty bytes, so this proves a write only
// when compared with something that isn't empty.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

class TestReaderExport : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function, so the preference is set before any Screen is
    // built.
    void init() { MotionPreference::setReduceMotion(true); }

    void savesTheHostsBytesUnderTheProposedName()
    {
        // The colon and the slash are there because such characters are troublesome in file names;
        // the proposed name has to come from the same function the comparison below calls.
        Screen s(3, "A Tale: of Two/Cities");
        QTemporaryDir folder;
        s.saver.answer = folder.filePath(QStringLiteral("story.quillmere.zip"));
        // Holding the route keeps the download open long enough for the busy state to be looked
        // at. Without it the answer could arrive before the checks.
        auto held = s.host().hold("GET", transferRoute);
        s.transfer()->click();
        QTRY_COMPARE(held->arrived(), 1);
        // Busy and not pressable while the package downloads.
        QVERIFY(s.transfer()->isBusy());
        QVERIFY(!s.transfer()->isEnabled());
        held->release();
        QTRY_COMPARE(s.saver.proposed.size(), 1);
        QCOMPARE(s.saver.proposed.first(),
                 StoryTransferDocument::defaultFilename(QStringLiteral("A Tale: of Two/Cities")));
        QByteArray expected;
        {
            auto guard = s.host().lock();
            // The expected package is four lead bytes followed by the story's JSON as the host
            // holds it now. It is read under the host's lock, and the lock ends with this block.
            expected =
                QByteArray("PK\x03\x04", 4) +
                QByteArray::fromStdString(storyhost::findStory(s.host().state(), "s1")->dump());
        }
        QCOMPARE(fileBytes(*s.saver.answer), expected);
        // Once the file is written the view keeps neither the document nor an error, so nothing is
        // left over for the next export.
        QVERIFY(!s.view->transferDocument());
        QVERIFY(s.view->transferSaveError().isEmpty());
        QVERIFY(!s.view->transferAlert());
        QTRY_VERIFY(s.transfer()->isEnabled());
    }

    void anEmptyTitleIsProposedAsUntitled()
    {
        // The saver has no answer here, so the name is proposed and the export then ends as a
        // cancel, with no file to clean up.
        Screen s(1, "");
        s.transfer()->click();
        QTRY_COMPARE(s.saver.proposed.size(), 1);
        QCOMPARE(s.saver.proposed.first(), QStringLiteral("Untitled.quillmere.zip"));
    }

    void cancelWritesAndShowsNothing()
    {
        Screen s(2);
        s.saver.answer = std::nullopt;
        s.transfer()->click();
        QTRY_COMPARE(s.saver.proposed.size(), 1);
        QVERIFY(!s.view->transferDocument());
        QVERIFY(!s.view->transferAlert());
        // Pressed again: downloaded again.
        QTRY_VERIFY(s.transfer()->isEnabled());
        s.transfer()->click();
        QTRY_COMPARE(s.saver.proposed.size(), 2);
        // Two requests for two presses show that the bytes of the cancelled export were dropped
        // and not offered again.
        QCOMPARE(s.host().count("GET", transferRoute), 2);
    }

    void aFailedDownloadOpensNoDialog()
    {
        Screen s(2);
        s.host().script("GET", transferRoute,
                        storyhost::Response::error(500, "internal", "The package broke."));
        s.transfer()->click();
        // The failure must have reached the store before the zero below means anything; checked at
        // once, it would pass while the request was still on its way.
        QTRY_VERIFY(s.store().lastFailure());
        QTRY_VERIFY(s.transfer()->isEnabled());
        QCOMPARE(s.saver.proposed.size(), 0);
        QVERIFY(!s.view->transferAlert());
    }

    void aWriteFailureShowsTheAlert()
    {
        Screen s(2);
        QTemporaryDir folder;
        // A folder that does not exist fails for every user, root included.
        s.saver.answer = folder.filePath(QStringLiteral("missing/deeper/story.quillmere.zip"));
        s.transfer()->click();
        QTRY_VERIFY(s.view->transferAlert());
        QMessageBox* alert = s.view->transferAlert();
        QCOMPARE(alert->text(), QStringLiteral("Transfer copy was not saved"));
        QVERIFY(!alert->informativeText().isEmpty());
        // The alert's detail and the view's stored error are one text, which is why dismissing the
        // alert is checked by the error becoming empty.
        QCOMPARE(alert->informativeText(), s.view->transferSaveError());
        QVERIFY(!QFile::exists(*s.saver.answer));
        QCOMPARE(alert->buttons().size(), 1);
        alert->buttons().first()->click();
        QTRY_VERIFY(s.view->transferSaveError().isEmpty());
        QTRY_VERIFY(!s.view->transferAlert());
        // The next failure shows it again.
        s.transfer()->click();
        // The saver still answers with the missing folder, so this failure is the same as the
        // first. It would stay silent if dismissing had left the old error or the old alert in
        // place.
        QTRY_VERIFY(s.view->transferAlert());
    }

    void aScreenGoneDropsTheBytes()
    {
        Screen s(2);
        QTemporaryDir folder;
        s.saver.answer = folder.filePath(QStringLiteral("story.quillmere.zip"));
        auto held = s.host().hold("GET", transferRoute);
        s.transfer()->click();
        QTRY_COMPARE(held->arrived(), 1);
        // The view goes while its download is still held, so the bytes come back to a screen that
        // no longer exists. From here on only the store and the host may be asked.
        s.view.reset();
        held->release();
        // The store outlives the view and tells when the transfer is over. Only after that do an
        // unopened dialog and an absent file prove anything.
        QTRY_VERIFY(!s.store().isBusy(StoryStore::Busy::transferring));
        QCOMPARE(s.saver.proposed.size(), 0);
        QVERIFY(!QFile::exists(*s.saver.answer));
    }

    // ---- Search ----

    void localHits()
    {
        QList<Domain::Turn> turns;
        for (int i = 1; i <= 3; ++i) {
            Domain::QuillmereVariant v;
            v.id = QStringLiteral("v%1").arg(i);
            // Passage 2 differs in two ways: its match stands inside emphasis marks, and 120 extra
            // letters make it too long to be shown whole.
            v.quillmere =
                i == 2 ? QStringLiteral("The *lantern* swung. ") + QString(120, QLatin1Char('x'))
                       : QStringLiteral("A lantern on passage %1.").arg(i);
            Domain::Turn t;
            t.id = QStringLiteral("t%1").arg(i);
            t.sequence = i;
            t.variants = {v};
            t.selectedVariantID = v.id;
            turns.append(t);
        }
        // The matcher takes the passages as a plain list, so no store or host is needed. The query
        // is in capitals while the texts are not, which makes all three match only if case is
        // ignored.
        const auto hits = StorySearchBar::matches(turns, QStringLiteral("LANTERN"));
        QCOMPARE(hits.size(), 3);
        // Newest first, with id and sequence.
        QCOMPARE(hits[0].turnID, QStringLiteral("t3"));
        QCOMPARE(hits[0].sequence, 3);
        QCOMPARE(hits[0].excerpt, QStringLiteral("A lantern on passage 3."));
        // Plain text: the emphasis marks are gone; a long tail is cut.
        QVERIFY(hits[1].excerpt.startsWith(QStringLiteral("The lantern swung.")));
        QVERIFY(hits[1].excerpt.endsWith(QString::fromUtf8("\u2026")));
        // A query of spaces finds nothing, although each of the texts contains spaces.
        QVERIFY(StorySearchBar::matches(turns, QStringLiteral("   ")).isEmpty());
        QVERIFY(StorySearchBar::matches(turns, QStringLiteral("absent")).isEmpty());
    }

    void theBarFindsAndCloses()
    {
        Screen s(5);
        s.view->toolbarButton(QStringLiteral("reader.search"))->click();
        StorySearchBar* bar = s.view->searchBar();
        QVERIFY(bar->isVisible());
        // Keys arrive one by one, so the bar searches for "P" and each longer query on the way.
        // The hits read next belong to the last one, and no wait is needed because the search is
        // local.
        QTest::keyClicks(bar->field()->entry(), QStringLiteral("Passage 2:"));
        QCOMPARE(bar->hits().size(), 1);
        QCOMPARE(bar->hits().first().sequence, 2);
        QTest::keyClick(bar->field()->entry(), Qt::Key_Escape);
        QVERIFY(!bar->isVisible());
        QVERIFY(!s.view->showsSearch());
        s.view->toolbarButton(QStringLiteral("reader.search"))->click();
        // Nothing is typed after the bar is opened again, so this row is there only because
        // closing with Escape kept the query and its hits.
        auto* row = bar->findChild<QAbstractButton*>(QStringLiteral("reader.search.hit.") +
                                                     s.loaded()[1].id);
        QVERIFY(row);
        row->click();
        QVERIFY(!bar->isVisible());
        // Pressing a hit closes the bar at once, but the way to the passage may take longer. The
        // pending match is cleared when that way ends, which is what is waited for.
        QTRY_VERIFY(!s.view->pendingSearchMatch());
        QVERIFY(s.view->column()->row(s.loaded()[1].id));
    }

    // A hit's excerpt marks the words searched for, wherever they stand in
    // it and in any case, drawn as marks over plain text.
    void aHitMarksTheWordsSearchedFor()
    {
        Screen s(5);
        s.view->toolbarButton(QStringLiteral("reader.search"))->click();
        StorySearchBar* bar = s.view->searchBar();
        QTest::keyClicks(bar->field()->entry(), QStringLiteral("passage 2"));
        QCOMPARE(bar->hits().size(), 1);
        auto* row = bar->findChild<QAbstractButton*>(QStringLiteral("reader.search.hit.") + s.loaded()[1].id);
        QVERIFY(row);
        auto* excerpt = row->findChild<MarkedText*>(QStringLiteral("reader.search.excerpt"));
        QVERIFY(excerpt);
        QCOMPARE(excerpt->text(), bar->hits().first().excerpt);
        // Needed before the loop, which would pass without checking anything if there were no
        // marks.
        QVERIFY(!excerpt->marks().isEmpty());
        for (const MarkedText::Span& mark : excerpt->marks())
            QCOMPARE(excerpt->text().mid(mark.start, mark.length).toLower(), QStringLiteral("passage 2"));
        // Rectangles depend on the laid-out text, so the excerpt must be visible and have a width
        // before they are counted.
        QTRY_VERIFY(excerpt->isVisible() && excerpt->width() > 0);
        QCOMPARE(excerpt->markRects().size(), excerpt->marks().size());
        // A new query marks anew.
        bar->field()->entry()->clear();
        QTest::keyClicks(bar->field()->entry(), QStringLiteral("2"));
        // The row and its excerpt are looked up again because a new query may have replaced the
        // widgets found before.
        row = bar->findChild<QAbstractButton*>(QStringLiteral("reader.search.hit.") + s.loaded()[1].id);
        excerpt = row->findChild<MarkedText*>(QStringLiteral("reader.search.excerpt"));
        QCOMPARE(excerpt->marks(), MarkedText::occurrences(excerpt->text(), QStringLiteral("2")));
    }

    void anOlderHitIsPagedIn()
    {
        Screen s(60);
        // Only 24 of the 60 passages are loaded on opening, so passage 5 lies among the 36 older
        // ones, and the cursor checked next says there are older pages to fetch.
        QCOMPARE(s.loaded().size(), 24);
        QVERIFY(s.store().nextTurnPageBefore());
        HostAPI::StorySearchMatch hit{
            .turnID = QStringLiteral("turn_5"), .sequence = 5, .excerpt = {}};
        {
            auto guard = s.host().lock();
            // The id is taken from the host's own story so that it really exists. Index 4 is the
            // fifth passage, matching the sequence of 5.
            hit.turnID = QString::fromStdString(
                (*storyhost::findStory(s.host().state(), "s1"))["turns"][4]["id"]
                    .get<std::string>());
        }
        s.view->setPendingSearchMatch(hit);
        QTRY_VERIFY(!s.view->pendingSearchMatch());
        QVERIFY(s.view->searchNavigationError().isEmpty());
        // The passage and the two after it, the passage at the top.
        QCOMPARE(s.view->column()->window().firstDrawnID(), std::optional<QString>(hit.turnID));
        QCOMPARE(s.view->column()->window().drawn().count, 3);
        QVERIFY(s.view->column()->row(hit.turnID));
        // The 24 passages loaded first and the 36 older ones make 60: paging went back to the
        // start of the story to reach passage 5.
        QCOMPARE(s.store().story()->turns.size(), 60);
    }

    void anUnknownHitEndsWithTheAlertOnce()
    {
        Screen s(60);
        s.view->setPendingSearchMatch(
            HostAPI::StorySearchMatch{.turnID = QStringLiteral("nowhere"), .sequence = 0});
        // An id that no passage has can only be given up after the older pages have all been read,
        // so the alert is waited for and not expected at once.
        QTRY_VERIFY(s.view->searchAlert());
        QCOMPARE(s.view->searchAlert()->text(), QStringLiteral("Passage unavailable"));
        QCOMPARE(s.view->searchAlert()->informativeText(),
                 QStringLiteral("That passage is no longer on this path."));
        QVERIFY(!s.view->pendingSearchMatch());
        // Paged until the host had nothing older.
        QVERIFY(!s.store().nextTurnPageBefore());
        QCOMPARE(s.store().story()->turns.size(), 60);
        // Counted over the view's children, because a second box would go unnoticed through
        // searchAlert(), which gives one.
        QCOMPARE(s.view->findChildren<QMessageBox*>().size(), 1);
        s.view->searchAlert()->buttons().first()->click();
        QTRY_VERIFY(s.view->searchNavigationError().isEmpty());
    }

    void aSecondHitSupersedesTheFirst()
    {
        Screen s(60);
        QString early;
        {
            auto guard = s.host().lock();
            early = QString::fromStdString(
                (*storyhost::findStory(s.host().state(), "s1"))["turns"][2]["id"]
                    .get<std::string>());
        }
        // The first search is stopped at its first page, so the second hit is certain to arrive
        // while the first is still looking.
        auto held = s.host().hold("GET", "/v1/stories/:id/turns");
        s.view->setPendingSearchMatch(
            HostAPI::StorySearchMatch{.turnID = QStringLiteral("nowhere")});
        QTRY_COMPARE(held->arrived(), 1);
        s.view->setPendingSearchMatch(HostAPI::StorySearchMatch{.turnID = early, .sequence = 3});
        held->release();
        QTRY_VERIFY(!s.view->pendingSearchMatch());
        // Waits until the store has no more business with the host; an alert from the first search
        // would have shown up by then, so its absence can be checked.
        QVERIFY(testsupport::hostIdle(s.store(), &s.h.clock()));
        // The first never reports its hit missing; the second is shown.
        QVERIFY(!s.view->searchAlert());
        QCOMPARE(s.view->column()->window().firstDrawnID(), std::optional<QString>(early));
    }

    void anotherStoryStopsTheNavigation()
    {
        Screen s(60);
        auto held = s.host().hold("GET", "/v1/stories/:id/turns");
        s.view->setPendingSearchMatch(
            HostAPI::StorySearchMatch{.turnID = QStringLiteral("nowhere")});
        QTRY_COMPARE(held->arrived(), 1);
        // The other story is opened while the page for the first is still held, so that page comes
        // back to a store showing a different story.
        finish(s.store().open(QStringLiteral("other")));
        QCOMPARE(s.store().story()->id, QStringLiteral("other"));
        // Forgets the held request and those made by opening the story, so the count below covers
        // only what is asked after the release.
        s.host().clearRequests();
        held->release();
        QVERIFY(testsupport::hostIdle(s.store(), &s.h.clock()));
        // Nothing of the new story was paged, and no alert came.
        QCOMPARE(s.host().count("GET", "/v1/stories/:id/turns"), 0);
        QVERIFY(!s.view->searchAlert());

        // A screen closed mid-way: nothing more is paged either.
        Screen t(60);
        auto held2 = t.host().hold("GET", "/v1/stories/:id/turns");
        t.view->setPendingSearchMatch(
            HostAPI::StorySearchMatch{.turnID = QStringLiteral("nowhere")});
        QTRY_COMPARE(held2->arrived(), 1);
        // The same check with the view gone and the story still open: the count of zero then shows
        // that the paging ends with the screen and isn't carried on by the store.
        t.view.reset();
        t.host().clearRequests();
        held2->release();
        QVERIFY(testsupport::hostIdle(t.store(), &t.h.clock()));
        QCOMPARE(t.host().count("GET", "/v1/stories/:id/turns"), 0);
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included here, after the class.
QTEST_MAIN(TestReaderExport)
#include "tst_readerexport.moc"
