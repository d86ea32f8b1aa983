/*
 * Shows which version of a turn is on display and asks the store to switch to a neighbouring one.
 * A press on an arrow does not change the counter: it records the wanted id and calls the store,
 * and the counter follows when the owner passes in the new turn and id. One refresh derives the
 * counter, the enabled and busy states and the focus from the held turn, the shown id and the
 * store's busy flag, and it runs at construction, on each busy change and on each new passage.
 */
#include "variantstepper.h"

#include "announcer.h"
#include "clickguard.h"
#include "fonts.h"
#include "glyphbutton.h"
#include "inklabel.h"
#include "spacing.h"
#include "storystore.h"

#include <QApplication>
#include <QHBoxLayout>

namespace {

// Zero-based, or -1 when the id is not among the variants; both callers then treat the first
// version as the one shown.
qsizetype positionOf(const Domain::Turn& turn, const QString& shownID)
{
    for (qsizetype i = 0; i < turn.variants.size(); ++i)
        if (turn.variants[i].id == shownID)
            return i;
    return -1;
}

} // namespace

VariantStepper::VariantStepper(StoryStore& store, Domain::Turn turn, QString shownID,
                               std::function<void()> onCompare, QWidget* parent)
    : QWidget(parent), m_store(store), m_turn(std::move(turn)), m_shownID(std::move(shownID)),
      m_previous(new GlyphButton(QStringLiteral("chevron.left"), QStringLiteral("Previous version"), std::nullopt,
                                 Ink::muted, this)),
      m_counter(new InkLabel(QString(), Fonts::mono(TypeScale::caption), Ink::muted, this)),
      m_next(new GlyphButton(QStringLiteral("chevron.right"), QStringLiteral("Next version"), std::nullopt, Ink::muted,
                             this)),
      m_compare(new GlyphButton(QStringLiteral("rectangle.split.2x1"), QStringLiteral("Compare versions"),
                                std::nullopt, Ink::muted, this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::hair);
    // A fixed width keeps the arrows in place when the counter's text grows or shrinks.
    m_counter->setFixedWidth(34);
    m_counter->setAlignment(Qt::AlignCenter);
    m_compare->setObjectName(QStringLiteral("passage.compare"));
    for (QWidget* part : {static_cast<QWidget*>(m_previous), static_cast<QWidget*>(m_counter),
                          static_cast<QWidget*>(m_next), static_cast<QWidget*>(m_compare)})
        row->addWidget(part, 0, Qt::AlignVCenter);
    connect(m_previous, &GlyphButton::triggered, this, [this] { move(-1); });
    connect(m_next, &GlyphButton::triggered, this, [this] { move(1); });
    connect(m_compare, &GlyphButton::triggered, this, [onCompare = std::move(onCompare)] {
        // Calling an empty std::function would throw, so a stepper made without a callback ignores
        // the press.
        if (onCompare)
            onCompare();
    });
    connect(&store, &StoryStore::busyChanged, this, &VariantStepper::refresh);
    refresh();
}

// Defined here because the header only forward-declares StatusAnnouncer, and the unique_ptr needs
// the full type to delete it.
VariantStepper::~VariantStepper() = default;

void VariantStepper::setCompact(bool compact)
{
    // The three buttons are switched together, so the first one answers for all of them.
    if (compact == m_previous->isCompact())
        return;
    for (GlyphButton* button : {m_previous, m_next, m_compare})
        button->setCompact(compact);
    // Measured at once by the row it stands in, not after the next layout pass.
    layout()->invalidate();
    updateGeometry();
}

void VariantStepper::setPassage(Domain::Turn turn, QString shownID)
{
    // Worked out before the members are replaced, as it compares against the id shown until now.
    // Only the arrival of the version the reader stepped to is told; a passage changed for another
    // reason stays silent.
    const bool stepped = m_stepTo && shownID == *m_stepTo && shownID != m_shownID;
    m_turn = std::move(turn);
    m_shownID = std::move(shownID);
    // Must come before the telling, which reads the accessible name this call writes on the
    // counter.
    refresh();
    if (!stepped)
        return;
    m_stepTo.reset();
    // The counter changes without a word otherwise: the version now shown is told.
    tellShown();
}

void VariantStepper::tellShown()
{
    if (!m_voice)
        m_voice = std::make_unique<StatusAnnouncer>(this);
    m_voice->announce(m_counter->accessibleName());
}

int VariantStepper::index(const Domain::Turn& turn, const QString& shownID)
{
    const qsizetype at = positionOf(turn, shownID);
    return at < 0 ? 1 : int(at) + 1;
}

std::optional<QString> VariantStepper::target(const Domain::Turn& turn, const QString& shownID, int step)
{
    // With three versions and the last shown, a step of 1 gives 3, which is out of range, so
    // nothing is selected. A missing id counts as position 0: a step forward selects the second
    // version and a step back none.
    const qsizetype at = std::max<qsizetype>(positionOf(turn, shownID), 0) + step;
    if (at < 0 || at >= turn.variants.size())
        return std::nullopt;
    return turn.variants[at].id;
}

void VariantStepper::move(int step)
{
    const std::optional<QString> id = target(m_turn, m_shownID, step);
    if (!id)
        return;
    // Recorded before the store is called, so the new passage is recognised however soon it
    // arrives.
    m_stepTo = *id;
    // Unkept: the store reports a failed switch, and `branching` holds the buttons meanwhile.
    m_store.select(*id);
}

void VariantStepper::refresh()
{
    const int i = index(m_turn, m_shownID);
    const int n = int(m_turn.variants.size());
    m_counter->setText(QString::number(i) + QLatin1Char('/') + QString::number(n));
    m_counter->setAccessibleName(QStringLiteral("Version %1 of %2").arg(i).arg(n));
    const bool branching = m_store.isBusy(Store::Busy::branching);
    const bool canPrevious = i >= 2;
    const bool canNext = i < n;
    // The focus stays on a named control: an arrow that has reached the end
    // hands it to the other arrow (or to Compare) before it is disabled, and
    // the arrow in focus while its switch runs is busy, not disabled.
    QWidget* focused = QApplication::focusWidget();
    GlyphButton* heir = nullptr;
    if (focused == m_next && !canNext)
        heir = canPrevious ? m_previous : m_compare;
    else if (focused == m_previous && !canPrevious)
        heir = canNext ? m_next : m_compare;
    if (heir) {
        // Qt gives no focus to a disabled widget, and a running switch may have disabled this one.
        heir->setEnabled(true);
        heir->setFocus(Qt::OtherFocusReason);
        // The loop below now sees the heir as the holder of the focus and keeps it enabled.
        // Reaching 3/3 by the next arrow while the switch still runs leaves previous enabled and
        // busy, next disabled.
        focused = heir;
    }
    for (auto [arrow, can] : {std::pair{m_previous, canPrevious}, std::pair{m_next, canNext}}) {
        const bool holdsFocus = arrow == focused;
        arrow->setBusy(branching && holdsFocus);
        arrow->setEnabled(can && (!branching || holdsFocus));
    }
    ClickGuard::setBusy(m_compare, branching && m_compare == focused);
    m_compare->setEnabled(!branching || m_compare == focused);
}
