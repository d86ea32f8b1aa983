// The inspector's cast pane as a reader uses it, on the demo story on the
// stand-in host: cards and their actions, portraits made, redrawn and
// removed, the automatic-portraits switch and the cast editor.

#include "cast/autoportraitsrow.h"
#include "windowtesting.h"
#include "cast/castcards.h"
#include "cast/casteditorview.h"
#include "common/changedelsewhere.h"
#include "cast/castpane.h"
#include "cast/castportraitheader.h"
#include "democast.h"
#include "faults.h"
#include "disclosure.h"
#include "emberbutton.h"
#include "laterrequest.h"
#include "glyphbutton.h"
#include "inkfield.h"
#include "inklabel.h"
#include "inspector/storyinspectorview.h"
#include "inspectortesting.h"
#include "picturebombs.h"
#include "picturebudget.h"
#include "pictures.h"
#include "scrolltesting.h"
#include "selectchip.h"
#include "tokeneditor.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include <algorithm>

using namespace inspectortesting;
using storyhost::Json;

namespace {

// The demo story with its portraits, open in a store, shown in an inspector on its cast pane.
struct CastScreen {
    // Declared before the view so that it is destroyed after it: members go in reverse order, and
    // the view is built on this harness's store.
    testsupport::StoreHarness h;
    std::unique_ptr<StoryInspectorView> view;

    // The screen is ready once the constructor returns: host seeded, story open in the store, view
    // shown on the cast pane. `prepare` may change the host's state first. It runs after the demo
    // is seeded and before the first request, so its changes are already there when the story is
    // opened.
    explicit CastScreen(std::function<void(storyhost::HostState&)> prepare = {})
    {
        {
            // The inner block limits the lock to the seeding, so it is released before the store
            // sends its first request.
            auto guard = h.host().lock();
            storyhost::seedInspectorDemo(h.host().state());
            storyhost::seedCastDemo(h.host().state());
            // Nothing pending unless a test asks for it: the poll would race the checks.
            h.host().state().pendingPortraits.clear();
            // This runs after the pending list is cleared, so a test can put entries back, as
            // pendingCharacterShowsThePlaceholder does. An empty std::function tests false here;
            // calling it would throw.
            if (prepare)
                prepare(h.host().state());
        }
        finish(store().probe({.announced = true, .catchUp = true}));
        finish(store().open(QString::fromStdString(storyhost::kInspectorDemoID)));
        // A QVERIFY would only leave this constructor, and the test would carry on with a
        // half-built screen. The lines below dereference the optional story, so the run has to
        // stop here.
        if (!store().story())
            qFatal("The story did not open.");
        view = std::make_unique<StoryInspectorView>(store(), StoryInspectorView::Placement::column);
        // The view shows the story it is handed. When a test changes the story through the store,
        // it calls adopt() to hand the new one over.
        view->setStory(*store().story());
        view->setPane(StoryInspectorView::Pane::cast);
        view->resize(380, 900);
        view->show();
        // Forgets the probe and the opening, so a test counts only what it causes itself. The
        // portraits' own reads still come after this point: fourBombPortraitsStayUnderTheBudget
        // waits for four of them.
        h.host().clearRequests();
    }
    StoryStore& store() { return h.store(); }
    CastPane* pane() { return view->findChild<CastPane*>(); }
    // Looks a control up by object name below the view. The tests also use it to show that
    // something is absent, so a missing name gives null and a test that needs the control must
    // check for it.
    template <class T = QWidget> T* find(const QString& name) { return testsupport::control<T>(view.get(), name); }
    // Hands the store's current story to the view, as is needed after a change the host has
    // accepted. The store must hold a story.
    void adopt()
    {
        view->setStory(*store().story());
    }
    // Searches from the newest request back, so a repeated call to the same path gives its last
    // body. The path is the real one with the story's id, while count() and hold() are given route
    // patterns. Without a match the result is a null Json, so callers first wait for a sign that
    // the request was made.
    Json lastBody(const std::string& method, const std::string& path)
    {
        const auto requests = h.host().requests();
        for (auto it = requests.rbegin(); it != requests.rend(); ++it)
            if (it->method == method && it->path == path)
                return Json::parse(it->body);
        return Json();
    }
};

// Joins the texts of the labels that would be visible if `root` were, one per line. Hidden labels
// are left out, so a text found in the result is one the reader could see.
QString dialogLabelText(QWidget* root)
{
    QStringList texts;
    for (InkLabel* label : root->findChildren<InkLabel*>())
        if (label->isVisibleTo(root))
            texts.append(label->text());
    return texts.join(QLatin1Char('\n'));
}

} // namespace

// Qt Test runs each private slot as a test, apart from the _data slot, which supplies rows. Each
// test builds its own CastScreen, so they share no host, store or view and can run alone.
// PictureBudget::shared() does live on between them, so the test that uses it measures from a
// starting value.
class TestCastPane : public QObject {
    Q_OBJECT
private slots:
    void showsTheCastInOrder();
    void pendingNoteNeedsChangesAndTurns();
    void actionsSetTheInspectorsFields();
    void removeGoesThroughTheConfirmation();
    void cardsStayOnTheirCharactersAfterCastChanges();
    void aMemoryOutOfStepOffersNoPortrait();
    void addIsDisabledWhileACastChangeRuns();
    void portraitsShowAndActionsReachTheHost();
    void oldPictureStaysUntilTheNewVersionDecodes();
    void undecodableBytesLeaveTheEmptySquare();
    void fourBombPortraitsStayUnderTheBudget();
    void drawingsThatGrowOrMultiplyLeaveTheirSquaresEmpty();
    void noActionsWithoutAvailabilityOrID();
    void pendingCharacterShowsThePlaceholder();
    void cardsAreReusedAcrossStories();
    void portraitButtonsStackWhenTheRowDoesNotFit();
    void portraitButtonsStackWhenTheCardChangesState();
    void aLongUnbrokenNameIsCutNotTheButtons();
    void autoPortraitsSendsOnlyItsKey();
    // Qt Test pairs this with autoPortraitsPresence by name and runs that test once for each row.
    void autoPortraitsPresence_data();
    void autoPortraitsPresence();
    void editorSavesTheCharacter();
    void editorKeepsEditsOnRefusal();
    void editorTakesNoEditsWhileItsChangeIsOnItsWay();
    void editorVoiceAndSecondShowing();
    void protagonistPronounsAreNeeded();
};

