/*
 * Decides how many controls of a row stay visible and offers the others in a menu. The row's owner
 * calls fold() for the count and hands the remainder to setFolded(); a trigger then runs
 * openMenu(), which builds a new menu from the controls' state at that moment. The menu deletes
 * itself on closing, and the guarded m_menu then turns null, which lets the next one open.
 */
#include "overflowbutton.h"

#include "kit.h"
#include "symbols.h"

#include <QAbstractButton>
#include <QMenu>

#include <numeric>

OverflowButton::OverflowButton(QWidget* parent)
    : GlyphButton(QStringLiteral("ellipsis"), QStringLiteral("More"), std::nullopt, Ink::muted, parent)
{
    setObjectName(QStringLiteral("overflow.more"));
    connect(this, &GlyphButton::triggered, this, &OverflowButton::openMenu);
}

void OverflowButton::setFolded(QList<QAbstractButton*> folded)
{
    m_folded = std::move(folded);
    // An open menu still lists the previous controls, so it is closed rather than updated.
    if (m_menu)
        m_menu->close();
}

// Counts down from one less than all, since the button itself takes room and a gap. With widths
// 40, 40, 40, spacing 8, available 100 and moreWidth 30, all three need 136, two and the button
// 126, one and the button 78, so the result is 1.
int OverflowButton::fold(const QList<int>& widths, int spacing, int available, int moreWidth, int fixed)
{
    const int count = int(widths.size());
    auto span = [&](int kept, bool more) {
        const int items = kept + (more ? 1 : 0);
        const int sum = std::accumulate(widths.begin(), widths.begin() + kept, 0) + (more ? moreWidth : 0);
        return items == 0 ? 0 : sum + spacing * (items - 1);
    };
    if (span(count, false) <= available)
        return count;
    int kept = count - 1;
    while (kept > fixed && span(kept, true) > available)
        --kept;
    // Caps fixed at the number of widths, and lifts the -1 that an empty list with negative room
    // would give to 0.
    return std::max(kept, std::min(fixed, count));
}

void OverflowButton::openMenu()
{
    if (m_menu)
        return;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("overflow.menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(accessibleName());
    Kit::dressMenu(menu);
    for (QAbstractButton* control : std::as_const(m_folded)) {
        if (!control)
            continue;
        QAction* action = menu->addAction(control->accessibleName());
        action->setObjectName(control->objectName());
        if (auto* glyph = qobject_cast<GlyphButton*>(control)) {
            action->setIcon(QIcon(Symbols::pixmap(glyph->symbol(), 16, glyph->look().glyph, devicePixelRatioF())));
            action->setEnabled(glyph->isEnabled() && !glyph->isBusy());
        } else {
            action->setEnabled(control->isEnabled());
        }
        if (control->isCheckable()) {
            action->setCheckable(true);
            action->setChecked(control->isChecked());
        }
        // The control may be deleted while the menu is open; the guarded pointer then makes the
        // entry do nothing.
        QPointer<QAbstractButton> pressed(control);
        connect(action, &QAction::triggered, this, [this, pressed] {
            if (!pressed)
                return;
            pressed->click();
            emit chosen(pressed);
        });
    }
    m_menu = menu;
    menu->popup(mapToGlobal(QPoint(0, height())));
}
