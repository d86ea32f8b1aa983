/*
 * Builds the read-only rows for a story's older records and threads. The builders read the story,
 * wrap its records in boxes and fill them with the small helpers of the anonymous namespace.
 * Wording, grouping and clamping come from the Inspector functions, which leaves order, fonts,
 * colours and object names to be settled here. Rows are built once from the values passed in and
 * only ever appended, so a caller that wants to show a changed story has to clear the column
 * before calling again. The one signal connected here is the theme's, which repaints the painted
 * dots.
 */
#include "inspector/inspectorrows.h"

#include "emptystate.h"
#include "fonts.h"
#include "hairlinebox.h"
#include "inklabel.h"
#include "inspector/inspectorrules.h"
#include "library/relativetext.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "theme.h"
#include "wraprow.h"
#include "tint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Makes the labels of these rows, selectable by mouse so that the reader can copy from them.
// `wraps` is turned off for short closing lines such as a provenance or a date, which then stay on
// one line.
InkLabel* text(const QString& value, const QFont& font, AdaptiveColor color, QWidget* parent,
               bool wraps = true)
{
    auto* label = new InkLabel(value, font, color, parent);
    label->setWordWrap(wraps);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Takes the font by value, so the strike stays on this copy and the caller's font is unchanged.
QFont struck(QFont font, bool strike)
{
    font.setStrikeOut(strike);
    return font;
}

// A row of a list: a column with a little space above and below and a hairline under it.
QVBoxLayout* rowColumn(HairlineBox* box, int spacing = 4)
{
    // Passing the box to the constructor installs the layout on it. A widget holds one layout, so
    // call this once per box and add further lines to the returned column.
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 3, 0, 6);
    column->setSpacing(spacing);
    return column;
}

// A filled dot 5 points across.
class Pip : public QWidget
{
public:
    // With `accent` set, the theme's base colour is painted and `fill` is ignored. Colours are
    // resolved while painting, so a repaint is enough to follow a theme change.
    Pip(AdaptiveColor fill, bool accent, QWidget* parent)
        : QWidget(parent), m_fill(fill), m_accent(accent)
    {
        setFixedSize(5, 10);
        connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_accent ? Theme::instance().palette().base.resolve() : m_fill.resolve());
        // The widget is 10 high and the dot fills its lower half, from 5 to 10, which lowers it
        // beside the text when the row aligns it to the top.
        p.drawEllipse(QRectF(0, 5, 5, 5));
    }

private:
    AdaptiveColor m_fill;
    bool m_accent;
};

void addLabel(QVBoxLayout* column, const QString& title, AdaptiveColor accent, QWidget* parent)
{
    column->addWidget(new SectionLabel(title, accent, parent));
}

// Shows one fact as its statement, its marks and its origin. A fact that is no longer active stays
// in the list, struck through and muted. The provenance arrives as finished text, so the card
// needs no access to the story.
QWidget* factCard(const Domain::Fact& fact, const QString& provenance, QWidget* parent)
{
    auto* card = new HairlineBox(parent);
    card->setObjectName(QStringLiteral("memory.fact.") + fact.id);
    auto* column = rowColumn(card);
    auto* sentence = text(Domain::Fact::statement(fact.subject, fact.relation, fact.object),
                          struck(Fonts::ui(TypeScale::body), !fact.active),
                          fact.active ? Ink::prose : Ink::muted, card);
    sentence->setObjectName(QStringLiteral("memory.fact.statement"));
    column->addWidget(sentence);
    const QStringList marks = Inspector::factMarks(fact);
    // The row is created only when there are marks, because an empty one would still take the
    // column's spacing.
    if (!marks.isEmpty()) {
        auto* row = new QWidget(card);
        row->setObjectName(QStringLiteral("memory.fact.marks"));
        auto* flow = new WrapRow(6, 4, row);
        for (const QString& mark : marks) {
            auto* tag = new Tag(mark, Ink::muted, row);
            tag->setObjectName(QStringLiteral("memory.fact.mark"));
            tag->setAccessibleName(mark);
            flow->addWidget(tag);
        }
        column->addWidget(row);
    }
    auto* origin = text(provenance, Fonts::ui(TypeScale::caption), Ink::muted, card, false);
    origin->setObjectName(QStringLiteral("memory.fact.provenance"));
    column->addWidget(origin);
    return card;
}