void TestCastPane::showsTheCastInOrder()
{
    CastScreen s;
    QVERIFY(s.pane());
    QCOMPARE(s.pane()->cardIdentifiers(),
             (QStringList{"cast.protagonist", "cast.companion.0", "cast.companion.1", "cast.other.0",
                          "cast.storyteller.character_ferryman"}));
    // Memory ids by position: companion 0 is memory character 1.
    QVERIFY(s.find("cast.portrait.character_mara"));
    // Only the companions carry a remove button; the protagonist and the others in the story have
    // an edit button but cannot be taken out here.
    QVERIFY(s.find<QAbstractButton>("cast.companion.0.remove"));
    QVERIFY(!s.find<QAbstractButton>("cast.protagonist.remove"));
    QVERIFY(!s.find<QAbstractButton>("cast.other.0.remove"));
    QVERIFY(s.find<QAbstractButton>("cast.storyteller.character_ferryman.edit"));
    // The demo keeps this name as "  Mara  ", as editorSavesTheCharacter finds in the name field,
    // so the button's name leaves the surrounding spaces out.
    QCOMPARE(s.find<QAbstractButton>("cast.companion.0.edit")->accessibleName(), QStringLiteral("Edit Mara"));
    // Visuals are off in the demo: no visual-bible button anywhere.
    QVERIFY(s.view->findChildren<GlyphButton*>().isEmpty());
}

void TestCastPane::pendingNoteNeedsChangesAndTurns()
{
    CastScreen s;
    QWidget* note = s.find("cast.pending");
    QVERIFY(note->isVisibleTo(s.view.get()));
    // Both halves start from a fresh copy of the store's story, so just one condition fails at a
    // time: first changes without turns, then turns without changes. Reusing the first copy would
    // leave both missing and prove nothing about the second.
    Domain::Story story = *s.store().story();
    story.turns.clear();
    s.view->setStory(story);
    QVERIFY(!note->isVisibleTo(s.view.get()));
    story = *s.store().story();
    story.seed.castChanges.clear();
    s.view->setStory(story);
    QVERIFY(!note->isVisibleTo(s.view.get()));
}

void TestCastPane::actionsSetTheInspectorsFields()
{
    CastScreen s;
    Domain::Story story = *s.store().story();
    // The demo has visuals off and then shows no glyph button, so the visual-bible part below
    // needs them switched on. Only this copy changes; the store and the host keep theirs.
    story.settings.visualsEnabled = true;
    s.view->setStory(story);

    // Companions are addressed by their place in the seed, counted from 0, so the button of
    // companion 1 opens the second one, Tobin.
    QTest::mouseClick(s.find<QAbstractButton>("cast.companion.1.edit"), Qt::LeftButton);
    QVERIFY(s.view->castEditing());
    QCOMPARE(s.view->castEditing()->id(), QStringLiteral("companion-1"));
    QCOMPARE(s.view->castEditing()->dossier.name, QStringLiteral("Tobin"));
    // Cleared after each step, so that the next check cannot pass on the value the previous click
    // left behind.
    s.view->setCastEditing(std::nullopt);

    // A storyteller's character is identified by its memory id, not by a position, and the dossier
    // carries that id along.
    QTest::mouseClick(s.find<QAbstractButton>("cast.storyteller.character_ferryman.edit"), Qt::LeftButton);
    QCOMPARE(s.view->castEditing()->id(), QStringLiteral("storyteller-character_ferryman"));
    QCOMPARE(s.view->castEditing()->dossier.storytellerID, QStringLiteral("character_ferryman"));
    s.view->setCastEditing(std::nullopt);

    QTest::mouseClick(s.find<QAbstractButton>("cast.add"), Qt::LeftButton);
    QCOMPARE(s.view->castEditing()->id(), QStringLiteral("companion-new"));
    // Adding opens the same editor on a blank dossier. Nothing is in the story yet, which is why
    // its id is "companion-new" and has no index.
    QVERIFY(s.view->castEditing()->dossier == Domain::CharacterSeed{});
    s.view->setCastEditing(std::nullopt);

    // The other's card opens the bible of memory character C + 1 + 0 = 3.
    GlyphButton* bible = nullptr;
    for (GlyphButton* b : s.find("cast.other.0")->findChildren<GlyphButton*>())
        bible = b;
    QVERIFY(bible);
    // C in the sum above is the number of companions, 2 here. Place 0 is the protagonist, 1 and 2
    // are Mara and Tobin, so the first of the others is at 3, The Registrar.
    QCOMPARE(bible->accessibleName(), QStringLiteral("Visual bible for The Registrar"));
    emit bible->triggered();
    QVERIFY(s.view->visualBibleFor());
    QCOMPARE(s.view->visualBibleFor()->id, QStringLiteral("character_registrar"));
}

void TestCastPane::removeGoesThroughTheConfirmation()
{
    CastScreen s;
    // Taken before the click, because the request must name the revision the reader was looking
    // at, and the store's story is replaced once the change is answered.
    const qint64 revision = s.store().story()->revision;
    QTest::mouseClick(s.find<QAbstractButton>("cast.companion.1.remove"), Qt::LeftButton);
    // The button itself changes nothing in the story. It notes which companion is meant and opens
    // the box; the request follows from the box's own button.
    QCOMPARE(s.view->removingCompanion(), std::optional<int>(1));
    QMessageBox* box = s.view->removalBox();
    QVERIFY(box);
    QTest::mouseClick(box->findChild<QAbstractButton*>("cast.remove.confirm"), Qt::LeftButton);
    // The request leaves in a later turn of the event loop. Waiting for it here is also what makes
    // it possible to read its body below.
    QTRY_COMPARE(s.h.host().count("PATCH", castRoute), 1);
    const Json body = s.lastBody("PATCH", "/v1/stories/demo-inspector/cast");
    QCOMPARE(body["remove"].get<bool>(), true);
    QCOMPARE(body["index"].get<int>(), 1);
    QCOMPARE(body["expectedRevision"].get<qint64>(), revision);
    // The request having arrived does not mean it was answered, so the store's story needs a wait
    // of its own before the view can adopt it.
    QTRY_COMPARE(s.store().story()->seed.companions.size(), 1);
    s.adopt();
    QVERIFY(!s.find("cast.companion.1"));
}

