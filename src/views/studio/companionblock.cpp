/*
 * Keeps the companion cards and suggestion rows in step with the draft. Locking, adding, removing,
 * adopting and dismissing change the draft and then call the context's changed(); the draft's own
 * signals lead back to the widgets. Cards are matched by companion id and reused, while suggestion
 * rows are rebuilt on each signal. Widgets that drop out go through retire(), since a click inside
 * one of them may have caused the refresh.
 */
#include "studio/companionblock.h"

#include "emberbutton.h"
#include "motionpreference.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "studio/companioncard.h"
#include "studio/suggestedcompanionrow.h"
#include "studiofield.h"
#include "tint.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QVBoxLayout>

using HostAPI::DraftField;

namespace {
// Takes a widget off the block at once and deletes it once the event that may
// have come from one of its buttons is over.
void retire(QWidget* widget)
{
    // The layout lets go first, so cards() and the order check in refreshCards() no longer count
    // this widget although it still exists.
    if (auto* parent = widget->parentWidget(); parent && parent->layout())
        parent->layout()->removeWidget(widget);
    // Deletion waits for the event loop, so without hide() the widget would stay painted where it
    // was until then.
    widget->hide();
    widget->deleteLater();
}

// A card the reader just added eases in, unless motion is reduced.
void easeIn(QWidget* card)
{
    if (MotionPreference::reduceMotion())
        return;
    auto* effect = new QGraphicsOpacityEffect(card);
    effect->setOpacity(0);
    card->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", card);
    fade->setDuration(160);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // Qt deletes a replaced graphics effect, so passing nullptr both ends the off-screen drawing
    // and frees the effect once the card is fully opaque.
    QObject::connect(fade, &QAbstractAnimation::finished, card, [card] { card->setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}
} // namespace

CompanionBlock::CompanionBlock(StudioContext context, QWidget* parent) : QWidget(parent), m_context(std::move(context))
{
    StoryDraft* draft = m_context.draft;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::group);

    auto* header = new QWidget(this);
    header->setFixedHeight(26);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(Spacing::snug);
    headerRow->addWidget(new SectionLabel(tr("Companions"), Ink::muted, header), 0, Qt::AlignVCenter);
    headerRow->addStretch(1);
    m_lock = new LockToggle(draft->locked().count(DraftField::companions) > 0, tr("companions"), header);
    headerRow->addWidget(m_lock, 0, Qt::AlignVCenter);
    column->addWidget(header);
    connect(m_lock, &QAbstractButton::clicked, this, [this] {
        m_context.draft->toggleLock(DraftField::companions);
        m_context.changed();
    });
    connect(draft, &StoryDraft::lockedChanged, this,
            [this] { m_lock->setLocked(m_context.draft->locked().count(DraftField::companions) > 0); });

    auto* cards = new QWidget(this);
    m_cardColumn = new QVBoxLayout(cards);
    m_cardColumn->setContentsMargins(0, 0, 0, 0);
    m_cardColumn->setSpacing(Spacing::group);
    column->addWidget(cards);

    m_suggested = new QWidget(this);
    m_rowColumn = new QVBoxLayout(m_suggested);
    m_rowColumn->setContentsMargins(0, 0, 0, 0);
    m_rowColumn->setSpacing(Spacing::snug);
    m_rowColumn->addWidget(new SectionLabel(tr("Suggested"), Tint::heading, m_suggested));
    column->addWidget(m_suggested);

    m_add = EmberButton::quiet(tr("Add someone"), this);
    m_add->setLeadingSymbol(QStringLiteral("plus"));
    column->addWidget(m_add, 0, Qt::AlignLeft);
    connect(m_add, &QAbstractButton::clicked, this, [this] {
        // companionsChanged must reach refreshCards() while addCompanion() is still running for
        // the flag to count; cards that arrive by adoption or with a restored draft appear without
        // a fade.
        m_easesIn = true;
        m_context.draft->addCompanion();
        m_easesIn = false;
        m_context.changed();
    });

    connect(draft, &StoryDraft::companionsChanged, this, &CompanionBlock::refreshCards);
    connect(draft, &StoryDraft::suggestedCompanionsChanged, this, &CompanionBlock::refreshSuggestions);
    refreshCards();
    refreshSuggestions();
}

QList<CompanionCard*> CompanionBlock::cards() const
{
    QList<CompanionCard*> list;
    for (int i = 0; i < m_cardColumn->count(); ++i) {
        if (auto* card = qobject_cast<CompanionCard*>(m_cardColumn->itemAt(i)->widget()))
            list.append(card);
    }
    return list;
}

// Reuses cards by id and lays them out again only if the order differs. With cards A and B and a
// draft that now holds only B, B is carried over, A is left in m_cards and retired, and cards()
// already equals [B], so the layout is not touched. If C joins instead, the order [A, B, C]
// differs from [A, B] and the column is filled again.
void CompanionBlock::refreshCards()
{
    const QList<StoryDraft::Character>& companions = m_context.draft->companions();
    QHash<QUuid, CompanionCard*> kept;
    QList<CompanionCard*> order;
    for (const StoryDraft::Character& companion : companions) {
        // take() empties m_cards of everyone still present, so what remains after the loop is
        // exactly the set of cards whose companions left.
        CompanionCard* card = m_cards.take(companion->id());
        // A card stays with its companion; a restored draft may bring a new
        // object under a known id, which gets a card of its own.
        if (card && card->companion() != companion) {
            retire(card);
            card = nullptr;
        }
        // A second companion under an id already handled gets no card, since two cards could not
        // share one key.
        if (!card && !kept.contains(companion->id())) {
            const QUuid id = companion->id();
            card = new CompanionCard(
                companion,
                {.onRemove =
                     [this, id] {
                         m_context.draft->removeCompanion(id);
                         m_context.changed();
                     },
                 .onPickVoice =
                     [this, companion] {
                         if (m_context.pickVoice)
                             m_context.pickVoice(companion);
                     },
                 .content = m_context.content},
                this);
            if (m_easesIn)
                easeIn(card);
        }
        if (card) {
            kept.insert(companion->id(), card);
            order.append(card);
        }
    }
    // Cards of companions that left go; the remove button that asked may still be on the stack.
    for (CompanionCard* gone : std::as_const(m_cards))
        retire(gone);
    m_cards = kept;

    if (order != cards()) {
        // Deleting a layout item leaves its widget alone, so the cards keep their state while the
        // column is refilled.
        while (m_cardColumn->count() > 0)
            delete m_cardColumn->takeAt(0);
        for (CompanionCard* card : order) {
            m_cardColumn->addWidget(card);
            card->show();
        }
    }
}

void CompanionBlock::refreshSuggestions()
{
    // The rows keep nothing of their own, so they are made anew; the row whose
    // button asked may still be on the stack, so it goes later.
    for (SuggestedCompanionRow* row : std::as_const(m_rows))
        retire(row);
    // The "Suggested" label is not in m_rows, so it stays at the top of the column and new rows
    // land below it.
    m_rows.clear();
    for (const Domain::CharacterSeed& seed : m_context.draft->suggestedCompanions()) {
        // Both callbacks capture the seed by value, because adopting or dismissing may change the
        // list the loop's reference points into.
        auto* row = new SuggestedCompanionRow(
            seed,
            [this, seed] {
                m_context.draft->adopt(seed);
                m_context.changed();
            },
            [this, seed] {
                m_context.draft->dismissSuggestion(seed);
                m_context.changed();
            },
            m_suggested);
        m_rowColumn->addWidget(row);
        row->show();
        m_rows.append(row);
    }
    m_suggested->setVisible(!m_rows.isEmpty());
}
