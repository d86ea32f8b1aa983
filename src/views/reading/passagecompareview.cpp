/*
 * Shows two versions of a turn in twin columns that are built empty and filled by one function,
 * refresh(). Store signals, a theme change, the highlighter, the version chips and each showing of
 * the sheet all end in refresh(), which reads the turn anew, settles the diff first and then fills
 * the left and the right column from it. Each column remembers what it last drew, so costly parts
 * are redone only when their inputs differ. Choosing a version runs a coroutine that asks the
 * store to select it and then closes the sheet, provided the sheet still exists.
 */
#include "passagecompareview.h"
#include "choicegroup.h"

#include "bipolarslider.h"
#include "emberbutton.h"
#include "fonts.h"
#include "glyphbutton.h"
#include "inklabel.h"
#include "kit.h"
#include "prose.h"
#include "proseview.h"
#include "scrollpane.h"
#include "selectchip.h"
#include "sheets/sheetframe.h"
#include "smallcontrols.h"
#include "softbreaks.h"
#include "spacing.h"
#include "storystore.h"
#include "theme.h"
#include "usagereadout.h"
#include "wraprow.h"
#include "tint.h"
#include "sheetbar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The surface the sheet is drawn on.
class Surface : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Resolved at each paint, so the fill follows the palette in force at that moment.
        painter.fillRect(rect(), m_fill.resolve());
    }

private:
    AdaptiveColor m_fill = Ink::surface;
};

// The 1-point divider between the columns.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Ink::hairline.resolve());
    }
};

} // namespace

// One column: the header with its "Current" pill, the version chips (three
// or more versions), the passage, a rule, the notes summary and usage, and
// "Use this one".
struct PassageCompareView::Column {
    // The word that tells the two columns apart in object names, "leading" or "trailing".
    QString edge;
    ScrollPane* pane = nullptr;
    SectionLabel* header = nullptr;
    StatusPill* current = nullptr;
    QWidget* chips = nullptr;
    QList<SelectChip*> chipButtons;
    ProseView* prose = nullptr;
    InkLabel* notes = nullptr;
    QWidget* usageHolder = nullptr;
    UsageReadout* usage = nullptr;
    // The id of the version the usage readout was made for; another id makes refresh() replace the
    // readout.
    QString usageFor;
    EmberButton* use = nullptr;
    // The id of the version now shown. The button's one lasting connection reads it at click time,
    // so refresh() only has to change this field.
    QString useID;
    // What the passage was last filled with: its text, the two texts of the
    // diff that marks it (none when unmarked) and the wash.
    std::optional<std::tuple<QString, std::optional<std::tuple<QString, QString>>, QColor>> shown;

    // Lays out the column with empty texts and no chips. Nothing here knows a version; refresh()
    // supplies all of that later.
    Column(const QString& edgeWord, QWidget* parent)
        : edge(edgeWord)
    {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("compare.") + edge);
        auto* stack = new QVBoxLayout(content);
        stack->setContentsMargins(16, 16, 16, 16);
        stack->setSpacing(Spacing::group);
        auto* headRow = new QWidget(content);
        headRow->setFixedHeight(20);
        auto* head = new QHBoxLayout(headRow);
        head->setContentsMargins(0, 0, 0, 0);
        head->setSpacing(Spacing::item);
        header = new SectionLabel(QString(), Ink::muted, headRow);
        current = new StatusPill(QStringLiteral("Current"), Tint::success, false, headRow);
        head->addWidget(header);
        head->addStretch(1);
        head->addWidget(current);
        stack->addWidget(headRow);
        chips = new QWidget(content);
        // Becomes the layout of the chips widget, which refresh() reaches again through layout()
        // to add chips.
        new WrapRow(4, 4, chips);
        stack->addWidget(chips);
        prose = new ProseView(TypeScale::lead, Ink::prose, content);
        stack->addWidget(prose);
        stack->addWidget(new Rule(0, content));
        auto* summary = new QVBoxLayout;
        summary->setSpacing(Spacing::item);
        notes = new InkLabel(QString(), Fonts::ui(11.5), Ink::faint, content);
        summary->addWidget(notes);
        usageHolder = new QWidget(content);
        auto* holder = new QVBoxLayout(usageHolder);
        holder->setContentsMargins(0, 0, 0, 0);
        summary->addWidget(usageHolder);
        stack->addLayout(summary);
        auto* choose = new QWidget(content);
        choose->setFixedHeight(32);
        auto* chooseRow = new QHBoxLayout(choose);
        chooseRow->setContentsMargins(0, 0, 0, 0);
        use = EmberButton::primary(QStringLiteral("Use this one"), choose);
        chooseRow->addWidget(use);
        chooseRow->addStretch(1);
        stack->addWidget(choose);
        // Takes up the spare height, so a short passage stays at the top of its column.
        stack->addStretch(1);
        pane = new ScrollPane(content, Clock::system(), parent);
        // Not a stop of its own: Tab goes to the column's controls, and the
        // keys that scroll reach it from them.
        pane->setFocusPolicy(Qt::NoFocus);
        pane->setFrameShape(QFrame::NoFrame);
        pane->viewport()->setAutoFillBackground(false);
    }
};