void TestCastPane::cardsStayOnTheirCharactersAfterCastChanges()
{
    CastScreen s;
    // The first companion is removed, not the last, because this moves Tobin from place 1 to place
    // 0. A card that was kept by place alone would go on showing Mara's portrait and act on her
    // id.
    QTest::mouseClick(s.find<QAbstractButton>("cast.companion.0.remove"), Qt::LeftButton);
    QTest::mouseClick(s.view->removalBox()->findChild<QAbstractButton*>("cast.remove.confirm"), Qt::LeftButton);
    QTRY_COMPARE(s.store().story()->seed.companions.size(), 1);
    s.adopt();
    // The Registrar is one card; the writer's Ferryman still has his own.
    QCOMPARE(s.pane()->cardIdentifiers(), (QStringList{"cast.protagonist", "cast.companion.0", "cast.other.0",
                                                       "cast.storyteller.character_ferryman"}));
    // Tobin's card is Tobin's: not Mara's portrait, and his own button.
    QWidget* tobin = s.find("cast.companion.0");
    // The card may have dropped its picture widget or only hidden it; either will do, as long as
    // no portrait shows on Tobin's card.
    QVERIFY(!tobin->findChild<CastPortraitImage*>() || !tobin->findChild<CastPortraitImage*>()->isVisibleTo(tobin));
    QVERIFY(!s.find<CastPortraitImage>("cast.portrait.character_mara"));
    auto* make = tobin->findChild<QAbstractButton*>("cast.portrait.make.character_tobin");
    QVERIFY(make && make->isVisibleTo(tobin));
    QCOMPARE(make->accessibleName(), QStringLiteral("Make a portrait of Tobin"));
    // With one companion left, the first of the others is at memory place 1 + 1 + 0 = 2, down from
    // 3. Finding the registrar's id here shows that the memory moved along with the seed.
    QVERIFY(s.find("cast.other.0")->findChild<QAbstractButton*>("cast.portrait.make.character_registrar"));

    // A companion added takes the next place in the memory, and its card asks for its own portrait.
    HostAPI::UpdateCastRequest add;
    add.target = HostAPI::UpdateCastRequest::Target::companion;
    // Read again from the store, since the removal above has already changed the story this test
    // began with.
    add.expectedRevision = s.store().story()->revision;
    add.character = Domain::CharacterSeed{.name = QStringLiteral("Rook")};
    finish(s.store().updateCast(add));
    s.adopt();
    QWidget* rook = s.find("cast.companion.1");
    QVERIFY(rook);
    auto* makeRook = rook->findChild<QAbstractButton*>("cast.portrait.make.character_rook");
    QVERIFY(makeRook && makeRook->isVisibleTo(rook));
    QCOMPARE(makeRook->accessibleName(), QStringLiteral("Make a portrait of Rook"));
    QTest::mouseClick(makeRook, Qt::LeftButton);
    // The click must lead to one request. It is waited for before its body is read, which has to
    // name Rook and not the character who held this place before.
    QTRY_COMPARE(s.h.host().count("POST", "/v1/stories/:id/portraits"), 1);
    QCOMPARE(s.lastBody("POST", "/v1/stories/demo-inspector/portraits")["characterId"].get<std::string>(),
             std::string("character_rook"));
    // Rook now has memory place 2 and the registrar is back at 3. If the two lists disagreed, the
    // newcomer could turn up a second time, as one of the others or among the storyteller's
    // characters.
    QCOMPARE(s.pane()->cardIdentifiers().count(QStringLiteral("cast.other.0")), 1);
    QVERIFY(!s.pane()->cardIdentifiers().contains(QStringLiteral("cast.storyteller.character_rook")));
}

void TestCastPane::aMemoryOutOfStepOffersNoPortrait()
{
    CastScreen s;
    // Mara's picture has to be there first, or its absence further down would show nothing.
    QTRY_VERIFY(s.find<CastPortraitImage>("cast.portrait.character_mara"));
    // The seed lost Mara, the memory did not follow: every card past her is out of step.
    Domain::Story story = *s.store().story();
    // The memory still reads Ada, Mara, Tobin, The Registrar. The card of companion 0 is now
    // Tobin's but its place, 1, holds Mara; the first of the others looks at 1 + 1 + 0 = 2 and
    // meets Tobin. Offering a portrait on either card would draw the wrong person.
    story.seed.companions.removeFirst();
    s.view->setStory(story);
    for (const QString& card : {QStringLiteral("cast.companion.0"), QStringLiteral("cast.other.0")}) {
        CastPortraitHeader* header = s.find(card)->findChild<CastPortraitHeader*>();
        QVERIFY(!header->image());
        QVERIFY(!header->actions()->isVisibleTo(s.view.get()));
        // Each button is checked as well as the row that holds them, and the message names the
        // card and the button that was left showing.
        for (QAbstractButton* button : header->findChildren<QAbstractButton*>())
            QVERIFY2(!button->isVisibleTo(s.view.get()), qPrintable(card + QLatin1Char(' ') + button->objectName()));
    }
    QVERIFY(!s.find<CastPortraitImage>("cast.portrait.character_mara"));
    // The reader's own card still agrees with its record.
    QVERIFY(s.find<CastPortraitImage>("cast.portrait.character_ada"));
}

void TestCastPane::addIsDisabledWhileACastChangeRuns()
{
    CastScreen s;
    // Holding the answer keeps the change under way for as long as the checks need. Without it the
    // busy state could be over before it was looked at.
    auto held = s.h.host().hold("PATCH", castRoute);
    HostAPI::UpdateCastRequest request;
    request.target = HostAPI::UpdateCastRequest::Target::companion;
    request.character = Domain::CharacterSeed{};
    auto task = s.store().updateCast(request);
    QTRY_VERIFY(s.store().isBusy(StoryStore::Busy::cast));
    QVERIFY(!s.find<QAbstractButton>("cast.add")->isEnabled());
    // Only adding waits for the running change; a card can still be opened for editing.
    QVERIFY(s.find<QAbstractButton>("cast.companion.0.edit")->isEnabled());
    // The release has to come before finish(), which waits for the task: the task cannot end while
    // its answer is held.
    held->release();
    finish(std::move(task));
    QVERIFY(s.find<QAbstractButton>("cast.add")->isEnabled());
}

void TestCastPane::portraitsShowAndActionsReachTheHost()
{
    CastScreen s;
    auto* image = s.find<CastPortraitImage>("cast.portrait.character_ada");
    QVERIFY(image);
    QCOMPARE(image->accessibleName(), QStringLiteral("Portrait of Ada"));
    // The picture widget is there as soon as the story names a portrait, but its pixels come with
    // a later answer, so this is waited for.
    QTRY_VERIFY(image->hasImage());
    // The registrar has no portrait: "Make portrait".
    auto* make = s.find<QAbstractButton>("cast.portrait.make.character_registrar");
    QVERIFY(make && make->isVisibleTo(s.view.get()));
    QCOMPARE(make->accessibleName(), QStringLiteral("Make a portrait of The Registrar"));
    auto held = s.h.host().hold("POST", "/v1/stories/:id/portraits");
    QTest::mouseClick(make, Qt::LeftButton);
    QTRY_COMPARE(s.store().drawingPortrait(), std::optional<QString>(QStringLiteral("character_registrar")));
    // "Drawing…" stands in, and every card's portrait buttons are disabled.
    QVERIFY(!make->isVisibleTo(s.view.get()));
    for (CastPortraitHeader* header : s.view->findChildren<CastPortraitHeader*>())
        QVERIFY(!header->actions()->isEnabled());
    QVERIFY(s.view->findChild<QWidget*>("cast.other.0")->findChildren<InkLabel*>().size() > 0);
    held->release();
    // No adopt() is needed here: the pane follows the store's portraits by itself, and only
    // changes to the story have to be handed over.
    QTRY_VERIFY(s.find<CastPortraitImage>("cast.portrait.character_registrar"));
    QVERIFY(s.find<QAbstractButton>("cast.portrait.redraw.character_registrar")->isVisibleTo(s.view.get()));

    QTest::mouseClick(s.find<QAbstractButton>("cast.portrait.remove.character_registrar"), Qt::LeftButton);
    // The store drops the portrait first and the card follows, so each has its own wait.
    QTRY_VERIFY(!s.store().portraits().contains(QStringLiteral("character_registrar")));
    QTRY_VERIFY(!s.find<CastPortraitImage>("cast.portrait.character_registrar"));
    QCOMPARE(s.h.host().count("DELETE", "/v1/stories/:id/portraits/:characterId"), 1);
}

