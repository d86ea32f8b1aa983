#include "choicegroup.h"

#include "selectchip.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

ChoiceGroup::ChoiceGroup(Args args, QObject* parent) : QObject(parent), m_args(args) {}

ChoiceGroup* ChoiceGroup::within(QWidget* box, Args args)
{
    if (auto* group = box->findChild<ChoiceGroup*>(QString(), Qt::FindDirectChildrenOnly))
        return group;
    return new ChoiceGroup(args, box);
}

void ChoiceGroup::add(SelectChip* chip)
{
    if (m_members.removeAll(chip) > 0) {
        m_members.append(chip);
        return;
    }
    m_members.append(chip);
    chip->setMark(m_args.pick == Pick::one ? SelectChip::Mark::radio : SelectChip::Mark::check);
    chip->installEventFilter(this);
    connect(chip, &QAbstractButton::toggled, this, &ChoiceGroup::refreshTabStop);
    connect(chip, &QObject::destroyed, this, [this](QObject* gone) {
        m_members.removeAll(gone);
        refreshTabStop();
        refreshWidth();
    });
    if (m_args.oneWidth)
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

bool ChoiceGroup::canFocus(const SelectChip* chip) const
{
    return chip && chip->isEnabled() && !chip->isHidden();
}

SelectChip* ChoiceGroup::tabStop() const
{
    const QList<SelectChip*> list = chips();
    // While the focus is inside the group it stays where it is, so Shift+Tab
    // leaves the group from there.
    for (SelectChip* chip : list) {
        if (chip->hasFocus() && canFocus(chip))
            return chip;
    }
    for (SelectChip* chip : list) {
        if (chip->isOn() && canFocus(chip))
            return chip;
    }
    for (SelectChip* chip : list) {
        if (canFocus(chip))
            return chip;
    }
    return nullptr;
}

void ChoiceGroup::refreshTabStop()
{
    SelectChip* stop = tabStop();
    for (SelectChip* chip : chips())
        chip->setFocusPolicy(chip == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

void ChoiceGroup::refreshWidth()
{
    if (!m_args.oneWidth)
        return;
    int widest = 0;
    const QList<SelectChip*> list = chips();
    for (const SelectChip* chip : list)
        widest = qMax(widest, chip->naturalWidth());
    for (SelectChip* chip : list)
        chip->setLeastWidth(widest);
}

void ChoiceGroup::move(SelectChip* from, int key)
{
    const QList<SelectChip*> list = chips();
    const int count = int(list.size());
    const int at = int(list.indexOf(from));
    if (at < 0 || count == 0)
        return;
    const bool reverse = from->layoutDirection() == Qt::RightToLeft;
    int step = 1, index = at;
    switch (key) {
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
        if (wraps)
            index = (index + count) % count;
        else if (index < 0 || index >= count)
            return;
        SelectChip* next = list.at(index);
        if (canFocus(next)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

bool ChoiceGroup::eventFilter(QObject* watched, QEvent* event)
{
    auto* chip = qobject_cast<SelectChip*>(watched);
    if (!chip)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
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
            move(chip, key->key());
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
        refreshTabStop();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
