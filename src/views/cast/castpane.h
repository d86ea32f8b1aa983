#pragma once

// The inspector's cast pane: everyone in the story, from the reader's own
// character to the people the writer brought in, with the switch for
// automatic portraits and "Add a companion". It changes nothing itself: its
// actions set the inspector's cast editor, visual bible and removal fields.
//
// It redraws on every story the inspector takes and on the store's portrait
// availability and busy state, reusing each card by its identifier so a
// portrait already shown is not dropped and decoded again.

#include <QHash>
#include <QWidget>

class AutoPortraitsRow;
class CastDossierCard;
class CharacterCard;
class EmberButton;
class InkLabel;
class QVBoxLayout;
class StoryInspectorView;
class StoryStore;

class CastPane : public QWidget
{
    Q_OBJECT
public:
    CastPane(StoryInspectorView& inspector, StoryStore& store, QWidget* parent = nullptr);

    AutoPortraitsRow* autoPortraits() const { return m_autoPortraits; }
    EmberButton* addButton() const { return m_add; }
    // The cards in the order shown, by identifier.
    QStringList cardIdentifiers() const { return m_order; }
    QWidget* card(const QString& identifier) const;

private:
    void redraw();

    StoryInspectorView& m_inspector;
    StoryStore& m_store;
    QVBoxLayout* m_column;
    InkLabel* m_intro;
    AutoPortraitsRow* m_autoPortraits;
    InkLabel* m_pending;
    EmberButton* m_add;
    QWidget* m_alsoRule;
    QWidget* m_alsoLabel;
    QHash<QString, CastDossierCard*> m_dossiers;
    QHash<QString, CharacterCard*> m_characters;
    QStringList m_order;
};
