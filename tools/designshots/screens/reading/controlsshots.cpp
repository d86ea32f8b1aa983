/*
 * Builds two widgets for the design shots and leaves rendering and deleting them to the caller.
 * controls() stacks a search bar, a story head, a passage and an undo bar on one page, all fed
 * from a single sample story; editor() opens the passage editor after saving a differing draft for
 * the same passage. Both work on the caller's store, and editor() writes to its draft store.
 */
#include "controlsshots.h"

#include "drafting/draftstore.h"
#include "reading/eraseundobar.h"
#include "ink.h"
#include "motionpreference.h"
#include "reading/passageeditorview.h"
#include "reading/passageview.h"
#include "reading/storyhead.h"
#include "reading/storysearchbar.h"
#include "storystore.h"

#include <QPainter>
#include <QVBoxLayout>

namespace ControlsShots {

namespace {

// Paints its own background and resolves the colour at each paint, so it follows the scheme in
// force at that moment.
class Page final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Ink::page.resolve());
    }
};

Domain::CharacterSeed person(QString name, QString pronouns, QString role, QString desire)
{
    Domain::CharacterSeed seed;
    seed.name = std::move(name);
    seed.pronouns = std::move(pronouns);
    seed.role = std::move(role);
    seed.desire = std::move(desire);
    return seed;
}

// Makes a turn with one variant and selects it. The ids come from the sequence: 12 gives turn_12
// with variant v12. selectedVariantID has to equal the id of an entry in `variants`, so it is
// copied from the variant rather than typed again.
Domain::Turn turn(int sequence, const QString& prose)
{
    Domain::QuillmereVariant variant;
    variant.id = QStringLiteral("v%1").arg(sequence);
    variant.quillmere = prose;
    Domain::Turn t;
    t.id = QStringLiteral("turn_%1").arg(sequence);
    t.sequence = sequence;
    t.action = {.mode = Domain::ActionMode::speak,
                .text = QStringLiteral("Who keeps the light?"),
                .director = {},
                .rollID = {}};
    t.variants = {variant};
    t.selectedVariantID = variant.id;
    return t;
}

Domain::Story sample()
{
    Domain::Story story;
    story.id = QStringLiteral("shots-controls");
    story.title = QStringLiteral("The Lantern Road");
    story.settings.voiceEnabled = true;
    story.settings.quality = Domain::QualityMode::studio;
    story.settings.perspective = Domain::Perspective::second;
    story.seed.premise =
        QStringLiteral("A lamplighter walks the last road out of the city, carrying the one flame "
                       "the fog has not put out. Every "
                       "lamp she lights shows a door that was not there before, and behind each "
                       "door someone she once failed is "
                       "waiting to ask for the light. The road is long and the oil is short.");
    story.seed.world = QStringLiteral("A harbour city under a tide of fog.");
    story.seed.tone = QStringLiteral("Wry and tender");
    story.seed.themes = {QStringLiteral("found family"), QStringLiteral("debts"),
                         QStringLiteral("second chances")};
    story.seed.protagonist =
        person(QStringLiteral("Wren"), QStringLiteral("she/her"), QStringLiteral("Lamplighter"),
               QStringLiteral("to keep one light burning"));
    story.seed.companions = {person(QStringLiteral("Tobiah"), QStringLiteral("he/him"),
                                    QStringLiteral("Ferryman"), QString())};
    // The latest turn is built apart from the earlier one because it also gets advisor notes and
    // usage figures, which go onto its only variant, at index 0.
    Domain::Turn t =
        turn(12, QStringLiteral("The keeper turns the lamp so its beam falls across your boots. "
                                "\"Nobody keeps it,\" she says. \"It keeps *us*.\""));
    t.variants[0].advisorNotes = {{QStringLiteral("medium"), QStringLiteral("voice.keeper"),
                                   QStringLiteral("The keeper's voice is drier than before."),
                                   QString()}};
    t.variants[0].usage.model = QStringLiteral("quill-large");
    t.variants[0].usage.outputTokens = 212;
    t.variants[0].usage.durationMS = 1900;
    t.variants[0].usage.ttftMS = 420;
    // Oldest first: controls() takes index 1 as the latest passage, so the order and the count of
    // two matter there.
    story.turns = {
        turn(11, QStringLiteral("Fog rolls in over the breakwater, and the lamp room hums.")), t};
    return story;
}

} // namespace

QWidget* controls(StoryStore& store)
{
    // Static because the passage view is given a pointer to this story and the page lives on after
    // this function returns; a plain local would leave that pointer dangling.
    static const Domain::Story story = sample();
    auto* page = new Page;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* search = new StorySearchBar(page);
    // Both sample turns contain the word "lamp", one in "the lamp room" and one in "turns the
    // lamp", so the query below has text to find in each.
    search->setTurns(story.turns);
    search->setQuery(QStringLiteral("lamp"));
    layout->addWidget(search);
    // The head and the passage sit in a padded column of their own, while the search bar and the
    // undo bar go straight into the page's layout, which has no margins, and span its full width.
    auto* column = new QWidget(page);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(30);
    auto* head = new StoryHead(story, column);
    stack->addWidget(head);
    auto* passage = new PassageView(
        {.turn = story.turns[1], .isLatest = true, .story = &story, .store = &store}, column);
    passage->setShowsNotes(true);
    stack->addWidget(passage);
    stack->addStretch(1);
    layout->addWidget(column, 1);
    // Drawn as it stands once it has slid in.
    const bool reduced = MotionPreference::reduceMotion();
    // The preference applies to the whole program, so the old value is saved first and put back
    // once the bar exists. The bar has to be constructed between the two calls to pick up the
    // reduced setting.
    MotionPreference::setReduceMotion(true);
    layout->addWidget(new EraseUndoBar(
        store,
        Store::PendingErase{
            .turnID = story.turns[1].id, .sequence = 12, .revision = 3, .storyID = story.id},
        page));
    MotionPreference::setReduceMotion(reduced);
    return page;
}

QWidget* editor(StoryStore& store)
{
    const PassageEdit edit{.variantID = QStringLiteral("shots-v12"),
                           .sequence = 12,
                           .quillmere = QStringLiteral(
                               "The keeper turns the lamp so its beam falls across your boots.")};
    // The draft must be saved before the view is created, so that the view can find it. It is
    // filed under the variant id of `edit`, and its text adds a second paragraph, so it differs
    // from the passage and counts as a recovered copy.
    store.draftStore().save(
        store.draftIdentity(), edit.variantID, DraftEditor::passage,
        PassageDraft{edit.quillmere + QStringLiteral("\n\nShe does not look up from the wick.")});
    return new PassageEditorView(store, edit);
}

} // namespace ControlsShots