// With every portrait served as a tiny file announcing 8000 × 8000 pixels,
// opening the story once took the app from 708 MB to 1,847 MB. Each
// portrait is decoded no larger than its square, or refused.
void TestCastPane::fourBombPortraitsStayUnderTheBudget()
{
    const auto bombs = testsupport::pictureBombs();
    const PictureBudget& budget = PictureBudget::shared();
    // The budget is shared by the whole process, so earlier tests may have left something in it.
    // This is read before the screen exists, because showing the screen starts the loading.
    const qint64 before = budget.used();
    // The order matters: character i gets bomb i below, and the checks after loading rely on which
    // kind of file each place received.
    const char* const characters[] = {"character_ada", "character_mara", "character_ferryman",
                                      "character_tobin"};
    CastScreen s([&](storyhost::HostState& state) {
        Json& portraits = state.portraits[storyhost::kInspectorDemoID];
        // The demo has no portrait of Tobin, so he is given one here to make a fourth card that
        // loads a picture.
        portraits["character_tobin"] =
            Json{{"characterId", "character_tobin"}, {"seed", 1003}, {"version", "v1"}};
        for (int i = 0; i < 4; ++i) {
            // Scripted pictures are keyed by character and version, as in "character_tobin@v1".
            // Reading the version from the state keeps the key right whatever version the demo
            // gives the others.
            const std::string label = std::string(characters[i]) + "@" +
                                      portraits[characters[i]]["version"].get<std::string>();
            state.scriptedPictures[label] = {200, bombs[i].second.toStdString()};
        }
    });
    QList<CastPortraitImage*> images;
    for (const char* character : characters) {
        auto* image =
            s.find<CastPortraitImage>(QStringLiteral("cast.portrait.") + QLatin1String(character));
        QVERIFY2(image, character);
        images << image;
    }
    // All four are fetched, including the two that will be refused: the refusal comes from looking
    // at the bytes, not from skipping the request.
    QTRY_COMPARE(s.h.host().count("GET", "/v1/stories/:id/portraits/:characterId"), 4);
    QTRY_VERIFY(
        std::none_of(images.begin(), images.end(), [](auto* image) { return image->isLoading(); }));
    // The GIF and the BMP would be read whole: refused, the square stays empty.
    QVERIFY(!images[0]->hasImage());
    QVERIFY(!images[2]->hasImage());
    // The drawing and the JPEG are read at the square's size.
    const qreal ratio = images[1]->devicePixelRatioF();
    // The square is 72 logical pixels, turned into device pixels and rounded up: 72 at a ratio of
    // 1, 90 at 1.25, 144 at 2.
    const QSize square(int(std::ceil(72 * ratio)), int(std::ceil(72 * ratio)));
    for (CastPortraitImage* image : {images[1], images[3]}) {
        QVERIFY(image->hasImage());
        QCOMPARE(image->image().size(), square);
    }
    // Two pictures remain, at four bytes a pixel: 2 × 72 × 72 × 4 = 41,472 bytes at a ratio of 1.
    // A single one decoded at 8000 × 8000 would take 256,000,000.
    QVERIFY(budget.used() - before <= 2 * square.width() * square.height() * 4);
    // What is in use at the end would not reveal a large picture that was decoded and let go
    // again; the peak does.
    QVERIFY(budget.peak() <= budget.limit());
}

// A compressed drawing of 407 KB inflated to 400 MB inside the drawing
// reader, and the picture worker was busy for a minute; a drawing whose
// groups use each other draws without end. Both are refused at once and
// their squares stay empty; the same drawing compressed honestly shows.
void TestCastPane::drawingsThatGrowOrMultiplyLeaveTheirSquaresEmpty()
{
    // Picture i goes to character i below: the first two are the ones to be refused, the third is
    // the ordinary compressed drawing.
    const QByteArray pictures[] = {testsupport::svgzBomb(), testsupport::useFanOutBomb(),
                                   testsupport::gzipped(testsupport::svgBomb())};
    const char* const characters[] = {"character_ada", "character_mara", "character_ferryman"};
    CastScreen s([&](storyhost::HostState& state) {
        Json& portraits = state.portraits[storyhost::kInspectorDemoID];
        for (int i = 0; i < 3; ++i) {
            // The demo already has portraits of these three, so unlike the test before, no record
            // has to be added, only the bytes for the version each one has.
            const std::string label = std::string(characters[i]) + "@" +
                                      portraits[characters[i]]["version"].get<std::string>();
            state.scriptedPictures[label] = {200, pictures[i].toStdString()};
        }
    });
    QList<CastPortraitImage*> images;
    for (const char* character : characters) {
        auto* image =
            s.find<CastPortraitImage>(QStringLiteral("cast.portrait.") + QLatin1String(character));
        QVERIFY2(image, character);
        images << image;
    }
    QTRY_VERIFY(
        std::none_of(images.begin(), images.end(), [](auto* image) { return image->isLoading(); }));
    QVERIFY(!images[0]->hasImage());
    QVERIFY(!images[1]->hasImage());
    // Without this the test would also pass if each compressed drawing were turned away.
    QVERIFY(images[2]->hasImage());
}