// The shared card for places and things: the name is always shown, while an empty detail or
// footnote adds no label and so leaves no gap.
QWidget* namedRecord(const QString& objectName, const QString& name, const QString& detail,
                     const QString& footnote, QWidget* parent)
{
    auto* card = new HairlineBox(parent);
    card->setObjectName(objectName);
    auto* column = rowColumn(card);
    column->addWidget(
        text(name, Fonts::ui(TypeScale::body, Fonts::Weight::medium), Ink::prose, card));
    if (!detail.isEmpty())
        column->addWidget(text(detail, Fonts::ui(TypeScale::note), Ink::proseDim, card));
    if (!footnote.isEmpty()) {
        auto* line = text(footnote, Fonts::ui(TypeScale::caption), Ink::muted, card);
        line->setObjectName(QStringLiteral("memory.record.footnote"));
        column->addWidget(line);
    }
    return card;
}

} // namespace

InspectorEmpty::InspectorEmpty(const QString& value, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("inspector.empty"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 6);
    column->addWidget(new EmptyState({.title = value}, this));
}

UrgencyPips::UrgencyPips(qint64 level, QWidget* parent) : QWidget(parent), m_level(level)
{
    setObjectName(QStringLiteral("thread.urgency"));
    // Spoken from the clamped level, so a stored 9 is read as "Urgency 5 of 5" and agrees with the
    // dots.
    setAccessibleName(QStringLiteral("Urgency ") +
                      QString::number(Inspector::clampedUrgency(level)) + QStringLiteral(" of 5"));
    // The hint is 37 wide because five dots start 8 apart and each is 5 across: 4 * 8 + 5 = 37.
    // Changing the step or the size in `paintEvent` means changing the hint too.
    setFixedSize(sizeHint());
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

int UrgencyPips::filled() const
{
    return Inspector::clampedUrgency(m_level);
}

void UrgencyPips::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal top = (height() - 5) / 2.0;
    for (int i = 0; i < 5; ++i) {
        // For level 3 the dots at x 0, 8 and 16 are filled and those at 24 and 32 stay unlit. The
        // raw level needs no clamping here: a negative one fills none and one above 5 fills all
        // five, which matches `filled()`.
        p.setBrush(i < m_level ? Theme::instance().palette().base.resolve()
                               : Ink::hairlineLit.resolve());
        p.drawEllipse(QRectF(i * 8.0, top, 5, 5));
    }
}

namespace InspectorRows {

// Builds the time block as a widget of its own and leaves placing it to the caller. The heading is
// added even when nothing follows it, so the caller tests first whether the state is empty, as
// `addStructuredHistory` does.
QWidget* temporalLedger(const Domain::TemporalState& temporal, QWidget* parent)
{
    auto* ledger = new QWidget(parent);
    ledger->setObjectName(QStringLiteral("memory.time"));
    auto* column = new QVBoxLayout(ledger);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::snug);
    addLabel(column, QStringLiteral("Time"), Ink::muted, ledger);
    if (!temporal.currentMoment.isEmpty()) {
        auto* moment =
            text(temporal.currentMoment, Fonts::prose(TypeScale::emphasis), Ink::prose, ledger);
        moment->setObjectName(QStringLiteral("memory.time.moment"));
        column->addWidget(moment);
    }
    if (!temporal.elapsedSinceOpening.isEmpty()) {
        auto* elapsed =
            text(temporal.elapsedSinceOpening + QStringLiteral(" since the story began"),
                 Fonts::ui(TypeScale::caption), Ink::muted, ledger);
        elapsed->setObjectName(QStringLiteral("memory.time.elapsed"));
        column->addWidget(elapsed);
    }
    for (const Domain::Deadline& deadline : temporal.deadlines) {
        auto* row = new QWidget(ledger);
        row->setObjectName(QStringLiteral("memory.deadline.") + deadline.id);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(Spacing::item);
        // An active deadline gets the accent dot and a passive one the faint dot, along with a
        // struck and muted name. Top alignment keeps the dot by the first line when the name
        // wraps.
        line->addWidget(new Pip(Ink::faint, deadline.active, row), 0, Qt::AlignTop);
        auto* words = new QVBoxLayout;
        words->setSpacing(Spacing::hair);
        auto* name =
            text(deadline.name,
                 struck(Fonts::ui(TypeScale::body, Fonts::Weight::medium), !deadline.active),
                 deadline.active ? Ink::prose : Ink::muted, row);
        name->setObjectName(QStringLiteral("memory.deadline.name"));
        // Kept in a variable because the same text is both shown and spoken.
        const QString subtitle = Inspector::deadlineSubtitle(deadline);
        auto* under = text(subtitle, Fonts::ui(TypeScale::caption), Ink::muted, row);
        under->setObjectName(QStringLiteral("memory.deadline.subtitle"));
        words->addWidget(name);
        words->addWidget(under);
        line->addLayout(words, 1);
        // Gives the row one spoken sentence in place of separate labels. A deadline "The ball"
        // with the subtitle "2 days · pending" is read as "The ball. 2 days · pending."
        row->setAccessibleName(deadline.name + QStringLiteral(". ") + subtitle +
                               QStringLiteral("."));
        column->addWidget(row);
    }
    return ledger;
}

