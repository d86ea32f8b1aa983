#pragma once

// While the host writes a passage: what is being done and which step the
// writer is at, opening on request into the trail of the steps so far. Each
// new status is announced for assistive technologies (never the first one).

#include "changewatch.h"
#include "clock.h"
#include "turngeneration.h"

#include <QAbstractButton>
#include <QWidget>

class Announcer;
class QScrollArea;
class QVBoxLayout;
class QTimer;
class Rule;

class ActivityStrip : public QWidget {
    Q_OBJECT
public:
    struct Step {
        QString label;
        bool current = false;
        QString accessibleName;
        friend bool operator==(const Step&, const Step&) = default;
    };
    static QString statusText(const TurnGeneration& generation);
    static QList<Step> steps(const TurnGeneration& generation);

    ActivityStrip(const TurnGeneration& generation, Announcer& announcer, QWidget* parent = nullptr,
                  Clock& clock = Clock::system());

    void setGeneration(const TurnGeneration& generation);
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);

    QAbstractButton* header() const { return m_header; }
    QScrollArea* trail() const { return m_trail; }
    QString verb() const { return m_verb; }
    QString status() const { return m_status; }
    const QList<Step>& shownSteps() const { return m_steps; }
    // The dot's opacity as drawn now (1 when motion is reduced).
    qreal dotOpacity() const;
    // Where the header draws the dot, in a header `height` tall.
    static QRectF dotRect(int height) { return {12, height / 2.0 - 3, 6, 6}; }
    // The dot's own small opaque widget, which alone is drawn again as it pulses.
    QWidget* dot() const { return m_dotWidget; }
    // How often the pulse draws the dot again, in milliseconds.
    static constexpr int pulseFrameMs = 100;

signals:
    void expandedChanged(bool expanded);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void refreshHeader();
    void rebuildTrail();
    void pulse();

    Announcer& m_announcer;
    ChangeWatch<QString> m_statusWatch;
    QString m_verb;
    QString m_status;
    QList<Step> m_steps;
    bool m_expanded = false;
    bool m_lit = false;
    QAbstractButton* m_header;
    Rule* m_rule;
    QScrollArea* m_trail;
    QWidget* m_trailRows;
    QWidget* m_dotWidget;
    static constexpr int pulsePeriodMs = 1800;
    Clock& m_clock;
    bool m_pulsing = false;
    qint64 m_pulseStart = 0;
    ClockTimer m_pulse;
    qreal m_dot = 0.25;
};