void TestCastPane::oldPictureStaysUntilTheNewVersionDecodes()
{
    CastScreen s;
    auto* image = s.find<CastPortraitImage>("cast.portrait.character_mara");
    // The first version must have been decoded before the redraw, or there would be no old picture
    // to keep.
    QTRY_VERIFY(image->hasImage());
    const QImage before = image->image();
    // Placed only now, so that the first read went through. It holds the read of the new picture,
    // not the request that draws it, so the version can change while the bytes are still missing.
    auto held = s.h.host().hold("GET", "/v1/stories/:id/portraits/:characterId");
    QTest::mouseClick(s.find<QAbstractButton>("cast.portrait.redraw.character_mara"), Qt::LeftButton);
    QTRY_COMPARE(image->portrait().version, QStringLiteral("v3"));
    // The new version's bytes are on their way: the old picture stays.
    QVERIFY(image->hasImage());
    QCOMPARE(image->image(), before);
    // The same widget takes the new version. A new one in its place would start empty and the old
    // picture would vanish.
    QCOMPARE(s.find<CastPortraitImage>("cast.portrait.character_mara"), image);
    held->release();
    // QImage compares pixels, so this waits until a different picture is shown, not merely another
    // copy of the same one.
    QTRY_VERIFY(image->image() != before);
}

void TestCastPane::undecodableBytesLeaveTheEmptySquare()
{
    // With no portraits at all, opening the story reads none, and the one read that follows is
    // Tobin's new portrait, which meets the answer scripted below.
    CastScreen s([](storyhost::HostState& state) { state.portraits.erase(storyhost::kInspectorDemoID); });
    // The answer has status 200 and calls itself a PNG, so only the attempt to decode it can find
    // it out.
    s.h.host().script("GET", "/v1/stories/:id/portraits/:characterId",
                      storyhost::faults::rawBody(200, "not a picture", "image/png"), 1);
    QTest::mouseClick(s.find<QAbstractButton>("cast.portrait.make.character_tobin"), Qt::LeftButton);
    QTRY_VERIFY(s.find<CastPortraitImage>("cast.portrait.character_tobin"));
    auto* image = s.find<CastPortraitImage>("cast.portrait.character_tobin");
    QTRY_COMPARE(s.h.host().count("GET", "/v1/stories/:id/portraits/:characterId"), 1);
    // That a picture does not appear cannot be waited for directly: a QTRY on the empty square
    // would pass at once, before the bytes had come. So a later request is seen through to its
    // answer first.
    QVERIFY(testsupport::laterRequestAnswered(s.store()));
    QVERIFY(!image->hasImage());
    // The portrait exists on the host even though its picture could not be read, so the card
    // offers to redraw or remove it, not to make a first one.
    QVERIFY(s.find<QAbstractButton>("cast.portrait.redraw.character_tobin")->isVisibleTo(s.view.get()));
    QVERIFY(s.find<QAbstractButton>("cast.portrait.remove.character_tobin")->isVisibleTo(s.view.get()));
}

void TestCastPane::noActionsWithoutAvailabilityOrID()
{
    CastScreen s([](storyhost::HostState& state) { state.portraitsReady = false; });
    QVERIFY(!s.store().portraitsAvailable());
    // Without portrait drawing, a portrait that already exists is still shown; only the actions
    // go.
    QVERIFY(s.find<CastPortraitImage>("cast.portrait.character_ada"));
    for (CastPortraitHeader* header : s.view->findChildren<CastPortraitHeader*>())
        QVERIFY(!header->actions()->isVisibleTo(s.view.get()));

    // A story whose memory holds no one: no portrait and no actions.
    CastScreen empty;
    Domain::Story story = *empty.store().story();
    // The seed is left alone and this second screen has portrait drawing available, so the missing
    // memory ids are the only reason left for hiding the actions.
    story.continuity.characters.clear();
    empty.view->setStory(story);
    for (CastPortraitHeader* header : empty.view->findChildren<CastPortraitHeader*>()) {
        QVERIFY(!header->actions()->isVisibleTo(empty.view.get()));
        QVERIFY(!header->image());
    }
}

void TestCastPane::pendingCharacterShowsThePlaceholder()
{
    CastScreen s([](storyhost::HostState& state) {
        // One of the two has no portrait yet and the other has, so the same list exercises both
        // ways a pending character can look.
        state.pendingPortraits[storyhost::kInspectorDemoID] = Json::array({"character_registrar", "character_ada"});
        state.portraitPendingReads = 100;
    });
    auto* header = s.find("cast.other.0")->findChild<CastPortraitHeader*>();
    QVERIFY(header->placeholder()->isVisibleTo(s.view.get()));
    QCOMPARE(header->placeholder()->accessibleName(), QStringLiteral("Drawing The Registrar"));
    QVERIFY(!s.find<QAbstractButton>("cast.portrait.make.character_registrar")->isVisibleTo(s.view.get()));
    // Pending but already drawn: the portrait with its two buttons.
    QVERIFY(s.find<QAbstractButton>("cast.portrait.redraw.character_ada")->isVisibleTo(s.view.get()));
    QVERIFY(!s.find("cast.protagonist")->findChild<CastPortraitHeader*>()->placeholder()->isVisibleTo(s.view.get()));
}

void TestCastPane::cardsAreReusedAcrossStories()
{
    CastScreen s;
    QWidget* card = s.find("cast.companion.0");
    auto* image = s.find<CastPortraitImage>("cast.portrait.character_mara");
    // Every portrait in the pane has come: one still on its way when the story
    // is shown again is asked for again, since only a picture that came is kept.
    const auto images = s.view->findChildren<CastPortraitImage*>();
    QVERIFY(images.contains(image));
    QTRY_VERIFY(std::all_of(images.begin(), images.end(), [](auto* each) { return each->hasImage(); }));
    // Counted after the pictures have all come, so that any further read must be caused by showing
    // the story again.
    const int reads = s.h.host().count("GET", "/v1/stories/:id/portraits/:characterId");
    Domain::Story story = *s.store().story();
    // The text is changed so that the story really differs. A card that stayed the same merely
    // because it was never updated would fail the check on its labels.
    story.seed.companions[0].role = QStringLiteral("the one who stayed");
    s.view->setStory(story);
    // Nothing is busy; the signal only makes its listeners go through their update once more, and
    // the cards have to survive that as well.
    emit s.store().busyChanged();
    // Pointers are compared, not contents: a rebuilt card that looks the same would fail here.
    QCOMPARE(s.find("cast.companion.0"), card);
    QCOMPARE(s.find<CastPortraitImage>("cast.portrait.character_mara"), image);
    QVERIFY(image->hasImage());
    QVERIFY(dialogLabelText(card).contains(QStringLiteral("the one who stayed")));
    QCOMPARE(s.h.host().count("GET", "/v1/stories/:id/portraits/:characterId"), reads);
}

