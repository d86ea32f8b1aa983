/*
 * Joins separate buttons into one keyboard stop with arrow-key movement, a shared size if asked
 * for, and fitting accessibility roles. add() enrols a button by installing the group as its event
 * filter and connecting its signals; from then on toggles and changes of focus, enabling or
 * visibility lead to refreshTabStop(), and changes of a chip's natural width to refreshWidth().
 * Both work from m_members, whose order is also the one move() follows. Movement sets the focus
 * and never presses.
 */
#include "choicegroup.h"

#include "selectchip.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace {

// Set on a member that is no chip (a chip tells its own role): what it reads as.
const char* const memberPick = "choiceGroup.pick";

// What assistive technology reads for such a member: a radio button, or a
// toggle button where several may be on, checked while on. Its actions
// press it as a click does, so its screen decides what happens.
class ChoiceAccessible final : public QAccessibleWidget {
public:
    explicit ChoiceAccessible(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::RadioButton) {}

    QAccessible::Role role() const override
    {
        return button()->property(memberPick).toInt() == int(ChoiceGroup::Pick::one) ? QAccessible::RadioButton
                                                                                       : QAccessible::Button;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        QString said = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && said.isEmpty())
            said = button()->text();
        return said;
    }
    QStringList actionNames() const override { return {pressAction(), toggleAction()}; }
    void doAction(const QString& name) override
    {
        if ((name == pressAction() || name == toggleAction()) && button()->isEnabled())
            button()->click();
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

void installGroupAccessibility()
{
    static const bool factory = [] {
        QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
            // The class name is ignored: the property marks a member, so a button of whatever
            // class is claimed once it has joined, and others are left to the next factory.
            if (auto* button = qobject_cast<QAbstractButton*>(object); button && button->property(memberPick).isValid())
                return new ChoiceAccessible(button);
            return nullptr;
        });
        return true;
    }();
    Q_UNUSED(factory);
}

} // namespace

ChoiceGroup::ChoiceGroup(Args args, QObject* parent) : QObject(parent), m_args(args) {}

ChoiceGroup* ChoiceGroup::within(QWidget* box, Args args)
{
    // Direct children only, so a group inside a nested box is not mistaken for this one. A group
    // found keeps the args it was made with; the ones passed now are not applied.
    if (auto* group = box->findChild<ChoiceGroup*>(QString(), Qt::FindDirectChildrenOnly))
        return group;
    return new ChoiceGroup(args, box);
}

void ChoiceGroup::add(SelectChip* chip)
{
    // The cast picks the other overload; without it this one would call itself without end.
    add(static_cast<QAbstractButton*>(chip));
}

void ChoiceGroup::add(QAbstractButton* button)
{
    // A member added again only changes place: with A, B, C, adding A gives B, C, A. Returning
    // here keeps its signals from being connected twice.
    if (m_members.removeAll(button) > 0) {
        m_members.append(button);
        return;
    }
    m_members.append(button);
    auto* chip = qobject_cast<SelectChip*>(button);
    if (chip) {
        chip->setMark(m_args.pick == Pick::one ? SelectChip::Mark::radio : SelectChip::Mark::check);
    } else {
        installGroupAccessibility();
        // Set before the interface is queried below, because the factory recognises a member by
        // this property; a query that has to build one then builds the right kind.
        button->setProperty(memberPick, int(m_args.pick));
        // Qt makes a button's interface as it is built (its text, its
        // checkable state), before it joined: that stock one goes.
        if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(button);
            made && !dynamic_cast<ChoiceAccessible*>(made))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
    button->installEventFilter(this);
    connect(button, &QAbstractButton::toggled, this, &ChoiceGroup::refreshTabStop);
    // By the time destroyed is emitted only the QObject part is left, so the member is removed by
    // its address. The rest may then need a new stop and a smaller size.
    connect(button, &QObject::destroyed, this, [this](QObject* gone) {
        m_members.removeAll(gone);
        refreshTabStop();
        refreshWidth();
    });
    if (m_args.oneWidth && chip)
        connect(chip, &SelectChip::naturalWidthChanged, this, &ChoiceGroup::refreshWidth);
    refreshTabStop();
    refreshWidth();
}

