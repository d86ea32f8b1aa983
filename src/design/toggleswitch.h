#pragma once

// An on/off switch that only asks: a click emits `toggleRequested` with the
// opposite of what it shows and changes nothing, and only its owner sets the
// position (after whatever the request was for has been stored). So a change
// the owner refuses leaves the switch where it was.

#include <QAbstractButton>

class ToggleSwitch final : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(bool on = false, QWidget* parent = nullptr);

    bool isOn() const { return isChecked(); }
    void setOn(bool on);

    // The colours it is drawn in now. An off track keeps its shape by its
    // edge, which is seen at 3:1 on every ground, as the knob is on the track.
    struct Look {
        QColor track;
        QColor edge;
        QColor knob;
    };
    Look look() const;

    QSize sizeHint() const override { return {34, 20}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void toggleRequested(bool on);

protected:
    void paintEvent(QPaintEvent*) override;
    // The position follows setOn only.
    void nextCheckState() override {}
};
