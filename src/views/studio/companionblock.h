#pragma once

// The companions of a new story: a card for each, the host's suggestions,
// "Add someone" and the lock that holds the whole list through host fills.
// Cards are kept per companion while the companion stays in the draft, so a
// reader's focus and open sections survive every change around them.

#include "studio/studiocontext.h"

#include <QHash>
#include <QList>
#include <QUuid>
#include <QWidget>

class CompanionCard;
class EmberButton;
class LockToggle;
class QVBoxLayout;
class SuggestedCompanionRow;

class CompanionBlock final : public QWidget {
    Q_OBJECT
public:
    explicit CompanionBlock(StudioContext context, QWidget* parent = nullptr);

    LockToggle* lockToggle() const { return m_lock; }
    EmberButton* addButton() const { return m_add; }
    // The cards in the draft's order.
    QList<CompanionCard*> cards() const;
    // Holds the "Suggested" label and its rows; hidden while there are none.
    QWidget* suggestions() const { return m_suggested; }
    const QList<SuggestedCompanionRow*>& suggestionRows() const { return m_rows; }

private:
    void refreshCards();
    void refreshSuggestions();

    StudioContext m_context;
    LockToggle* m_lock;
    QVBoxLayout* m_cardColumn;
    QHash<QUuid, CompanionCard*> m_cards;
    QWidget* m_suggested;
    QVBoxLayout* m_rowColumn;
    QList<SuggestedCompanionRow*> m_rows;
    EmberButton* m_add;
    // Set while "Add someone" adds its card.
    bool m_easesIn = false;
};