void TestCastPane::portraitButtonsStackWhenTheRowDoesNotFit()
{
    CastScreen s;
    auto* header = s.find("cast.companion.0")->findChild<CastPortraitHeader*>();
    QTRY_VERIFY(header->image() && header->image()->hasImage());
    // The wide size comes first, so that the narrow one below shows the buttons changing from a
    // row to a column and not just starting as one.
    s.view->resize(720, 900);
    QTRY_VERIFY(header->actions()->isRow());
    s.view->resize(300, 900);
    QTRY_VERIFY(!header->actions()->isRow());
    // Each button keeps its text on one line, whole.
    auto* remove = s.find<QAbstractButton>("cast.portrait.remove.character_mara");
    QTRY_VERIFY(remove->width() >= remove->sizeHint().width());
    // A row would be about one button high, so twice the height of one means that the two are on
    // separate lines.
    QVERIFY(header->actions()->height() >= 2 * remove->height());
}

void TestCastPane::portraitButtonsStackWhenTheCardChangesState()
{
    CastScreen s;
    // Wide enough for "Make portrait" alone, too narrow for the two buttons a portrait brings.
    s.view->resize(320, 900);
    auto* header = s.find("cast.companion.1")->findChild<CastPortraitHeader*>();
    auto* make = s.find<QAbstractButton>("cast.portrait.make.character_tobin");
    QTRY_VERIFY(make->isVisibleTo(s.view.get()));
    QTRY_VERIFY(make->width() >= make->sizeHint().width());
    // The width stays at 320 from here until the last step. Only the change from one button to two
    // can move them into a column, with no resize to set it off.
    QTest::mouseClick(make, Qt::LeftButton);
    QTRY_VERIFY(s.find<CastPortraitImage>("cast.portrait.character_tobin"));
    auto* redraw = s.find<QAbstractButton>("cast.portrait.redraw.character_tobin");
    auto* remove = s.find<QAbstractButton>("cast.portrait.remove.character_tobin");
    QTRY_VERIFY(redraw->isVisibleTo(s.view.get()) && remove->isVisibleTo(s.view.get()));
    // Never compressed: whole, and in a column under each other.
    QTRY_VERIFY(!header->actions()->isRow());
    QTRY_VERIFY(redraw->width() >= redraw->sizeHint().width() && remove->width() >= remove->sizeHint().width());
    // The column is laid out in a later turn of the event loop.
    QTRY_VERIFY(remove->y() >= redraw->y() + redraw->height());
    QTRY_VERIFY(header->actions()->height() >= redraw->height() + remove->height());
    // Button positions are relative to their own parent, so mapTo brings them into the card's
    // coordinates before they are compared with its rectangle.
    const QRect card = s.find("cast.companion.1")->rect();
    for (QAbstractButton* button : {redraw, remove})
        QVERIFY(card.contains(QRect(button->mapTo(s.find("cast.companion.1"), QPoint(0, 0)), button->size())));
    // Wider again, the two share a row.
    s.view->resize(720, 900);
    QTRY_VERIFY(header->actions()->isRow());
    QTRY_VERIFY(remove->width() >= remove->sizeHint().width());
}

// A companion's name of one long word: the name is cut with an ellipsis and
// read whole from its tooltip and accessible name; "Remove portrait" stays whole.
void TestCastPane::aLongUnbrokenNameIsCutNotTheButtons()
{
    // Twenty letters six times over make 120 without a space, so there is nowhere to wrap between
    // words and the name has to be cut.
    const QString name = QString(QStringLiteral("Maraveldhrinastoquel")).repeated(6);
    CastScreen s([&name](storyhost::HostState& state) {
        Json& story = *storyhost::findStory(state, storyhost::kInspectorDemoID);
        story["seed"]["companions"][0]["name"] = name.toStdString();
        // The memory's record gets the same name as the seed. A card whose seed and memory
        // disagree offers no portrait, as aMemoryOutOfStepOffersNoPortrait shows, and there would
        // be no "Remove portrait" to measure.
        for (Json& character : story["continuity"]["characters"])
            if (character["id"] == "character_mara")
                character["name"] = name.toStdString();
    });
    QAbstractButton* remove = nullptr;
    // The button is looked up again on each try, since it may not be there yet on the first one.
    QTRY_VERIFY((remove = s.find<QAbstractButton>("cast.portrait.remove.character_mara")) != nullptr
                && remove->isVisibleTo(s.view.get()));
    QTRY_VERIFY(remove->width() >= remove->sizeHint().width());
    QLabel* shown = nullptr;
    // The name labels share one object name, and the text on this one is already cut, so it is
    // found by its accessible name, which stays whole.
    for (QLabel* label : s.view->findChildren<QLabel*>(QStringLiteral("cast.name")))
        if (label->accessibleName() == name)
            shown = label;
    QVERIFY(shown);
    QTRY_VERIFY(shown->text().endsWith(QStringLiteral("\u2026")));
    QVERIFY(shown->toolTip().contains(name));
    // Confirms that the label is narrower than the full name, so the ellipsis is there for want of
    // room.
    QVERIFY(shown->width() < shown->fontMetrics().horizontalAdvance(name));
    // The button lies wholly inside the view, beside or under the name.
    QVERIFY(s.view->rect().contains(QRect(remove->mapTo(s.view.get(), QPoint(0, 0)), remove->size())));
}

void TestCastPane::autoPortraitsSendsOnlyItsKey()
{
    CastScreen s;
    auto* toggle = s.find<QAbstractButton>("cast.autoPortraits");
    QVERIFY(toggle && toggle->isVisibleTo(s.view.get()));
    QCOMPARE(toggle->accessibleName(), QStringLiteral("Automatic portraits"));
    QVERIFY(!toggle->isChecked());
    auto held = s.h.host().hold("PATCH", settingsRoute);
    toggle->click();
    // The click asks for a change but does not flip the switch. It goes on showing the story's
    // setting until a story with the new value is handed to the view.
    QVERIFY(!toggle->isChecked());
    QTRY_VERIFY(!toggle->isEnabled());
    held->release();
    QTRY_VERIFY(toggle->isEnabled());
    // The whole body is compared, so any other setting sent along would fail the test, not just a
    // wrong value.
    QCOMPARE(s.lastBody("PATCH", "/v1/stories/demo-inspector/settings"), Json::parse(R"({"autoPortraits":true})"));
    s.adopt();
    QVERIFY(toggle->isChecked());

    // A refusal leaves the setting shown.
    s.h.host().script("PATCH", settingsRoute, storyhost::Response::error(500, "boom", "No."), 1);
    // The switch is on by now, so this click asks to turn it off; after the refusal it must still
    // be on.
    toggle->click();
    QTRY_VERIFY(!s.store().isBusy(StoryStore::Busy::settings));
    QVERIFY(toggle->isChecked());
}

// The rule the rows spell out is that the switch is shown when portraits are available or the
// setting is on. Only when both are false is it hidden.
void TestCastPane::autoPortraitsPresence_data()
{
    QTest::addColumn<bool>("available");
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("shown");
    QTest::newRow("unavailable and off") << false << false << false;
    QTest::newRow("unavailable but on") << false << true << true;
    QTest::newRow("available and off") << true << false << true;
}

