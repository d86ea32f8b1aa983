#pragma once

// Chips that answer one question work as one control, as radio buttons do
// on every desktop: Tab reaches the group once (on the chip that is on, else
// the first one), the arrow keys and Home and End move between its chips,
// and Space presses the one in focus. Moving never chooses: a choice may
// write to the host, so it is made only by the key or click that asks for
// it. Each chip reads as a radio button, or as a toggle button in a group
// where several may be on, and wears the matching mark. A group may give
// its chips one size, its widest one's width and its tallest one's height,
// so the set reads as one.
//
//     auto* group = new ChoiceGroup({.pick = ChoiceGroup::Pick::one, .oneWidth = true}, this);
//     group->add(chip);
//
// Other checkable buttons that answer one question (colour-scheme cards,
// swatches, the segments of a pane picker) join as well and work the same;
// they are on while checked, read as radio or toggle buttons in the same
// way, and keep their own look.

#include <QList>
#include <QObject>

class QAbstractButton;
class QWidget;
class SelectChip;

class ChoiceGroup final : public QObject {
    Q_OBJECT
public:
    enum class Pick { one, several };
    struct Args {
        Pick pick = Pick::one;
        bool oneWidth = false; // one size: the widest width, the tallest height
    };

    explicit ChoiceGroup(Args args, QObject* parent = nullptr);
    // The group of the chips a box holds, made the first time it is asked
    // for, for screens that build their chips again as their options change.
    static ChoiceGroup* within(QWidget* box, Args args);

    // Chips join in reading order, the order the arrow keys follow; a chip
    // added again moves to the end.
    void add(SelectChip* chip);
    void add(QAbstractButton* button);
    QList<SelectChip*> chips() const;
    // Every member, chips and other buttons, in reading order.
    QList<QAbstractButton*> members() const;
    Pick pick() const { return m_args.pick; }
    // The member the Tab key reaches; null when none can take the focus.
    QAbstractButton* tabStop() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool canFocus(const QAbstractButton* button) const;
    static bool isOn(const QAbstractButton* button);
    void move(QAbstractButton* from, int key);
    void refreshTabStop();
    void refreshWidth();

    Args m_args;
    // Held as objects: a chip being destroyed is no SelectChip any more, and
    // chips() leaves it out until it has gone.
    QList<QObject*> m_members;
};
