// The frame of the reading screen: its title, the toolbar's surfaces, the
// sheets and the inspector, and the pause-page rule with its triggers.

#include "readingtesting.h"

#include "glyphbutton.h"
#include "inspector/storyinspectorview.h"
#include "laterrequest.h"
#include "proseview.h"
#include "reading/passageview.h"
#include "reading/readerfoot.h"
#include "reading/readingcolumn.h"
#include "scrollpane.h"
#include "openedstory.h"
#include "reading/readerview.h"
#include "root/readerpowersholder.h"

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAbstractTextDocumentLayout>
#include <QDialog>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QTextDocument>

using namespace readingtesting;
using storyhost::Json;

namespace {

Json restMarker()
{
    return Json{{"rest", Json{{"turnId", "turn_2"}, {"variantId", "variant_2_1"}, {"createdAt", storyhost::hostTimestamp(9)}}}};
}

Json activeJob(int n)
{
    return Json{{"id", "job_" + std::to_string(n)}, {"storyId", "s1"}, {"turnId", "turn_1"}, {"variantId", ""},
                {"shot", Json::object()}, {"provider", "comfy"}, {"workflow", "w"}, {"status", "running"},
                {"progress", 10}, {"errorCategory", nullptr}, {"errorDetail", ""}, {"imageId", "image_x"},
                {"retryOf", ""}, {"attempt", 1}, {"createdAt", storyhost::hostTimestamp(n)},
                {"updatedAt", storyhost::hostTimestamp(n)}};
}

// The widths each watched widget is given, in order.
class WidthsGiven : public QObject {
public:
    QHash<QObject*, QList<int>> given;
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            given[watched].append(static_cast<QResizeEvent*>(event)->size().width());
        else if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// About three hundred words in two paragraphs, different for each passage.
std::string realLengthPassage(int sequence)
{
    static const char* const words[] = {"lantern", "road", "rain", "the", "bends", "quiet", "under",
                                        "city", "walks", "a", "light", "across", "river", "and"};
    std::string text;
    for (int word = 0; word < 300; ++word) {
        if (word > 0)
            text += word == 150 ? "\n\n" : " ";
        text += words[(word * 5 + sequence * 3 + word / 11) % 14];
    }
    return text + ".";
}

// The reading screen of a story of three passages, made as the shell makes
// each story's: for a window already shown, narrower than the column's
// widest, so that every pixel the page gains or loses reaches the passages.
// About a thousand words in five paragraphs, different for each passage.
std::string thousandWordPassage(int sequence)
{
    static const char* const words[] = {"lantern", "road", "rain", "the", "bends", "quiet", "under",
                                        "city", "walks", "a", "light", "across", "river", "and"};
    std::string text;
    for (int word = 0; word < 1000; ++word) {
        if (word > 0)
            text += word % 200 == 0 ? "\n\n" : " ";
        text += words[(word * 5 + sequence * 3 + word / 11) % 14];
    }
    return text + ".";
}

// A story of three such passages.
testsupport::OpenedStory::Options thousandWordTurns()
{
    return {.turns = 3, .shape = [](storyhost::HostState&, Json& story) {
                int sequence = 0;
                for (Json& turn : story["turns"])
                    turn["variants"][0]["quillmere"] = thousandWordPassage(++sequence);
            }};
}

// At the first paint of the reading column's content: which texts were laid
// out at their own widths then, and where the latest passage stood in view.
class FirstDrawing : public QObject {
public:
    explicit FirstDrawing(ReadingColumn* column) : m_column(column) { column->content()->installEventFilter(this); }
    bool drawn = false;
    QList<bool> rowsMeasured;
    bool latestMeasured = false;
    int latestAt = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || drawn)
            return false;
        drawn = true;
        for (const PassageView* row : m_column->rows())
            rowsMeasured.append(row->prose()->isMeasured(row->prose()->width()));
        if (const PassageView* latest = m_column->foot()->footPassage()) {
            latestMeasured = latest->prose()->isMeasured(latest->prose()->width());
            latestAt = latest->mapTo(m_column->pane()->viewport(), QPoint()).y();
        }
        return false;
    }

private:
    ReadingColumn* m_column;
};

