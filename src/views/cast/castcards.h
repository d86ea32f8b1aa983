#pragma once

// The cards of the cast pane: a seeded character as its dossier
// (CastDossierCard) and a character the writer brought into the story memory
// (CharacterCard). Each keeps its portrait header across updates, so a card
// redrawn for a newer story keeps the portrait it already shows; the rest of
// the card is laid out again from the values handed in. The cards change
// nothing themselves: their buttons run the actions the pane hands in.

#include "characterseed.h"
#include "continuitystate.h"
#include "ink.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class CastPortraitHeader;
class Panel;
class QVBoxLayout;
class StoryStore;

namespace Cast {
// A section label over lines of small text in the tint, all shown in order
// (equal lines included).
QWidget* noteLines(const QString& label, AdaptiveColor tint, const QStringList& lines, QWidget* parent);
} // namespace Cast

using CastAction = std::function<void()>;

struct CastDossierArgs {
    Domain::CharacterSeed dossier;
    bool isReader = false;
    QString identifier;
    QString characterID;
    CastAction onEdit;
    CastAction onRemove = {};      // none: no "Remove"
    CastAction onVisualBible = {}; // none: no visual-bible button
};

class CastDossierCard : public QWidget
{
    Q_OBJECT
public:
    CastDossierCard(StoryStore& store, CastDossierArgs args, QWidget* parent = nullptr);
    void update(CastDossierArgs args);
    CastPortraitHeader* header() const { return m_header; }

private:
    void rebuild();
    CastDossierArgs m_args;
    Panel* m_panel;
    CastPortraitHeader* m_header;
    QWidget* m_body = nullptr;
};

struct CharacterCardArgs {
    Domain::Character character;
    Domain::ContinuityState continuity;
    QString provenance;
    CastAction onVisualBible = {};
    CastAction onEdit;
};

class CharacterCard : public QWidget
{
    Q_OBJECT
public:
    CharacterCard(StoryStore& store, CharacterCardArgs args, QWidget* parent = nullptr);
    void update(CharacterCardArgs args);
    CastPortraitHeader* header() const { return m_header; }

private:
    void rebuild();
    CharacterCardArgs m_args;
    Panel* m_panel;
    CastPortraitHeader* m_header;
    QWidget* m_body = nullptr;
};