void addStructuredHistory(QVBoxLayout* column, const Domain::Story& story, const QDateTime& now,
                          const QLocale& locale)
{
    // The column must already be installed on a widget. Otherwise this is null and the rows are
    // created without a parent.
    QWidget* parent = column->parentWidget();
    const Domain::ContinuityState& memory = story.continuity;

    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("memory.older"));
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(Spacing::tight);
    addLabel(headerColumn, QStringLiteral("Older records"), Ink::muted, header);
    headerColumn->addWidget(
        text(QStringLiteral("Records earlier passages derived, kept for reference. The writer "
                            "keeps its own memory now; these no longer steer it."),
             Fonts::ui(TypeScale::caption), Ink::muted, header));
    column->addWidget(header);

    // `temporal` is optional, so its presence is tested before it is read. The rule belongs to
    // this block and follows it, so without story time no line is drawn between the header and the
    // facts.
    if (memory.temporal && !memory.temporal->isEmpty()) {
        column->addWidget(temporalLedger(*memory.temporal, parent));
        column->addWidget(new Rule(0, parent));
    }

    addLabel(column, QStringLiteral("Facts"), Ink::muted, parent);
    // Facts are the one section that is always present, with a placeholder when there are none.
    // That is why every later section can open with its own rule: something always stands above
    // it.
    if (memory.facts.isEmpty())
        column->addWidget(new InspectorEmpty(QStringLiteral("No facts yet."), parent));
    for (const Domain::Fact& fact : memory.facts)
        column->addWidget(factCard(fact, Inspector::provenance(story, fact.sourceTurnID), parent));

    if (!memory.arcSummaries.isEmpty()) {
        column->addWidget(new Rule(0, parent));
        addLabel(column, QStringLiteral("The story so far"), Ink::muted, parent);
        for (const Domain::ArcSummary& summary : memory.arcSummaries) {
            auto* row = new HairlineBox(parent);
            row->setObjectName(QStringLiteral("memory.summary.") + summary.id);
            auto* rowLines = rowColumn(row);
            auto* body = text(summary.text, Fonts::prose(TypeScale::body), Ink::proseDim, row);
            rowLines->addWidget(body);
            // Names the last passage the summary covers: `throughTurn` 12 gives "through passage
            // 12".
            rowLines->addWidget(
                text(QStringLiteral("through passage ") + QString::number(summary.throughTurn),
                     Fonts::ui(TypeScale::caption), Ink::muted, row));
            column->addWidget(row);
        }
    }
    if (!memory.locations.isEmpty()) {
        column->addWidget(new Rule(0, parent));
        addLabel(column, QStringLiteral("Places"), Ink::muted, parent);
        for (const Domain::Location& place : memory.locations)
            column->addWidget(namedRecord(
                QStringLiteral("memory.place.") + place.id, place.name, place.description,
                Inspector::footnote(place.state, Inspector::provenance(story, place.sourceTurnID)),
                parent));
    }
    if (!memory.items.isEmpty()) {
        column->addWidget(new Rule(0, parent));
        addLabel(column, QStringLiteral("Things"), Ink::muted, parent);
        for (const Domain::Item& item : memory.items)
            column->addWidget(namedRecord(
                QStringLiteral("memory.thing.") + item.id, item.name, item.description,
                Inspector::footnote(item.state, Inspector::provenance(story, item.sourceTurnID)),
                parent));
    }
    if (!story.continuityOverrides.isEmpty()) {
        column->addWidget(new Rule(0, parent));
        addLabel(column, QStringLiteral("Your corrections"), Tint::heading, parent);
        for (const Domain::ContinuityOverride& correction : story.continuityOverrides) {
            auto* card = new HairlineBox(parent);
            card->setObjectName(QStringLiteral("memory.correction.") + correction.id);
            auto* lines = rowColumn(card);
            auto* title = text(Inspector::overrideTitle(correction), Fonts::ui(TypeScale::body),
                               Ink::prose, card);
            title->setObjectName(QStringLiteral("memory.correction.title"));
            lines->addWidget(title);
            // Every correction is measured against the same `now`, so the ages in one build agree
            // with each other. The text is fixed at that moment and does not advance while the
            // pane stays open.
            auto* when = text(relativeText(correction.createdAt, now, locale),
                              Fonts::ui(TypeScale::caption), Ink::muted, card, false);
            when->setObjectName(QStringLiteral("memory.correction.when"));
            lines->addWidget(when);
            column->addWidget(card);
        }
    }
}

