#pragma once

// The switch that turns the story's automatic portraits on or off. It always
// shows the story's setting as handed in: a toggle sends the one setting and
// the switch goes back to the setting until the store adopts the answer.

#include <QWidget>

class ToggleSwitch;
class StoryStore;

class AutoPortraitsRow : public QWidget
{
    Q_OBJECT
public:
    AutoPortraitsRow(StoryStore& store, bool on, QWidget* parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return m_on; }
    ToggleSwitch* toggle() const { return m_switch; }

private:
    void toggled(bool wanted);
    void refreshEnabled();

    StoryStore& m_store;
    bool m_on;
    ToggleSwitch* m_switch;
};
