#pragma once

// A row's "More" button: the controls of a row that do not fit its width
// fold into it, and it opens them as a menu of the kit's look, each entry
// named as its control is, disabled or checked as the control is now, and
// choosing one presses that control. It takes one Tab stop like any button;
// Space or Return opens the menu, which the arrows and Return walk.
//
// `fold` is the rule that decides how many controls of a row keep their
// place: all of them when the row fits, else as many from its start as fit
// beside this button, never fewer than the ones that may not fold.

#include "glyphbutton.h"

#include <QList>
#include <QMenu>
#include <QPointer>

class QAbstractButton;

class OverflowButton : public GlyphButton {
    Q_OBJECT
public:
    explicit OverflowButton(QWidget* parent = nullptr);

    // The controls it stands for, in the row's order.
    void setFolded(QList<QAbstractButton*> folded);
    const QList<QAbstractButton*>& folded() const { return m_folded; }
    // The menu while it is open.
    QMenu* menu() const { return m_menu; }

    // How many of `widths` (from the start) keep their place in `available`
    // with `spacing` between them; the rest fold into a button `moreWidth`
    // wide. The first `fixed` always keep theirs.
    static int fold(const QList<int>& widths, int spacing, int available, int moreWidth, int fixed = 0);

signals:
    // After a folded control was pressed from the menu.
    void chosen(QAbstractButton* control);

private:
    void openMenu();

    QList<QAbstractButton*> m_folded;
    QPointer<QMenu> m_menu;
};