struct ScreenForShownWindow {
    explicit ScreenForShownWindow(testsupport::OpenedStory::Options options = {.turns = 3})
        : opened(std::move(options))
    {
    }
    testsupport::OpenedStory opened;
    RecordingAnnouncer announcer;
    ReaderPowersHolder powers;
    QWidget window;
    QVBoxLayout* layout = nullptr;
    ReaderView* view = nullptr;
    WidthsGiven widths;

    // Shows the window and makes the screen, not yet in it; the screen is
    // watched for its first paint.
    bool make(bool inSteps = false)
    {
        layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        window.resize(640, 700);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        view = new ReaderView({.store = &opened.store(), .storyID = QStringLiteral("s1"), .powers = &powers,
                               .announcer = &announcer, .parent = &window, .finishInSteps = inSteps});
        view->installEventFilter(&widths);
        return true;
    }
    // Puts the screen in the window and shows it: drawn, it has been laid
    // out, and what its showing posted has run too.
    bool place()
    {
        layout->addWidget(view);
        view->show();
        const bool painted = QTest::qWaitFor([this] { return widths.painted; });
        QCoreApplication::sendPostedEvents();
        return painted;
    }
};

// Story "s1" of three passages open on the reading screen.
struct Frame : testsupport::OpenedStory {
    RecordingAnnouncer announcer;
    ReaderPowersHolder powers;
    std::unique_ptr<QWidget> window;
    ReaderView* view = nullptr;

    explicit Frame(std::function<void(Json&)> shape = {}, bool openingPath = false)
        : OpenedStory({.turns = 3, .shape = [shape](storyhost::HostState&, Json& story) {
                           if (shape)
                               shape(story);
                       }})
    {
        if (openingPath)
            powers.setOpeningPath(ReaderPathChoice{.storyID = QStringLiteral("s1")});
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new ReaderView({.store = &h.store(), .storyID = QStringLiteral("s1"), .powers = &powers,
                               .announcer = &announcer, .parent = window.get()});
        layout->addWidget(view);
        window->resize(900, 700);
        window->show();
        QTest::qWait(20);
    }
};

} // namespace

Q_DECLARE_METATYPE(ReaderView::PauseState)

