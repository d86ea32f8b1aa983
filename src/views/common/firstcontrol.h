#pragma once

// Where the keyboard goes when a screen or a part of one comes to stand in
// place of what had it (a signed-in library, a passage brought back): the
// first control in it that Tab reaches, as the screen shows it.

#include "kit.h"

#include <QWidget>

namespace FirstControl {

// The first control inside `root` in Tab's order as shown, visible, enabled
// and taking Tab; null when it holds none.
inline QWidget* of(QWidget* root)
{
    if (!root)
        return nullptr;
    QWidget* window = root->window();
    Kit::orderTabsByLayout(window);
    for (QWidget* w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain()) {
        if (root->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() &&
            w->isVisibleTo(window) && w->isEnabled())
            return w;
    }
    return nullptr;
}

// Gives it the focus (in `root`'s window, for when that window is in front
// again); false when `root` holds none.
inline bool focus(QWidget* root)
{
    QWidget* first = of(root);
    if (!first)
        return false;
    first->setFocus(Qt::OtherFocusReason);
    return true;
}

} // namespace FirstControl