// Builds the bar, the two pages and both columns before connecting anything to the store, because
// refresh() uses the title, highlighter, page stack and columns without testing them.
PassageCompareView::PassageCompareView(StoryStore& store, PassageCompare compare, QWidget* parent,
                                       StorySource source)
    : Sheet({.identifier = QStringLiteral("compare")}, parent), m_store(store),
      m_compare(std::move(compare)), m_source(std::move(source))
{
    auto* outer = new QVBoxLayout(body());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* surface = new Surface(this);
    outer->addWidget(surface);
    auto* page = new QVBoxLayout(surface);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto* bar = new SheetBar({.title = QString(), .leading = QStringLiteral("Done")}, surface);
    EmberButton* done = bar->leadingButton();
    done->setObjectName(QStringLiteral("compare.done"));
    connect(done, &QAbstractButton::clicked, this, &QDialog::accept);
    m_title = bar->titleLabel();
    m_highlighter = new GlyphButton(QStringLiteral("highlighter"), QString(), std::nullopt, Ink::proseDim);
    m_highlighter->setObjectName(QStringLiteral("compare.changes"));
    // The view owns the on or off state and the button only asks for the opposite; name and tint
    // come back through refresh().
    connect(m_highlighter, &GlyphButton::triggered, this, [this] { setShowsChanges(!m_showsChanges); });
    bar->addTrailing(m_highlighter);
    page->addWidget(bar);

    m_content = new QStackedWidget(surface);
    m_empty = new InkLabel(QStringLiteral("Only one version now."), Fonts::ui(TypeScale::body),
                           Ink::muted, m_content);
    m_empty->setObjectName(QStringLiteral("compare.empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    // Added first, so this is page 0 and the columns are page 1; refresh() switches by these
    // numbers.
    m_content->addWidget(m_empty);
    auto* columns = new QWidget(m_content);
    auto* row = new QHBoxLayout(columns);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_left = std::make_unique<Column>(QStringLiteral("leading"), columns);
    m_right = std::make_unique<Column>(QStringLiteral("trailing"), columns);
    // Equal stretch on both panes splits the width evenly, with the divider keeping its fixed
    // point between them.
    row->addWidget(m_left->pane, 1);
    row->addWidget(new Divider(columns));
    row->addWidget(m_right->pane, 1);
    m_content->addWidget(columns);
    page->addWidget(m_content, 1);

    for (Column* column : {m_left.get(), m_right.get()}) {
        // Connected once per column. The captured pointer stays good because the columns live as
        // long as the view, and the id is looked up when the click comes.
        connect(column->use, &QAbstractButton::clicked, this, [this, column] { use(column->useID); });
    }

    applySheetFrame(this, sheetFrame(QSize(820, 560), QSize(520, 320), std::nullopt));
    connect(&store, &StoryStore::storyChanged, this, &PassageCompareView::refresh);
    connect(&store, &StoryStore::busyChanged, this, &PassageCompareView::refresh);
    connect(&Theme::instance(), &Theme::changed, this, [this] {
        // Forgetting what was filled makes refresh() write both passages again in the new colours,
        // even where the texts and the diff are the same.
        m_left->shown.reset();
        m_right->shown.reset();
        refresh();
    });
    // Fills the sheet before it is first shown; start() then picks the proper pair of versions.
    refresh();
}

// Defined here because destroying the columns needs the complete Column type, which the header
// only declares.
PassageCompareView::~PassageCompareView() = default;

QString PassageCompareView::markName(bool showsChanges, int changedWords)
{
    // With the highlighter off the count plays no part, since no diff is kept then.
    if (!showsChanges)
        return QStringLiteral("Show differences");
    if (changedWords == 0)
        return QStringLiteral("No differences");
    if (changedWords == 1)
        return QStringLiteral("Hide changes, 1 word differs");
    // For example, 7 changed words give "Hide changes, 7 words differ".
    return QStringLiteral("Hide changes, ") + QString::number(changedWords) + QStringLiteral(" words differ");
}

QString PassageCompareView::noteSummary(int count)
{
    if (count == 0)
        return QStringLiteral("No advisor notes");
    if (count == 1)
        return QStringLiteral("1 advisor note");
    return QString::number(count) + QStringLiteral(" advisor notes");
}

std::pair<int, int> PassageCompareView::startIndices(int selected, int count)
{
    const int k = selected;
    // The partner is the next version, or the one before when the selected one is last: 0 of 3
    // gives {0, 1} and 2 of 3 gives {2, 1}. The max keeps the result from going below zero, so 0
    // of 1 gives {0, 0}.
    return {k, k + 1 < count ? k + 1 : std::max(k, 1) - 1};
}

// Finds the turn by id on each call and returns a copy, so the caller can go on using it if the
// store's story changes. Empty when no story is open or the turn is no longer in it.
std::optional<Domain::Turn> PassageCompareView::turn() const
{
    const std::optional<Domain::Story> story = m_source ? m_source() : m_store.story();
    if (!story)
        return std::nullopt;
    for (const Domain::Turn& turn : story->turns)
        if (turn.id == m_compare.turnID)
            return turn;
    return std::nullopt;
}

QString PassageCompareView::title() const
{
    // A turn that cannot be found has no number to show, so the title falls back to the general
    // words.
    const std::optional<Domain::Turn> shown = turn();
    if (!shown)
        return QStringLiteral("Two versions");
    return QStringLiteral("Passage ") + QString::number(shown->sequence) + QStringLiteral(", two versions");
}

void PassageCompareView::start()
{
    const std::optional<Domain::Turn> shown = turn();
    // With fewer than two versions the indices stay as they were, and the page set by the last
    // refresh stays up.
    if (!shown || shown->variants.size() < 2)
        return;
    // Stays 0 when no version is selected, so the sheet opens on the first two.
    int k = 0;
    if (const auto selected = shown->selectedVariant()) {
        for (int i = 0; i < shown->variants.size(); ++i)
            if (shown->variants[i].id == selected->id) {
                k = i;
                break;
            }
    }
    std::tie(m_leading, m_trailing) = startIndices(k, int(shown->variants.size()));
    refresh();
}

// Showing the sheet again replaces the versions picked with the chips by the selected one and its
// neighbour.
void PassageCompareView::showEvent(QShowEvent* event)
{
    Sheet::showEvent(event);
    start();
}

void PassageCompareView::setShowsChanges(bool shows)
{
    if (shows == m_showsChanges)
        return;
    m_showsChanges = shows;
    refresh();
}

// Stores the index as given. The range is enforced in refresh(), where the number of versions is
// known.
void PassageCompareView::setIndex(bool leadingSide, int index)
{
    (leadingSide ? m_leading : m_trailing) = index;
    refresh();
}

// Brings the whole sheet in line with the turn as it is now. The order matters: the clamped
// positions decide the diff, and the diff gives the highlighter its name and the columns their
// marks.
void PassageCompareView::refresh()
{
    const std::optional<Domain::Turn> shown = turn();
    const QString heading = title();
    m_title->setText(heading);
    setWindowTitle(heading);
    const bool comparable = shown && shown->variants.size() >= 2;
    const int count = comparable ? int(shown->variants.size()) : 0;
    // Only the local copy is clamped. With a stored index of 4 and 3 versions the column shows
    // index 2, and goes back to 4 if five versions exist again.
    const int left = comparable ? clamp(m_leading, count) : 0;
    const int right = comparable ? clamp(m_trailing, count) : 0;

    // The diff, rebuilt only when a text or the highlighter changed.
    std::optional<std::tuple<QString, QString>> inputs;
    // Two columns on the same version have nothing to compare, so the inputs stay empty and no
    // diff is made.
    if (m_showsChanges && comparable && shown->variants[left].id != shown->variants[right].id)
        inputs = std::tuple{shown->variants[left].quillmere, shown->variants[right].quillmere};
    // Both sides are optional, so turning the highlighter off counts as a change and drops the
    // diff, while a store signal that leaves the texts alone keeps it.
    if (inputs != m_diffInputs) {
        m_diffInputs = inputs;
        if (inputs)
            m_diff.emplace(std::get<0>(*inputs), std::get<1>(*inputs));
        else
            m_diff.reset();
    }
    // With the highlighter on and the same version in both columns there is no diff, and the count
    // of 0 reads "No differences".
    m_highlighter->setAccessibleName(markName(m_showsChanges, m_diff ? m_diff->changedWords() : 0));
    m_highlighter->setToolTip(Kit::plainToolTip(m_highlighter->accessibleName()));
    m_highlighter->setTint(m_showsChanges ? Theme::instance().palette().lit : Ink::proseDim);

    m_content->setCurrentIndex(comparable ? 1 : 0);
    // The columns keep their last content behind the empty page; the lines below index into
    // versions that are not there.
    if (!comparable)
        return;
    const std::optional<Domain::QuillmereVariant> selected = shown->selectedVariant();
    const bool branching = m_store.isBusy(Store::Busy::branching);
    // Fills one column. It captures the locals of refresh() by reference, so it may only be called
    // before refresh() returns; anything connected inside must capture by value.
    auto present = [&](Column& column, int position, bool leadingSide) {
        const Domain::QuillmereVariant& version = shown->variants[position];
        const bool inTheStory = selected && selected->id == version.id;
        column.header->setText(QStringLiteral("Version %1 of %2").arg(position + 1).arg(count));
        column.current->setVisible(inTheStory);
        // Chips, one per version, only with three or more.
        if (column.chipButtons.size() != (count >= 3 ? count : 0)) {
            for (SelectChip* chip : std::as_const(column.chipButtons))
                delete chip;
            column.chipButtons.clear();
            if (count >= 3) {
                for (int k = 0; k < count; ++k) {
                    auto* chip = new SelectChip({.title = QStringLiteral("Version ") + QString::number(k + 1)},
                                                column.chips);
                    chip->setObjectName(QStringLiteral("compare.") + column.edge + QStringLiteral(".version.") +
                                        QString::number(k + 1));
                    // Captures the side and number by value, as the chip outlives this call. The
                    // click comes back through setIndex() to refresh(), which then sets which chip
                    // is on.
                    connect(chip, &QAbstractButton::clicked, this, [this, leadingSide, k] { setIndex(leadingSide, k); });
                    column.chips->layout()->addWidget(chip);
                    ChoiceGroup::within(column.chips, {.pick = ChoiceGroup::Pick::one, .oneWidth = true})->add(chip);
                    column.chipButtons.append(chip);
                }
            }
            column.chips->setVisible(count >= 3);
        }
        for (int k = 0; k < column.chipButtons.size(); ++k)
            column.chipButtons[k]->setOn(k == position);
        // The passage: marked by the diff when there is one.
        const VariantDiff::Side* marked = nullptr;
        // The left column shows the words missing from the right one, and the right column the
        // words missing from the left.
        if (m_diff)
            marked = leadingSide ? &m_diff->dropped() : &m_diff->added();
        const QColor wash = (leadingSide ? VariantDiff::droppedWash() : VariantDiff::addedWash()).resolve();
        // The marks follow the diff shown, which changes with the other column too.
        const std::tuple<QString, std::optional<std::tuple<QString, QString>>, QColor> fill{
            version.quillmere, marked ? m_diffInputs : std::nullopt, wash};
        if (column.shown != fill) {
            column.shown = fill;
            if (marked)
                VariantDiff::fill(column.prose->document(), *marked, wash);
            else
                Prose::fill(column.prose->document(), Prose::attributed(version.quillmere));
            // Read from the document after it is filled, so the spoken text matches what the
            // column now shows.
            column.prose->setAccessibleName(SoftBreaks::text(column.prose->document()));
            column.prose->updateGeometry();
        }
        const int noteCount = int(version.advisorNotes.size());
        column.notes->setText(noteSummary(noteCount));
        column.notes->setColor(noteCount > 0 ? Tint::info : Ink::faint);
        // Compared by id alone: the readout is kept for as long as the column stays on the same
        // version.
        if (column.usageFor != version.id || !column.usage) {
            delete column.usage;
            column.usage = new UsageReadout(version, column.usageHolder);
            column.usageHolder->layout()->addWidget(column.usage);
            column.usageFor = version.id;
        }
        column.useID = version.id;
        column.use->setObjectName(QStringLiteral("compare.use.") + version.id);
        column.use->setAccessibleName(inTheStory ? QStringLiteral("Current version") : QStringLiteral("Use this version"));
        // Off for the version already in the story, and on both sides while the store is busy with
        // a switch.
        column.use->setEnabled(!inTheStory && !branching);
    };
    present(*m_left, left, true);
    present(*m_right, right, false);
    // Chips are made as the versions come: Tab goes down one column, then the other.
    Kit::orderTabsByLayout(this);
}

void PassageCompareView::use(const QString& variantID)
{
    // The id is empty until a refresh has found two versions to show.
    if (variantID.isEmpty())
        return;
    useTask(QPointer<PassageCompareView>(this), QPointer<StoryStore>(&m_store), variantID);
}

// Static, with guarded pointers passed by value, because the sheet or the store may be destroyed
// while the answer is awaited. Each pointer is tested right before it is used, and the id is the
// coroutine's own copy.
QCoro::Task<> PassageCompareView::useTask(QPointer<PassageCompareView> self, QPointer<StoryStore> store,
                                          QString variantID)
{
    if (!store)
        co_return;
    co_await store->select(variantID);
    // Closed once the host has answered, whether it took the switch or not.
    if (self)
        self->accept();
}
