#pragma once

// The next steps the host offers under the latest passage: with two or more,
// a list of full-width rows under "Choices" and the reminder that the reader
// may write a move of their own; with none or one, only the pending line (a
// single choice is never offered as a button). Keeps no state: taking a
// choice hands it, label and description, to the action it was given.

#include "domainmodels.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QVBoxLayout;

// One choice: the label in the prose serif, an optional description, on a
// hairline card with the ember bar at its leading edge.
class PassageChoiceRow : public QAbstractButton {
    Q_OBJECT
public:
    PassageChoiceRow(const Domain::PassageChoice& choice, int position, QWidget* parent = nullptr);
    // "<label>. <description>", or the label alone without a description.
    static QString accessibleNameFor(const Domain::PassageChoice& choice);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    QVBoxLayout* m_layout;
};

class PassageChoicesView : public QWidget {
    Q_OBJECT
public:
    using Choose = std::function<void(const Domain::PassageChoice&)>;
    PassageChoicesView(QList<Domain::PassageChoice> choices, Choose choose, QWidget* parent = nullptr);

    // Whether the list is drawn (two or more choices) rather than the pending line.
    static bool offersList(const QList<Domain::PassageChoice>& choices) { return choices.size() >= 2; }
    const QList<Domain::PassageChoice>& choices() const { return m_choices; }

private:
    QList<Domain::PassageChoice> m_choices;
};