void TestCastPane::autoPortraitsPresence()
{
    QFETCH(bool, available);
    QFETCH(bool, on);
    QFETCH(bool, shown);
    // Availability belongs to the host and has to be set before the store's probe. The setting
    // belongs to the story, so it is changed on a copy and handed to the view.
    CastScreen s([available](storyhost::HostState& state) { state.portraitsReady = available; });
    Domain::Story story = *s.store().story();
    story.settings.autoPortraits = on;
    s.view->setStory(story);
    auto* toggle = s.find<QAbstractButton>("cast.autoPortraits");
    QCOMPARE(toggle->isVisibleTo(s.view.get()), shown);
    QCOMPARE(toggle->isChecked(), on);
}

void TestCastPane::editorSavesTheCharacter()
{
    CastScreen s;
    QTest::mouseClick(s.find<QAbstractButton>("cast.companion.0.edit"), Qt::LeftButton);
    QDialog* sheet = s.view->castSheet();
    QVERIFY(sheet);
    auto* editor = sheet->findChild<CastEditorView*>();
    QVERIFY(editor);
    QCOMPARE(sheet->windowTitle(), QStringLiteral("Companion"));
    // The fields are filled some time after the sheet appears; text set earlier could be
    // overwritten by the loading.
    QTRY_VERIFY(editor->isLoaded());
    auto* name = sheet->findChild<QLineEdit*>("cast.field.name");
    QVERIFY(name);
    // The field shows the name as it is stored, spaces included, unlike the labels on the card.
    // The save below keeps trailing spaces too.
    QCOMPARE(name->text(), QStringLiteral("  Mara  "));
    name->setText(QStringLiteral("Mara the Keeper  "));
    QTest::mouseClick(sheet->findChild<QAbstractButton*>("cast.pronouns.they/them"), Qt::LeftButton);
    auto* secrets = editor->secrets();
    secrets->entry()->setText(QStringLiteral("  knows the ninth key  "));
    // Text in the entry is not a secret yet. commit() turns it into a token, trimmed to "knows the
    // ninth key" and placed last, which is where the body is checked.
    secrets->commit();
    const qint64 revision = s.store().story()->revision;
    QTest::mouseClick(sheet->findChild<QAbstractButton*>("cast.save"), Qt::LeftButton);
    // The sheet closes only when the host has accepted the change, so by then the body and the
    // store's story can both be read.
    QTRY_VERIFY(!s.view->castSheet());
    const Json body = s.lastBody("PATCH", "/v1/stories/demo-inspector/cast");
    QCOMPARE(body["target"].get<std::string>(), std::string("companion"));
    QCOMPARE(body["index"].get<int>(), 0);
    QCOMPARE(body["expectedRevision"].get<qint64>(), revision);
    QCOMPARE(body["character"]["name"].get<std::string>(), std::string("Mara the Keeper  "));
    QCOMPARE(body["character"]["pronouns"].get<std::string>(), std::string("they/them"));
    QCOMPARE(body["character"]["secrets"].back().get<std::string>(), std::string("knows the ninth key"));
    QCOMPARE(s.store().story()->seed.companions[0].name, QStringLiteral("Mara the Keeper  "));
}

void TestCastPane::editorKeepsEditsOnRefusal()
{
    CastScreen s;
    QTest::mouseClick(s.find<QAbstractButton>("cast.other.0.edit"), Qt::LeftButton);
    QDialog* sheet = s.view->castSheet();
    QCOMPARE(sheet->windowTitle(), QStringLiteral("In the story"));
    auto* editor = sheet->findChild<CastEditorView*>();
    QTRY_VERIFY(editor->isLoaded());
    // This edit serves twice: it must survive the refusal, and it is what makes Cancel ask its
    // question at the end.
    sheet->findChild<QLineEdit*>("cast.field.role")->setText(QStringLiteral("clerk"));
    // The host refuses the change.
    s.h.host().script("PATCH", castRoute,
                      storyhost::Response::error(409, "revision_conflict", "The story has changed since you last saw it."));
    QTest::mouseClick(sheet->findChild<QAbstractButton*>("cast.save"), Qt::LeftButton);
    auto* error = sheet->findChild<QLabel*>("cast.error");
    QTRY_VERIFY(error->isVisibleTo(sheet));
    QCOMPARE(error->text(), QStringLiteral("The change could not be saved. Your edits are still here."));
    // Told once, here: the host's words under "Details", no banner behind.
    QVERIFY(!s.store().lastFailure());
    QVERIFY(!sheet->findChild<QLabel*>("cast.error.detail")->text().isEmpty());
    // The problem is scrolled to, wherever the reader was in the form.
    QTRY_VERIFY(testsupport::inSight(error));
    QVERIFY(s.view->castSheet());
    QCOMPARE(editor->dossier().role, QStringLiteral("clerk"));
    QCOMPARE(sheet->findChild<QLineEdit*>("cast.field.role")->text(), QStringLiteral("clerk"));
    QVERIFY(sheet->findChild<QAbstractButton*>("cast.save")->isEnabled());

    // Cancel asks first over unsaved edits, and sends nothing more.
    const int sent = s.h.host().count("PATCH", castRoute);
    QTest::mouseClick(sheet->findChild<QAbstractButton*>("cast.cancel"), Qt::LeftButton);
    // The question is created on demand, so the pointer is tested before its visibility.
    QTRY_VERIFY(editor->closeQuestion() && editor->closeQuestion()->isVisible());
    QTest::mouseClick(editor->closeQuestion()->findChild<QAbstractButton*>("cast.close.confirm"), Qt::LeftButton);
    QTRY_VERIFY(!s.view->castSheet());
    QCOMPARE(s.h.host().count("PATCH", castRoute), sent);
}