class TestReaderView : public QObject {
    Q_OBJECT

private slots:
    void title_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        QTest::newRow("titled") << "The Lantern Road" << "The Lantern Road";
        QTest::newRow("empty") << "" << "Untitled";
        QTest::newRow("spaces") << "   " << "   ";
    }
    void title()
    {
        QFETCH(QString, title);
        Frame f([&](Json& story) { story["title"] = title.toStdString(); });
        QTEST(f.view->navigationTitle(), "shown");
        QTEST(f.window->windowTitle(), "shown");
    }

    void toolbarSurfaces_data()
    {
        QTest::addColumn<bool>("visuals");
        QTest::addColumn<QStringList>("identifiers");
        QTest::newRow("without pictures") << false
                                          << QStringList{"reader.inspector", "reader.search", "reader.helper",
                                                         "reader.authorship", "reader.settings", "reader.transfer"};
        QTest::newRow("with pictures") << true
                                       << QStringList{"reader.inspector", "reader.search", "reader.helper",
                                                      "reader.authorship", "reader.images", "reader.settings",
                                                      "reader.transfer"};
    }
    void toolbarSurfaces()
    {
        QFETCH(bool, visuals);
        Frame f([&](Json& story) { story["settings"]["visualsEnabled"] = visuals; });
        QTRY_VERIFY(f.view->column()->atFoot());
        QTEST(f.view->toolbarIdentifiers(), "identifiers");
        QCOMPARE(f.view->toolbarButton("reader.authorship")->accessibleName(), QStringLiteral("Story tools"));
    }

    void imagesNameFollowsActiveJobs()
    {
        QCOMPARE(ReaderView::name(ReaderSurface::images, 0), QStringLiteral("Images"));
        QCOMPARE(ReaderView::name(ReaderSurface::images, 1), QStringLiteral("Images, 1 shot running"));
        QCOMPARE(ReaderView::name(ReaderSurface::images, 3), QStringLiteral("Images, 3 shots running"));
        Frame f([&](Json& story) { story["settings"]["visualsEnabled"] = true; });
        GlyphButton* images = f.view->toolbarButton("reader.images");
        QVERIFY(!images->isBusy());
        {
            auto guard = f.h.host().lock();
            f.h.host().state().imageJobsMoveOn = false;
            f.h.host().state().comfyReady = true; // a host that makes pictures
            f.h.host().state().imageJobs["s1"] = Json::array({activeJob(1), activeJob(2), activeJob(3)});
        }
        finish(f.h.store().probe({}));
        finish(f.h.store().refreshImageJobs());
        QTRY_COMPARE(images->accessibleName(), QStringLiteral("Images, 3 shots running"));
        QVERIFY(images->isBusy());
    }

    void latestOnlyOffTheFoot()
    {
        Frame f([](Json& story) {
            for (int i = 4; i <= 8; ++i)
                story["turns"].push_back(storyhost::makeTurn(i, "act", "Step", std::string(2000, 'x')));
        });
        QTRY_VERIFY(f.view->column()->atFoot());
        QVERIFY(!f.view->toolbarIdentifiers().contains("reader.latest"));
        f.view->column()->pane()->verticalScrollBar()->setValue(0);
        QTRY_VERIFY(f.view->toolbarIdentifiers().contains("reader.latest"));
        QTest::mouseClick(f.view->toolbarButton("reader.latest"), Qt::LeftButton);
        QCOMPARE(f.view->jumpLatestRequest(), 1);
        QTRY_VERIFY(f.view->column()->atFoot());
        QTRY_VERIFY(!f.view->toolbarIdentifiers().contains("reader.latest"));
    }

    void sheetsAndInspector()
    {
        Frame f;
        QTest::mouseClick(f.view->toolbarButton("reader.helper"), Qt::LeftButton);
        QDialog* helper = f.view->sheet(ReaderSurface::helper);
        QVERIFY(helper);
        QCOMPARE(helper->objectName(), QStringLiteral("sheet.helper"));
        QCOMPARE(helper->windowModality(), Qt::WindowModal);
        QCOMPARE(helper->minimumSize(), QSize(380, 320));
        QVERIFY(f.view->showsHelper());
        // The helper sheet's "Done" carries no identifier of its own.
        QVERIFY(helper->findChild<QWidget*>("helper.field"));
        QAbstractButton* done = nullptr;
        for (QAbstractButton* button : helper->findChildren<QAbstractButton*>())
            if (button->text() == "Done")
                done = button;
        QVERIFY(done && done->objectName().isEmpty());
        QTest::mouseClick(done, Qt::LeftButton);
        QTRY_VERIFY(!f.view->showsHelper());
        // The inspector is a side column, never a dialog, made as it is
        // first opened: a closed column costs opening a story nothing.
        QVERIFY(!f.view->findChild<StoryInspectorView*>());
        QTest::mouseClick(f.view->toolbarButton("reader.inspector"), Qt::LeftButton);
        QVERIFY(f.view->showsInspector());
        QVERIFY(f.view->inspector()->isVisible());
        QVERIFY(f.view->findChild<StoryInspectorView*>()->isVisible());
        QVERIFY(qobject_cast<QSplitter*>(f.view->inspector()->parentWidget()));
        QTest::mouseClick(f.view->toolbarButton("reader.inspector"), Qt::LeftButton);
        QVERIFY(!f.view->inspector()->isVisible());
        // Story tools open the powers on their shape page.
        QTest::mouseClick(f.view->toolbarButton("reader.authorship"), Qt::LeftButton);
        QCOMPARE(f.powers.target()->screen, ReaderPowerScreen::shape);
        QVERIFY(!f.powers.target()->turnID);
    }

    // The "Memory" button shows and hides the inspector column; a screen
    // reader hears which, however it was pressed.
    void theMemoryButtonSaysWhetherTheInspectorShows_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("click") << QStringLiteral("click");
        QTest::newRow("space") << QStringLiteral("space");
        QTest::newRow("assistive toggle") << QStringLiteral("toggle");
    }

    void theMemoryButtonSaysWhetherTheInspectorShows()
    {
        QFETCH(QString, how);
        Frame f;
        GlyphButton* memory = f.view->toolbarButton("reader.inspector");
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(memory);
        QCOMPARE(read->text(QAccessible::Name), QStringLiteral("Memory"));
        QCOMPARE(read->role(), QAccessible::CheckBox);
        QVERIFY(read->state().checkable);
        QVERIFY(!read->state().checked);
        const auto press = [&] {
            if (how == QLatin1String("click")) {
                QTest::mouseClick(memory, Qt::LeftButton);
            } else if (how == QLatin1String("space")) {
                memory->setFocus(Qt::TabFocusReason);
                QTest::keyClick(memory, Qt::Key_Space);
            } else {
                read->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            }
        };
        press();
        QTRY_VERIFY(f.view->showsInspector());
        QVERIFY(f.view->inspector()->isVisible());
        QVERIFY(read->state().checked);
        press();
        QTRY_VERIFY(!f.view->showsInspector());
        QVERIFY(!read->state().checked);
    }

    // Opened, the inspector column takes 330 where the page keeps 380 beside
    // it; in the narrowest screen (a window at its least width, beside the
    // library's column) it gives way down to its least, and the page keeps
    // the rest: the two never add up to more than the room.
    void theInspectorLeavesThePageItsRoom_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("column");
        QTest::newRow("a window at its least width") << 639 << 260;
        QTest::newRow("a roomier window") << 899 << 330;
        QTest::newRow("just room for both") << 711 << 330;
    }
    void theInspectorLeavesThePageItsRoom()
    {
        QFETCH(int, width);
        QFETCH(int, column);
        Frame f;
        f.window->resize(width, 620);
        QTRY_COMPARE(f.view->width(), width);
        QTest::mouseClick(f.view->toolbarButton("reader.inspector"), Qt::LeftButton);
        QTRY_VERIFY(f.view->inspector()->isVisible());
        auto* split = qobject_cast<QSplitter*>(f.view->inspector()->parentWidget());
        QVERIFY(split);
        const QList<int> sizes = split->sizes();
        QCOMPARE(sizes.size(), 2);
        QCOMPARE(sizes.at(1), column);
        QVERIFY(sizes.at(0) + sizes.at(1) <= split->width());
        QVERIFY(sizes.at(0) >= 378);
        QVERIFY(f.view->inspector()->width() >= f.view->inspector()->minimumWidth());
    }

    // The inspector column is read after the page it stands beside, as it
    // is shown, not before it.
    void theInspectorIsReadAfterThePage()
    {
        Frame f;
        QTest::mouseClick(f.view->toolbarButton("reader.inspector"), Qt::LeftButton);
        QTRY_VERIFY(f.view->inspector()->isVisible());
        auto* split = qobject_cast<QSplitter*>(f.view->inspector()->parentWidget());
        QVERIFY(split);
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(split);
        QList<QObject*> panes;
        for (int i = 0; i < read->childCount(); ++i)
            if (QObject* pane = read->child(i)->object(); pane == split->widget(0) || pane == split->widget(1))
                panes << pane;
        QCOMPARE(panes, (QList<QObject*>{split->widget(0), f.view->inspector()}));
        QVERIFY(split->widget(0)->isAncestorOf(f.view->column()));
    }

    void pauseRule_data()
    {
        QTest::addColumn<ReaderView::PauseState>("state");
        QTest::addColumn<bool>("opens");
        QTest::newRow("resting") << ReaderView::PauseState{.resting = true} << true;
        QTest::newRow("not resting") << ReaderView::PauseState{} << false;
        QTest::newRow("opening a path") << ReaderView::PauseState{.resting = true, .openingPath = true} << false;
        QTest::newRow("paths shown") << ReaderView::PauseState{.resting = true, .showsPaths = true} << false;
        QTest::newRow("a sheet open") << ReaderView::PauseState{.resting = true, .sheetOpen = true} << false;
        QTest::newRow("powers open") << ReaderView::PauseState{.resting = true, .targetSet = true} << false;
    }
    void pauseRule()
    {
        QFETCH(ReaderView::PauseState, state);
        QTEST(ReaderView::opensHearth(state), "opens");
    }

    void aRestingStoryOpensOnItsPausePage()
    {
        Frame f([](Json& story) { story["reader"] = restMarker(); });
        QTRY_VERIFY(f.powers.target().has_value());
        QCOMPARE(f.powers.target()->screen, ReaderPowerScreen::hearth);
    }

    void thePausePageWaitsForTheOpenedPath()
    {
        Frame f([](Json& story) { story["reader"] = restMarker(); }, true);
        QVERIFY(testsupport::laterRequestAnswered(f.h.store()));
        QVERIFY(!f.powers.target());
        f.powers.setOpeningPath(std::nullopt);
        QTRY_VERIFY(f.powers.target().has_value());
        QCOMPARE(f.powers.target()->screen, ReaderPowerScreen::hearth);
    }

    void aScreenPutInAShownWindowLaysItsTextOutOnce_data()
    {
        QTest::addColumn<bool>("turnBetween");
        QTest::newRow("placed as it is made") << false;
        // The shell builds a reading screen in one turn and shows it in a
        // later one: what the making posted runs while it is still hidden.
        QTest::newRow("placed a turn after it is made") << true;
    }

    void aScreenPutInAShownWindowLaysItsTextOutOnce()
    {
        QFETCH(bool, turnBetween);
        ScreenForShownWindow screen;
        QVERIFY(screen.make());
        const QList<ProseView*> texts = screen.view->findChildren<ProseView*>();
        QVERIFY(texts.size() >= 3);
        for (ProseView* text : texts)
            text->installEventFilter(&screen.widths);
        if (turnBetween) {
            QCoreApplication::processEvents();
            QVERIFY(!screen.view->isVisible());
        }
        QVERIFY(screen.place());
        for (ProseView* text : texts)
            QCOMPARE(screen.widths.given.value(text), QList<int>{text->width()});
    }

    void aScreenMadeInStepsIsTheScreenMadeWhole()
    {
        // Made under the shell's cover, the screen makes its passages' rows in
        // a step while hidden and shows its column in another once shown:
        // each text is still laid out once, at its own width, the composer
        // stays where it stands, and the column opens at its end, as on a
        // screen made whole.
        ScreenForShownWindow whole;
        QVERIFY(whole.make());
        QVERIFY(whole.place());
        QVERIFY(!whole.view->nextHiddenStep());
        QVERIFY(!whole.view->nextShownStep());

        ScreenForShownWindow stepped;
        QVERIFY(stepped.make(true));
        ReaderView* view = stepped.view;
        QVERIFY(view->findChildren<PassageView*>().isEmpty());
        QVERIFY(view->composer());
        QCOMPARE(view->toolbarIdentifiers(), whole.view->toolbarIdentifiers());
        QVERIFY(view->nextHiddenStep());
        QVERIFY(!view->nextHiddenStep());
        const QList<ProseView*> texts = view->findChildren<ProseView*>();
        QCOMPARE(texts.size(), whole.view->findChildren<ProseView*>().size());
        QVERIFY(texts.size() >= 3);
        for (ProseView* text : texts)
            text->installEventFilter(&stepped.widths);
        QCoreApplication::processEvents();
        QVERIFY(!view->isVisible());

        stepped.layout->addWidget(view);
        view->show();
        QCoreApplication::processEvents();
        QVERIFY(!view->column()->isVisible());
        const QRect composerBefore(view->composer()->mapTo(view, QPoint()), view->composer()->size());
        FirstDrawing first(view->column());
        QVERIFY(view->nextShownStep());
        QVERIFY(!view->nextShownStep());
        QVERIFY(view->column()->isVisible());
        QTRY_VERIFY(first.drawn);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(QRect(view->composer()->mapTo(view, QPoint()), view->composer()->size()), composerBefore);
        for (ProseView* text : texts)
            QCOMPARE(stepped.widths.given.value(text), QList<int>{text->width()});

        QStringList rows;
        for (const PassageView* row : view->column()->rows())
            rows << row->turnID();
        QStringList wholeRows;
        for (const PassageView* row : whole.view->column()->rows())
            wholeRows << row->turnID();
        QCOMPARE(rows, wholeRows);
        QVERIFY(view->column()->foot()->footPassage());
        QCOMPARE(view->column()->foot()->footPassage()->turnID(),
                 whole.view->column()->foot()->footPassage()->turnID());
        QCOMPARE(QRect(view->composer()->mapTo(view, QPoint()), view->composer()->size()),
                 QRect(whole.view->composer()->mapTo(whole.view, QPoint()), whole.view->composer()->size()));
        const QScrollBar* bar = view->column()->pane()->verticalScrollBar();
        const QScrollBar* wholeBar = whole.view->column()->pane()->verticalScrollBar();
        QTRY_COMPARE(bar->value(), bar->maximum());
        QTRY_COMPARE(bar->maximum(), wholeBar->maximum());
        QCOMPARE(view->column()->footInView(), whole.view->column()->footInView());
    }

    void aPassageIsNotLaidOutForTheHeightOfItsHint()
    {
        // A passage's row asks its text's height for the width it gives it
        // (its own width, and the width its column's size hint asks of it);
        // the height in the text's own size hint, which the row never reads,
        // costs no layout of the whole text at a third width.
        ScreenForShownWindow screen;
        QVERIFY(screen.make());
        QVERIFY(screen.place());
        const QList<PassageView*> rows = screen.view->findChildren<PassageView*>();
        QVERIFY(rows.size() >= 3);
        for (PassageView* row : rows) {
            const ProseView* text = row->prose();
            QVERIFY(text);
            QVERIFY(text->isMeasured(text->width()));
            QList<int> elsewhere;
            for (int width = 1; width <= 2000; ++width)
                if (width != text->width() && text->isMeasured(width))
                    elsewhere.append(width);
            QVERIFY2(elsewhere.size() <= 1, qPrintable(row->objectName()));
        }
    }

    void realLengthPassagesAreLaidOutOnlyAtTheirOwnWidths()
    {
        // Passages of a real length fill the column's size hint with their
        // first paragraphs: each text drawn is laid out at its own width
        // alone, neither for the hint's width nor at a new widget's width.
        ScreenForShownWindow screen({.turns = 3, .shape = [](storyhost::HostState&, Json& story) {
                                         int sequence = 0;
                                         for (Json& turn : story["turns"])
                                             turn["variants"][0]["quillmere"] = realLengthPassage(++sequence);
                                     }});
        QVERIFY(screen.make());
        const QList<PassageView*> rows = screen.view->findChildren<PassageView*>();
        QVERIFY(rows.size() >= 3);
        QHash<const ProseView*, QList<int>> laidOutAt;
        for (PassageView* row : rows) {
            ProseView* text = row->prose();
            QVERIFY(text);
            QVERIFY(text->document()->characterCount() > 1000);
            connect(text->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, text,
                    [&laidOutAt, text] { laidOutAt[text].append(int(text->document()->textWidth())); });
        }
        QVERIFY(screen.place());
        for (PassageView* row : rows) {
            const ProseView* text = row->prose();
            QVERIFY(text->isMeasured(text->width()));
            QList<int> measuredElsewhere;
            for (int width = 1; width <= 2000; ++width)
                if (width != text->width() && text->isMeasured(width))
                    measuredElsewhere.append(width);
            QCOMPARE(measuredElsewhere, QList<int>());
            QList<int> widths = laidOutAt.value(text);
            widths.removeAll(text->width());
            QCOMPARE(widths, QList<int>());
        }
    }

    void passagesAboveTheOpeningPlaceAreLaidOutOnceItIsDrawn_data()
    {
        QTest::addColumn<bool>("shortLatest");
        QTest::addColumn<QList<bool>>("measuredWhenDrawn");
        // The latest passage fills the view: the two above it are out of view.
        QTest::newRow("latest fills the view") << false << QList<bool>{false, false};
        // A short latest passage leaves the end of the one above it in view.
        QTest::newRow("one above is in view") << true << QList<bool>{false, true};
    }

    void passagesAboveTheOpeningPlaceAreLaidOutOnceItIsDrawn()
    {
        // A story of long passages opens at its end. What is drawn first is
        // laid out exactly; the passages out of view above it are laid out
        // after that first drawing, each at its own width, and what is in
        // view stays where it was drawn.
        QFETCH(bool, shortLatest);
        QFETCH(QList<bool>, measuredWhenDrawn);
        ScreenForShownWindow screen({.turns = 3, .shape = [shortLatest](storyhost::HostState&, Json& story) {
                                         int sequence = 0;
                                         for (Json& turn : story["turns"]) {
                                             ++sequence;
                                             turn["variants"][0]["quillmere"] =
                                                 shortLatest && sequence == 3 ? std::string("The gate opens.")
                                                                              : thousandWordPassage(sequence);
                                         }
                                     }});
        QVERIFY(screen.make());
        ReadingColumn* column = screen.view->column();
        FirstDrawing first(column);
        QVERIFY(screen.place());
        QVERIFY(first.drawn);
        QCOMPARE(first.rowsMeasured, measuredWhenDrawn);
        QVERIFY(first.latestMeasured);
        const QList<PassageView*> rows = column->rows();
        for (const PassageView* row : rows) {
            const ProseView* text = row->prose();
            QVERIFY(text->document()->characterCount() > ProseView::laterFrom);
            QTRY_VERIFY(text->isMeasured(text->width()));
            QVERIFY(!text->measuresLater());
            for (int width = 1; width <= 2000; ++width)
                QVERIFY(width == text->width() || !text->isMeasured(width));
        }
        const PassageView* latest = column->foot()->footPassage();
        QVERIFY(latest);
        QTRY_COMPARE(latest->mapTo(column->pane()->viewport(), QPoint()).y(), first.latestAt);
        const QScrollBar* bar = column->pane()->verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum());
    }

    void thePassageAtTheOpeningPlaceIsLaidOutAfterTheScreenIsShown()
    {
        // Building and showing the screen and laying out the long passage it
        // opens at were one long turn of the event loop: the passage is laid
        // out in a turn after the one that shows the screen, before it is
        // first drawn, at its own width alone.
        ScreenForShownWindow screen(thousandWordTurns());
        QVERIFY(screen.make());
        ReadingColumn* column = screen.view->column();
        const PassageView* latest = column->foot()->footPassage();
        QVERIFY(latest);
        const ProseView* text = latest->prose();
        QVERIFY(text->document()->characterCount() > ProseView::laterFrom);
        FirstDrawing first(column);
        screen.layout->addWidget(screen.view);
        screen.view->show();
        QVERIFY(text->isVisible());
        QVERIFY(text->measuresLater());
        QVERIFY(!text->isMeasured(text->width()));
        QTRY_VERIFY(first.drawn);
        QVERIFY(first.latestMeasured);
        QVERIFY(!text->measuresLater());
        for (int width = 1; width <= 2000; ++width)
            QVERIFY(width == text->width() || !text->isMeasured(width));
        const QScrollBar* bar = column->pane()->verticalScrollBar();
        QTRY_COMPARE(latest->mapTo(column->pane()->viewport(), QPoint()).y(), first.latestAt);
        QCOMPARE(bar->value(), bar->maximum());
    }

    void theTextsAboveTheOpeningPlaceAreLaidOutOneAPass()
    {
        // The passages out of view above the place a story opens at are laid
        // out after its first drawing, one in a pass of the event loop: all
        // of them in one pass held the window for as long as they all took.
        ScreenForShownWindow screen(thousandWordTurns());
        QVERIFY(screen.make());
        ReadingColumn* column = screen.view->column();
        // A pass begins as the loop is about to wait, or is run once without waiting.
        int pass = 0;
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        QObject passes;
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &passes, [&pass] { ++pass; });
        connect(dispatcher, &QAbstractEventDispatcher::awake, &passes, [&pass] { ++pass; });
        const QList<PassageView*> rows = column->rows();
        QList<int> measuredIn;
        for (const PassageView* row : rows)
            connect(row->prose(), &ProseView::measured, &passes, [&] { measuredIn.append(pass); });
        FirstDrawing first(column);
        QVERIFY(screen.place());
        QVERIFY(first.drawn);
        QCOMPARE(first.rowsMeasured, QList<bool>(rows.size(), false));
        for (const PassageView* row : rows)
            QTRY_VERIFY(row->prose()->isMeasured(row->prose()->width()));
        QCOMPARE(measuredIn.size(), rows.size());
        QVERIFY(rows.size() >= 2);
        for (qsizetype i = 1; i < measuredIn.size(); ++i)
            QVERIFY2(measuredIn[i] != measuredIn[i - 1], "two texts were laid out in one pass");
    }

    void aRestMarkerSetWhileOpen()
    {
        Frame f;
        QVERIFY(testsupport::laterRequestAnswered(f.h.store()));
        QVERIFY(!f.powers.target());
        {
            auto guard = f.h.host().lock();
            Json& story = *storyhost::findStory(f.h.host().state(), "s1");
            story["reader"] = restMarker();
            story["revision"] = story["revision"].get<int>() + 1;
        }
        finish(f.h.store().refreshStory());
        QTRY_VERIFY(f.powers.target().has_value());
        QCOMPARE(f.powers.target()->screen, ReaderPowerScreen::hearth);
    }
};

QTEST_MAIN(TestReaderView)
#include "tst_readerview.moc"