void addThreads(QVBoxLayout* column, const Domain::Story& story)
{
    // As in `addStructuredHistory`, the column must already belong to a widget.
    QWidget* parent = column->parentWidget();
    const Inspector::ThreadGroups groups = Inspector::threadGroups(story.continuity.threads);
    // Builds a thread's card and appends it to the column at once, so each heading below has to be
    // added before its cards. It captures by reference and must not outlive this call.
    auto card = [&](const Domain::StoryThread& thread) {
        auto* box = new HairlineBox(parent);
        box->setObjectName(QStringLiteral("thread.") + thread.id);
        auto* lines = rowColumn(box, 5);
        auto* top = new QHBoxLayout;
        top->setSpacing(Spacing::item);
        auto* title = text(thread.title, Fonts::ui(TypeScale::body, Fonts::Weight::semibold),
                           thread.open ? Ink::prose : Ink::muted, box);
        title->setObjectName(QStringLiteral("thread.title"));
        // The title takes all spare width and may wrap; top alignment keeps the dots level with
        // its first line.
        top->addWidget(title, 1, Qt::AlignTop);
        top->addSpacing(Spacing::tight);
        top->addWidget(new UrgencyPips(thread.urgency, box), 0, Qt::AlignTop);
        lines->addLayout(top);
        if (!thread.description.isEmpty()) {
            auto* description =
                text(thread.description, Fonts::ui(TypeScale::note), Ink::proseDim, box);
            description->setObjectName(QStringLiteral("thread.description"));
            lines->addWidget(description);
        }
        auto* origin = text(Inspector::provenance(story, thread.sourceTurnID),
                            Fonts::ui(TypeScale::caption), Ink::muted, box, false);
        origin->setObjectName(QStringLiteral("thread.provenance"));
        lines->addWidget(origin);
        column->addWidget(box);
    };
    // A group without threads gets no heading, and a story without threads adds nothing at all.
    // The order inside a group is the stored one; urgency does not sort the cards.
    if (!groups.open.isEmpty()) {
        addLabel(column, QStringLiteral("Open"), Tint::success, parent);
        for (const Domain::StoryThread& thread : groups.open)
            card(thread);
    }
    if (!groups.closed.isEmpty()) {
        addLabel(column, QStringLiteral("Closed"), Ink::muted, parent);
        for (const Domain::StoryThread& thread : groups.closed)
            card(thread);
    }
}

} // namespace InspectorRows
