/*
 * Builds the developer panel of a story and keeps it in step with two sources: the story handed to
 * setStory and the signals of the store. The constructor lays out the fixed frame once, then calls
 * each refresh method to fill it. After that, setStory refreshes the quality chips, totals and
 * turns, while the store's signals refresh the chips, the passage in flight and the protocol
 * notices. Turn rows are reused by turn id, and Readout and TurnReadout skip equal data; issue and
 * notice rows are rebuilt on each refresh.
 */
#include "storysettings/developersection.h"

#include "choicegroup.h"
#include "disclosure.h"
#include "emberbutton.h"
#include "fonts.h"
#include "inklabel.h"
#include "kit.h"
#include "selectchip.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "storysettings/developerreadouts.h"
#include "storysettings/settingschange.h"
#include "storystore.h"
#include "symbols.h"
#include "theme.h"
#include "wraprow.h"
#include "tint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace R = DeveloperReadouts;

namespace {

// Passing the owner to the constructor installs the layout on it, so the owner must not have a
// layout yet; the owner then also deletes it.
QVBoxLayout* stack(QWidget* owner, int spacing)
{
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

void clear(QLayout* layout)
{
    // takeAt hands over the item, and deleting an item does not delete its widget, so both are
    // deleted here. For a nested layout widget() is null and the widgets inside would survive, so
    // use this only on layouts whose widgets were added directly, as the callers here do.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// A small drawn check or cross in a fixed column.
class Mark final : public QWidget {
public:
    Mark(bool success, QWidget* parent) : QWidget(parent), m_success(success)
    {
        setFixedSize(10, 12);
        // The colour is resolved anew in paintEvent, so a repaint is enough to follow the theme.
        // qOverload<>() picks the update() that takes no arguments.
        connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The 9 by 9 symbol is centred in the 10 by 12 widget: half a pixel is left at each side,
        // one and a half above and below.
        Symbols::paint(&p, QRectF(0.5, 1.5, 9, 9), m_success ? QStringLiteral("checkmark") : QStringLiteral("xmark"),
                       (m_success ? Tint::success : Tint::danger).resolve());
    }

private:
    bool m_success;
};

QWidget* issueLine(const Domain::AdvisorIssue& issue, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(Spacing::snug);
    auto* severity = new InkLabel(R::severityLabel(issue.severity), Fonts::ui(9.5, Fonts::Weight::semibold),
                                  R::severityTint(issue.severity), row);
    // A fixed width makes the texts of successive issue lines start at the same edge, whatever the
    // severity word.
    severity->setFixedWidth(52);
    line->addWidget(severity, 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setSpacing(1);
    // An issue without a detail shows its code instead, so the line still says which issue it is.
    text->addWidget(wrapped(new InkLabel(issue.detail.isEmpty() ? issue.code : issue.detail, Fonts::ui(10.5),
                                         Ink::prose, row)));
    if (!issue.fix.isEmpty())
        text->addWidget(
            wrapped(new InkLabel(issue.fix, Fonts::ui(TypeScale::fine), Ink::faint, row)));
    line->addLayout(text, 1);
    return row;
}

QWidget* attemptLine(const Domain::ModelAttempt& attempt, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("developer.attempt.") + attempt.id());
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(Spacing::snug);
    line->addWidget(new Mark(attempt.success, row), 0, Qt::AlignTop);
    auto* role = new InkLabel(R::roleLabel(attempt.role), Fonts::ui(10.5, Fonts::Weight::medium), Ink::proseDim, row);
    // With the fixed-size mark before it, this fixed width lines up the routes of all attempts in
    // a version, including those whose role shows as an em dash.
    role->setFixedWidth(76);
    line->addWidget(role, 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setSpacing(1);
    text->addWidget(new InkLabel(R::route(attempt), Fonts::ui(10.5), Ink::muted, row));
    if (!attempt.detail.isEmpty())
        text->addWidget(
            wrapped(new InkLabel(attempt.detail, Fonts::ui(TypeScale::fine), Tint::danger, row)));
    // The stretch gives the text column the spare width, which pushes the duration to the trailing
    // edge.
    line->addLayout(text, 1);
    line->addWidget(
        new InkLabel(R::duration(attempt), Fonts::mono(TypeScale::fine), Ink::faint, row), 0,
        Qt::AlignTop);
    return row;
}

// One version: a bar along its leading edge, moss when selected.
class VariantReadout final : public QWidget {
public:
    VariantReadout(const Domain::QuillmereVariant& variant, bool selected, QWidget* parent)
        : QWidget(parent), m_selected(selected)
    {
        setObjectName(QStringLiteral("developer.variant.") + variant.id);
        auto* column = stack(this, 6);
        // Replaces the zero margins set by stack: the eight pixels on the left keep the rows clear
        // of the bar that paintEvent draws at x = 0.
        column->setContentsMargins(8, 0, 0, 0);
        auto* head = new QHBoxLayout;
        head->setSpacing(Spacing::snug);
        head->addWidget(
            new InkLabel(selected ? QStringLiteral("selected") : QStringLiteral("branch"),
                         Fonts::ui(TypeScale::fine, Fonts::Weight::semibold),
                         selected ? Tint::success : Ink::faint, this));
        // The route stands in when no writer model is recorded.
        head->addWidget(new InkLabel(variant.writerModel.isEmpty() ? variant.writerRoute : variant.writerModel,
                                     Fonts::ui(TypeScale::caption), Ink::proseDim, this));
        if (variant.manual)
            head->addWidget(new Tag(QStringLiteral("hand-written"), Tint::info, this));
        head->addStretch(1);
        column->addLayout(head);
        column->addWidget(new Readout(R::variantPairs(variant.usage), this));
        for (const Domain::ModelAttempt& attempt : variant.modelAttempts)
            column->addWidget(attemptLine(attempt, this));
        for (const Domain::AdvisorIssue& issue : variant.advisorNotes)
            column->addWidget(issueLine(issue, this));
        // Needed for the bar alone, whose colours paintEvent resolves at each paint.
        connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRectF(0, 0, 1, height()),
                   m_selected ? Kit::withOpacity(Ink::moss.resolve(), 0.5) : Ink::hairline.resolve());
    }

private:
    bool m_selected;
};

} // namespace

Readout::Readout(QList<QPair<QString, QString>> pairs, QWidget* parent)
    : QWidget(parent)
{
    // The parent argument makes this the widget's layout. It has to exist before setPairs runs,
    // which reaches it through layout().
    new WrapRow(14, 4, this);
    setPairs(std::move(pairs));
}

void Readout::setPairs(QList<QPair<QString, QString>> pairs)
{
    // Equal pairs keep their labels, which matters for the in-flight readout, as it is set again
    // at each generation change. A readout with no rows goes on regardless; with an empty list it
    // then adds nothing.
    if (pairs == m_pairs && layout()->count() > 0)
        return;
    m_pairs = std::move(pairs);
    clear(layout());
    for (const auto& [label, value] : std::as_const(m_pairs)) {
        auto* pair = new QWidget(this);
        // The name comes from the label, for example "readout.cost", and the text beside it is
        // named "value", so a lookup can go from pair to value.
        pair->setObjectName(QStringLiteral("readout.") + label);
        auto* row = new QHBoxLayout(pair);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(Spacing::tight);
        row->addWidget(new InkLabel(label, Fonts::ui(TypeScale::fine), Ink::faint, pair), 0,
                       Qt::AlignVCenter);
        auto* shown = new InkLabel(value, Fonts::mono(10.5), Ink::proseDim, pair);
        shown->setObjectName(QStringLiteral("value"));
        row->addWidget(shown, 0, Qt::AlignVCenter);
        layout()->addWidget(pair);
    }
}

TurnReadout::TurnReadout(const Domain::Turn& turn, QWidget* parent)
    : QWidget(parent), m_turn(turn)
{
    setObjectName(QStringLiteral("developer.turn.") + turn.id);
    auto* column = stack(this, 0);
    // Created without a parent and handed to the disclosure as its content. m_versions is the
    // layout inside it, which setTurn empties and refills.
    auto* versions = new QWidget;
    m_versions = stack(versions, 12);
    m_disclosure = new Disclosure(QStringLiteral("Turn ") + QString::number(turn.sequence), R::turnSummary(turn), false,
                                  versions, this);
    column->addWidget(m_disclosure);
    for (const Domain::QuillmereVariant& variant : turn.variants)
        m_versions->addWidget(new VariantReadout(variant, R::isSelected(turn, variant), versions));
}

void TurnReadout::setTurn(const Domain::Turn& turn)
{
    // An unchanged turn returns before anything is touched, so setting a new story rebuilds the
    // versions of changed turns only.
    if (wire::equal(turn, m_turn))
        return;
    m_turn = turn;
    m_disclosure->setSummary(R::turnSummary(turn));
    // New version rows need the same holder that the constructor filled; no field keeps it, so it
    // is fetched back from the disclosure.
    QWidget* versions = m_disclosure->content();
    clear(m_versions);
    for (const Domain::QuillmereVariant& variant : turn.variants)
        m_versions->addWidget(new VariantReadout(variant, R::isSelected(turn, variant), versions));
}

DeveloperSection::DeveloperSection(StoryStore& store, Domain::Story story, std::function<void()> onHide,
                                   QWidget* parent)
    : QWidget(parent), m_store(store), m_story(std::move(story)), m_onHide(std::move(onHide))
{
    setObjectName(QStringLiteral("developer"));
    auto* column = stack(this, 16);

    auto* header = new QHBoxLayout;
    header->setSpacing(Spacing::row);
    header->addWidget(new SectionLabel(QStringLiteral("Developer"), Tint::heading, this));
    header->addStretch(1);
    auto* reset = EmberButton::quiet(QStringLiteral("Reset hidden"), this);
    reset->setObjectName(QStringLiteral("developer.reset"));
    // onHide may be empty, and calling an empty std::function throws.
    connect(reset, &QAbstractButton::clicked, this, [this] {
        if (m_onHide)
            m_onHide();
    });
    header->addWidget(reset);
    column->addLayout(header);

    // One parent for the heading and both chips, so that refreshQuality can disable them together.
    m_reading = new QWidget(this);
    auto* reading = stack(m_reading, 8);
    reading->addWidget(new SectionLabel(QStringLiteral("Reading"), Ink::muted, m_reading));
    m_immersive = new SelectChip({.title = QStringLiteral("Immersive"), .detail = QStringLiteral("prose only")}, m_reading);
    m_studio = new SelectChip({.title = QStringLiteral("Studio"), .detail = QStringLiteral("models, tokens, advisor notes")},
                              m_reading);
    auto* qualityGroup = new ChoiceGroup({.pick = ChoiceGroup::Pick::one}, m_reading);
    // Each chip is paired with its mode so that both get the same wiring. The click handler
    // captures the mode by value, because the loop variable is gone by the time of a click.
    for (auto [chip, mode] : {std::pair{m_immersive, Domain::QualityMode::immersive},
                              std::pair{m_studio, Domain::QualityMode::studio}}) {
        qualityGroup->add(chip);
        chip->setObjectName(QStringLiteral("developer.quality.") + wire::rawValue(mode));
        chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        reading->addWidget(chip);
        connect(chip, &QAbstractButton::clicked, this, [this, mode] {
            // Only the quality field is filled in. m_story is not changed here, so refreshQuality
            // goes on showing the old mode until setStory brings a story with the new one.
            HostAPI::UpdateSettingsRequest request;
            request.quality = mode;
            sendSettingsChange(m_store, std::move(request));
        });
    }
    column->addWidget(m_reading);
    column->addWidget(new Rule(0, this));

    auto* totals = new Panel(12, Ink::raised, nullptr, this);
    totals->contentLayout()->setSpacing(Spacing::item);
    m_totalsLine = new InkLabel(QString(), Fonts::ui(TypeScale::note, Fonts::Weight::medium),
                                Ink::prose, totals);
    m_totalsLine->setObjectName(QStringLiteral("developer.totals"));
    m_totals = new Readout({}, totals);
    m_totals->setObjectName(QStringLiteral("developer.totals.readout"));
    totals->contentLayout()->addWidget(m_totalsLine);
    totals->contentLayout()->addWidget(m_totals);
    column->addWidget(totals);

    m_inFlight = new QWidget(this);
    m_inFlight->setObjectName(QStringLiteral("developer.inFlight"));
    auto* inFlight = stack(m_inFlight, 6);
    inFlight->addWidget(new SectionLabel(QStringLiteral("In flight"), Ink::ember, m_inFlight));
    m_inFlightReadout = new Readout({}, m_inFlight);
    inFlight->addWidget(m_inFlightReadout);
    // The issues get a holder of their own, so refreshInFlight can clear their layout without
    // deleting the heading and the readout above.
    auto* issues = new QWidget(m_inFlight);
    m_inFlightIssues = stack(issues, 6);
    inFlight->addWidget(issues);
    column->addWidget(m_inFlight);

    auto* turns = new QWidget(this);
    // The heading takes index 0 and the empty text index 1, and both stay for good. refreshTurns
    // inserts from index 2, so a widget added here means changing that number too.
    m_turnsColumn = stack(turns, 8);
    m_turnsColumn->addWidget(new SectionLabel(QStringLiteral("Turns"), Ink::muted, turns));
    m_noTurns = new InkLabel(QStringLiteral("No turns yet."), Fonts::ui(TypeScale::note),
                             Ink::faint, turns);
    m_noTurns->setObjectName(QStringLiteral("developer.turns.empty"));
    m_turnsColumn->addWidget(m_noTurns);
    column->addWidget(turns);

    auto* notices = new QWidget(this);
    // Notice rows are appended to this same column after the heading and the empty text. They are
    // tracked in m_noticeRows because clear() on the column would delete those two as well.
    m_noticesColumn = stack(notices, 6);
    m_noticesColumn->addWidget(new SectionLabel(QStringLiteral("Protocol notices"), Ink::muted, notices));
    m_noNotices = new InkLabel(QStringLiteral("No unread frame types this session."),
                               Fonts::ui(TypeScale::note), Ink::faint, notices);
    m_noNotices->setObjectName(QStringLiteral("developer.notices.empty"));
    m_noticesColumn->addWidget(m_noNotices);
    column->addWidget(notices);

    // The busy state decides whether the chips accept clicks, so they are disabled while a
    // settings change is under way.
    connect(&m_store, &StoryStore::busyChanged, this, &DeveloperSection::refreshQuality);
    // Every frame of a passage being written changes the generation; only this part follows it.
    connect(&m_store, &StoryStore::generationChanged, this, &DeveloperSection::refreshInFlight);
    connect(&m_store, &StoryStore::protocolNoticeLogChanged, this, &DeveloperSection::refreshNotices);
    // The signals report later changes only, so the first fill is done by hand; a passage already
    // being written shows up at once.
    refreshQuality();
    refreshTotals();
    refreshInFlight();
    refreshTurns();
    refreshNotices();
}

// The in-flight part and the notices are not refreshed, since they read from the store and not
// from the story.
void DeveloperSection::setStory(Domain::Story story)
{
    m_story = std::move(story);
    refreshQuality();
    refreshTotals();
    refreshTurns();
}

// Any mode other than immersive yields the studio chip.
SelectChip* DeveloperSection::qualityChip(Domain::QualityMode mode) const
{
    return mode == Domain::QualityMode::immersive ? m_immersive : m_studio;
}

QStringList DeveloperSection::shownTurnIDs() const
{
    QStringList ids;
    // Walks the layout and not m_turns, because a hash has no order: the ids come out as shown,
    // last turn of the story first. The cast skips the heading and the empty text, and key() finds
    // the id by searching the hash for the widget.
    for (int i = 0; i < m_turnsColumn->count(); ++i) {
        if (auto* readout = qobject_cast<TurnReadout*>(m_turnsColumn->itemAt(i)->widget()))
            ids.append(m_turns.key(readout));
    }
    return ids;
}

void DeveloperSection::refreshQuality()
{
    // An unset quality equals neither mode, so both chips are then off.
    const std::optional<Domain::QualityMode>& quality = m_story.settings.quality;
    m_immersive->setOn(quality == Domain::QualityMode::immersive);
    m_studio->setOn(quality == Domain::QualityMode::studio);
    m_reading->setEnabled(!m_store.isBusy(StoryStore::Busy::settings));
}

void DeveloperSection::refreshTotals()
{
    // Variants that were not selected count as well. Two turns with one and three variants read "2
    // turns · 4 variants", and the sums run over all four.
    QList<Domain::QuillmereVariant> all;
    for (const Domain::Turn& turn : std::as_const(m_story.turns))
        all.append(turn.variants);
    m_totalsLine->setText(R::totalsLine(m_story.turns));
    m_totals->setPairs(R::totalsPairs(UsageTotal::of(all)));
}

void DeveloperSection::refreshInFlight()
{
    const std::optional<TurnGeneration>& generation = m_store.generation();
    // Hides the heading along with the rows. With no generation the old rows stay behind, hidden,
    // until the next generation replaces them.
    m_inFlight->setVisible(generation.has_value());
    if (!generation)
        return;
    m_inFlightReadout->setPairs(R::inFlightPairs(*generation));
    // Issue lines have no comparison like the one in setPairs, so they are deleted and built again
    // at each change.
    clear(m_inFlightIssues);
    for (const Domain::AdvisorIssue& issue : generation->issues)
        m_inFlightIssues->addWidget(issueLine(issue, m_inFlightIssues->parentWidget()));
}

// Brings the rows in line with the story while reusing the widgets of turns that remain. If the
// story goes from turns A, B, C to B, C, D, the loop creates D and takes C and B out of m_turns; A
// is left there and deleted, and the rows end up as D, C, B at indexes 2, 3 and 4. Ids must be
// distinct within a story, since kept holds one readout for each.
void DeveloperSection::refreshTurns()
{
    QWidget* holder = m_turnsColumn->parentWidget();
    QHash<QString, TurnReadout*> kept;
    QList<TurnReadout*> order;
    for (auto it = m_story.turns.crbegin(); it != m_story.turns.crend(); ++it) {
        // take() returns null for an unknown id and otherwise removes the entry, so what is left
        // in m_turns after the loop belongs to turns no longer in the story.
        TurnReadout* readout = m_turns.take(it->id);
        if (readout)
            readout->setTurn(*it);
        else
            readout = new TurnReadout(*it, holder);
        kept.insert(it->id, readout);
        order.append(readout);
    }
    // Must follow the loop, which has by then moved the surviving readouts into kept. A deleted
    // widget also leaves its layout, and the assignment below drops the dangling pointers.
    qDeleteAll(m_turns);
    m_turns = kept;
    // removeWidget takes a widget out of the layout without deleting it, and does nothing for the
    // new readouts not yet in it. With all of them out, the insertions below set the order from
    // scratch.
    for (TurnReadout* readout : std::as_const(order))
        m_turnsColumn->removeWidget(readout);
    int at = 2;  // after the heading and the empty text
    for (TurnReadout* readout : std::as_const(order))
        m_turnsColumn->insertWidget(at++, readout);
    m_noTurns->setVisible(m_story.turns.isEmpty());
}

void DeveloperSection::refreshNotices()
{
    // Deleting a row also removes it from the column, so the heading and the empty text keep their
    // places. The list must be cleared next, as its pointers are then dangling.
    qDeleteAll(m_noticeRows);
    m_noticeRows.clear();
    QWidget* holder = m_noticesColumn->parentWidget();
    for (const auto& notice : m_store.protocolNoticeLog()) {
        auto* entry = new QWidget(holder);
        auto* column = stack(entry, 2);
        column->addWidget(wrapped(new InkLabel(notice.message, Fonts::ui(11.5), Ink::prose, entry)));
        // A suggestion can be absent or present but empty; neither case gets a line.
        if (notice.suggestion && !notice.suggestion->isEmpty())
            column->addWidget(wrapped(new InkLabel(*notice.suggestion, Fonts::ui(10.5), Ink::faint, entry)));
        m_noticesColumn->addWidget(entry);
        m_noticeRows.append(entry);
    }
    // Decided after the loop, when m_noticeRows holds one entry for each notice in the log.
    m_noNotices->setVisible(m_noticeRows.isEmpty());
}