// The character goes out as it stood when Save was pressed, and the answer
// closes the sheet: keys meanwhile reach no field, so none are lost with it,
// and once a change fails the fields take edits again.
void TestCastPane::editorTakesNoEditsWhileItsChangeIsOnItsWay()
{
    CastScreen s;
    QTest::mouseClick(s.find<QAbstractButton>("cast.companion.0.edit"), Qt::LeftButton);
    QDialog* sheet = s.view->castSheet();
    auto* editor = sheet->findChild<CastEditorView*>();
    QTRY_VERIFY(editor->isLoaded());
    auto* name = sheet->findChild<QLineEdit*>("cast.field.name");
    name->setText(QStringLiteral("Mara the Keeper"));
    // The failure is scripted and the route held as well: the request arrives, waits there while
    // the fields are checked, and is answered with the error on release.
    s.h.host().script("PATCH", castRoute, storyhost::Response::error(500, "internal", "Broken."));
    auto held = s.h.host().hold("PATCH", castRoute);
    QTest::mouseClick(sheet->findChild<QAbstractButton*>("cast.save"), Qt::LeftButton);
    // Once the request has reached the host its contents are settled, which is the moment from
    // which the fields must be closed to edits.
    QTRY_COMPARE(held->arrived(), 1);
    QVERIFY(!name->isEnabled());
    QVERIFY(!sheet->findChild<QAbstractButton*>("cast.pronouns.they/them")->isEnabled());
    QVERIFY(!editor->secrets()->isEnabled());
    QTest::keyClicks(name, QStringLiteral(" of keys"));
    QCOMPARE(name->text(), QStringLiteral("Mara the Keeper"));
    held->release();
    auto* error = sheet->findChild<QLabel*>("cast.error");
    QTRY_VERIFY(error->isVisibleTo(sheet));
    QVERIFY(name->isEnabled());
    QVERIFY(editor->secrets()->isEnabled());
    name->setFocus();
    // Moves the cursor behind the last letter with nothing selected, so the keys that follow add
    // to the name and do not replace part of it.
    name->end(false);
    QTest::keyClicks(name, QStringLiteral(" of keys"));
    QCOMPARE(editor->dossier().name, QStringLiteral("Mara the Keeper of keys"));
}

void TestCastPane::editorVoiceAndSecondShowing()
{
    CastScreen s;
    Domain::CharacterSeed dossier;
    // The story's second companion, as another window left it before this
    // one saved: the editor holds an older copy of Tobin.
    dossier.name = QStringLiteral("Tobin");
    dossier.pronouns = QStringLiteral("he/him");
    dossier.voice.avoid = {QStringLiteral("slang")};
    dossier.secrets = {QStringLiteral("a"), QStringLiteral("A")};
    // The editor is opened directly with this dossier, not from the card's button, because the
    // button would bring the story's current Tobin. Place 1 is his.
    s.view->setCastEditing(CastEditing{CastEditing::Companion{1}, dossier});
    QDialog* sheet = s.view->castSheet();
    auto* editor = sheet->findChild<CastEditorView*>();
    QTRY_VERIFY(editor->isLoaded());
    // One phrase to avoid is enough for the voice to count as written, with its other parts left
    // blank.
    QCOMPARE(editor->voice()->summary(), std::optional<QString>(QStringLiteral("written")));
    // Secrets are loaded as given, repeats in another case included.
    QCOMPARE(editor->secrets()->tokens(), (QStringList{"a", "A"}));
    // A second tap on the chosen chip clears a companion's pronouns.
    auto* he = sheet->findChild<SelectChip*>("cast.pronouns.he/him");
    QVERIFY(he->isOn());
    QTest::mouseClick(he, Qt::LeftButton);
    QVERIFY(!he->isOn());
    QCOMPARE(editor->dossier().pronouns, QString());
    sheet->findChild<QLineEdit*>("cast.field.name")->setText(QStringLiteral("Inkwell"));
    // Being shown again must not load the given dossier a second time, or the name would go back
    // to "Tobin" and the edit would be lost.
    editor->hide();
    editor->show();
    QCOMPARE(editor->dossier().name, QStringLiteral("Inkwell"));
    QCOMPARE(sheet->findChild<QLineEdit*>("cast.field.name")->text(), QStringLiteral("Inkwell"));
    QTest::mouseClick(sheet->findChild<QAbstractButton*>("cast.save"), Qt::LeftButton);
    // The story's Tobin no longer reads as the copy this editor was given:
    // shown, then saved over.
    QTRY_VERIFY(editor->changedElsewhere()->other().has_value());
    // The first Save stops at the comparison: it shows the other version and sends nothing. The
    // second Save, pressed with that in view, is the one that goes out.
    QCOMPARE(s.h.host().count("PATCH", castRoute), 0);
    QCOMPARE(editor->dossier().name, QStringLiteral("Inkwell"));
    QTest::mouseClick(sheet->findChild<QAbstractButton*>("cast.save"), Qt::LeftButton);
    QTRY_VERIFY(!s.view->castSheet());
    const Json body = s.lastBody("PATCH", "/v1/stories/demo-inspector/cast");
    QCOMPARE(body["character"]["voice"]["avoid"], Json::parse(R"(["slang"])"));
    QCOMPARE(body["character"]["secrets"], Json::parse(R"(["a","A"])"));
    // Cleared pronouns are sent as an empty string. A missing or null value would make
    // get<std::string>() throw here.
    QCOMPARE(body["character"]["pronouns"].get<std::string>(), std::string());
}

void TestCastPane::protagonistPronounsAreNeeded()
{
    CastScreen s;
    Domain::CharacterSeed dossier;
    // Blanks alone must count as no choice, so that they cannot pass for pronouns.
    dossier.pronouns = QStringLiteral("   ");
    s.view->setCastEditing(CastEditing{CastEditing::Protagonist{}, dossier});
    QDialog* sheet = s.view->castSheet();
    auto* editor = sheet->findChild<CastEditorView*>();
    QTRY_VERIFY(editor->isLoaded());
    QCOMPARE(sheet->windowTitle(), QStringLiteral("Your character"));
    QTest::mouseClick(sheet->findChild<QAbstractButton*>("cast.save"), Qt::LeftButton);
    // The editor finds this itself and stops before any request, so the host's count stays at
    // zero.
    QCOMPARE(editor->problem(), QStringLiteral("Choose pronouns for your character."));
    QCOMPARE(s.h.host().count("PATCH", castRoute), 0);
    auto* they = sheet->findChild<SelectChip*>("cast.pronouns.they/them");
    QTest::mouseClick(they, Qt::LeftButton);
    // The second click would clear the choice for a companion. The protagonist has to have
    // pronouns, so here the chip stays on.
    QTest::mouseClick(they, Qt::LeftButton);
    QVERIFY(they->isOn());
    QTest::mouseClick(sheet->findChild<QAbstractButton*>("cast.save"), Qt::LeftButton);
    // The story's protagonist is not the one this editor was given: shown, then saved over.
    QTRY_VERIFY(editor->changedElsewhere()->other().has_value());
    QTest::mouseClick(sheet->findChild<QAbstractButton*>("cast.save"), Qt::LeftButton);
    QTRY_VERIFY(!s.view->castSheet());
    QCOMPARE(s.lastBody("PATCH", "/v1/stories/demo-inspector/cast")["target"].get<std::string>(),
             std::string("protagonist"));
}

// Supplies main() with an application object and runs the slots above. The class is declared in a
// .cpp file, so the moc output for its Q_OBJECT has to be included at the end.
QTEST_MAIN(TestCastPane)
#include "tst_castpane.moc"
