#pragma once

// The move block at the head of a passage: how the reader steered into it
// (the mode's word in its colour over the reader's words, ruled at the side),
// or a small centred ornament when the turn carries no move to show.

#include "domainmodels.h"
#include "ink.h"

#include <QWidget>

class PlayerMove : public QWidget {
    Q_OBJECT
public:
    // What the block shows for a move: labelled only with a mode and a text
    // that is not empty (spaces count as text).
    struct Shown {
        bool labelled = false;
        QString word = {};
        AdaptiveColor color = Ink::faint;
        QString text = {};
        QString accessibleName = {};
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    static Shown shown(const Domain::PlayerAction& action);
    static inline const QString ornament = QStringLiteral("\u00B7 \u00B7 \u00B7");

    explicit PlayerMove(const Domain::PlayerAction& action, QWidget* parent = nullptr);
    void setAction(const Domain::PlayerAction& action);
    const Shown& current() const { return m_shown; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void rebuild();

    Shown m_shown;
    QWidget* m_body = nullptr;
};
