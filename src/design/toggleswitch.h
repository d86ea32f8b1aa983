#pragma once

// An on/off switch that only asks: a click reports the state the reader wants
// (toggleRequested) and the switch keeps showing what its owner last set, so a
// change shows once the owner has stored it and a refusal leaves it as it was.

#include <QAbstractButton>

class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    // `name` is the accessible name (the switch shows no label of its own).
    explicit ToggleSwitch(const QString& name, bool on = false, QWidget* parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return m_on; }
    QSize sizeHint() const override { return {38, 22}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // The reader asked for `on`; nothing changes until the owner calls setOn.
    void toggleRequested(bool on);

protected:
    void paintEvent(QPaintEvent*) override;
    void nextCheckState() override {}

private:
    bool m_on;
};