QList<SelectChip*> ChoiceGroup::chips() const
{
    QList<SelectChip*> live;
    for (QObject* member : m_members) {
        if (auto* chip = qobject_cast<SelectChip*>(member))
            live.append(chip);
    }
    return live;
}

QList<QAbstractButton*> ChoiceGroup::members() const
{
    QList<QAbstractButton*> live;
    for (QObject* member : m_members) {
        if (auto* button = qobject_cast<QAbstractButton*>(member))
            live.append(button);
    }
    return live;
}

bool ChoiceGroup::canFocus(const QAbstractButton* button) const
{
    // isHidden() and not !isVisible(): members that merely wait for their window to be shown still
    // count, so the stop can be settled beforehand.
    return button && button->isEnabled() && !button->isHidden();
}

bool ChoiceGroup::isOn(const QAbstractButton* button)
{
    if (auto* chip = qobject_cast<const SelectChip*>(button))
        return chip->isOn();
    return button->isChecked();
}

QAbstractButton* ChoiceGroup::tabStop() const
{
    const QList<QAbstractButton*> list = members();
    // While the focus is inside the group it stays where it is, so Shift+Tab
    // leaves the group from there.
    for (QAbstractButton* button : list) {
        if (button->hasFocus() && canFocus(button))
            return button;
    }
    for (QAbstractButton* button : list) {
        if (isOn(button) && canFocus(button))
            return button;
    }
    for (QAbstractButton* button : list) {
        if (canFocus(button))
            return button;
    }
    return nullptr;
}

void ChoiceGroup::refreshTabStop()
{
    QAbstractButton* stop = tabStop();
    // ClickFocus takes the other members out of the Tab chain but still lets a click, or
    // setFocus() in move(), reach them.
    for (QAbstractButton* button : members())
        button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

void ChoiceGroup::refreshWidth()
{
    if (!m_args.oneWidth)
        return;
    int widest = 0;
    int tallest = 0;
    const QList<SelectChip*> list = chips();
    for (const SelectChip* chip : list) {
        widest = qMax(widest, chip->naturalWidth());
        tallest = qMax(tallest, chip->naturalHeight());
    }
    for (SelectChip* chip : list) {
        chip->setLeastWidth(widest);
        chip->setLeastHeight(tallest);
    }
}

void ChoiceGroup::move(QAbstractButton* from, int key)
{
    const QList<QAbstractButton*> list = members();
    const int count = int(list.size());
    const int at = int(list.indexOf(from));
    if (at < 0 || count == 0)
        return;
    const bool reverse = from->layoutDirection() == Qt::RightToLeft;
    int step = 1, index = at;
    switch (key) {
    // Home and End start one place outside the list, so the first step lands on member 0 or on the
    // last one.
    case Qt::Key_Home: index = -1; break;
    case Qt::Key_End: index = count; step = -1; break;
    case Qt::Key_Up: step = -1; break;
    case Qt::Key_Left: step = reverse ? 1 : -1; break;
    case Qt::Key_Right: step = reverse ? -1 : 1; break;
    default: break;
    }
    const bool wraps = key != Qt::Key_Home && key != Qt::Key_End;
    for (int tried = 0; tried < count; ++tried) {
        index += step;
        // count is added because % keeps the sign in C++: with three members, a step back from 0
        // gives (-1 + 3) % 3 = 2.
        if (wraps)
            index = (index + count) % count;
        else if (index < 0 || index >= count)
            return;
        QAbstractButton* next = list.at(index);
        if (canFocus(next)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

bool ChoiceGroup::eventFilter(QObject* watched, QEvent* event)
{
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (!button || !m_members.contains(watched))
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Arrow keys can carry the keypad modifier, which must not count as a held key; Ctrl+Left,
        // by contrast, is not taken here.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        switch (key->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
            if (modifiers != Qt::NoModifier)
                break;
            move(button, key->key());
            // Taken even when no member could accept the focus. Passed on, the key could reach
            // Qt's own arrow handling, which in an exclusive set also clicks the button it moves
            // to.
            return true;
        default:
            break;
        }
        break;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::EnabledChange:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        // When the focus leaves, the stop returns to the member that is on, if it can take the
        // focus, so the next Tab enters there.
        refreshTabStop();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
