#pragma once

// One companion the host suggested: its name (or "Unnamed") and role, with
// buttons to take it on as a companion or to dismiss it. The row keeps
// nothing; its owner decides what the buttons change.

#include "characterseed.h"

#include <QWidget>

#include <functional>

class GlyphButton;
class InkLabel;

class SuggestedCompanionRow final : public QWidget {
    Q_OBJECT
public:
    SuggestedCompanionRow(const Domain::CharacterSeed& seed, std::function<void()> onAdd,
                          std::function<void()> onDismiss, QWidget* parent = nullptr);

    // The seed's name as sent, or "Unnamed" when it is empty.
    static QString shownName(const QString& name);

    InkLabel* nameLabel() const { return m_name; }
    // None when the seed has no role.
    InkLabel* roleLabel() const { return m_role; }
    GlyphButton* addButton() const { return m_add; }
    GlyphButton* dismissButton() const { return m_dismiss; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    InkLabel* m_name;
    InkLabel* m_role = nullptr;
    GlyphButton* m_add;
    GlyphButton* m_dismiss;
};
