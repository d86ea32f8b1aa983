#pragma once

// Whether a few choices follow each passage: a "Choices" row with a switch
// and one line saying what that means. It holds no state: a flip only calls
// `set`, and the switch keeps showing the value it was given until its
// builder passes a new one.

#include <QWidget>

#include <functional>

class InkLabel;
class ToggleSwitch;

class ChoicesSwitch final : public QWidget {
    Q_OBJECT
public:
    // `identifier` names the switch; the note is "<identifier>.note".
    ChoicesSwitch(bool isOn, const QString& identifier, std::function<void(bool)> set, QWidget* parent = nullptr);

    void setOn(bool on);
    static QString note(bool on);

    ToggleSwitch* toggle() const { return m_switch; }
    InkLabel* noteLabel() const { return m_note; }

private:
    ToggleSwitch* m_switch;
    InkLabel* m_note;
    std::function<void(bool)> m_set;
};
