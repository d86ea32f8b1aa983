#pragma once

// The round play and stop button of a voice's sample: a disc and ring that
// show whether the sample is idle, loading (a spinner) or playing (a stop
// icon and a progress ring that fills as the sample plays). It keeps no
// state of the sample: its owner hands in the narrator's state.

#include "media/auditionstate.h"

#include <QAbstractButton>

class Narrator;
class QTimer;
class SmallSpinner;

struct AuditionButtonArgs {
    // Gives the progress of the playing sample.
    const Narrator* narrator = nullptr;
    QString voiceID = {};
    // The voice's name, spoken in the button's label.
    QString name = {};
    QString identifier = {};
    AuditionState state = AuditionState::idle;
};

class AuditionButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit AuditionButton(AuditionButtonArgs args, QWidget* parent = nullptr);

    AuditionState state() const { return m_state; }
    void setState(AuditionState state);
    // "Hear", "Loading" or "Stop", then the name.
    QString spokenName() const;
    // Empty while idle, "Loading" or "Playing".
    QString spokenValue() const;
    // The share of the ring drawn now, 0 to 1.
    double progress() const { return m_progress; }
    // The timer that redraws the ring; it runs only while playing.
    const QTimer* ringTimer() const { return m_timer; }

    QSize sizeHint() const override { return {32, 32}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    bool hitButton(const QPoint&) const override { return true; }

private:
    void tick();
    void refresh();

    const Narrator* m_narrator;
    QString m_voiceID;
    QString m_name;
    AuditionState m_state = AuditionState::idle;
    double m_progress = 0;
    bool m_hovered = false;
    QTimer* m_timer;
    SmallSpinner* m_spinner;
};
