#pragma once

// The display-only rows of the inspector's panes: the empty-state text, the
// older records of the memory pane (story time, facts, summaries, places,
// things, the reader's corrections) and the thread cards. Each builder
// appends its rows to a column; none holds state or calls the host.

#include "story.h"

#include <QDateTime>
#include <QLocale>
#include <QWidget>

class QVBoxLayout;

// The inspector's small empty-state text, shown as given.
class InspectorEmpty : public QWidget
{
    Q_OBJECT
public:
    explicit InspectorEmpty(const QString& text, QWidget* parent = nullptr);
};

// Five dots, the first `level` filled with the accent; read as "Urgency 3 of 5".
class UrgencyPips : public QWidget
{
    Q_OBJECT
public:
    explicit UrgencyPips(qint64 level, QWidget* parent = nullptr);
    int filled() const;
    QSize sizeHint() const override { return {37, 10}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qint64 m_level;
};

namespace InspectorRows {

// The "Older records" block, for a story that has them; `now` dates the corrections.
void addStructuredHistory(QVBoxLayout* column, const Domain::Story& story, const QDateTime& now,
                          const QLocale& locale = QLocale());
// The "Time" ledger.
QWidget* temporalLedger(const Domain::TemporalState& temporal, QWidget* parent);
// "Open" and "Closed" with their cards.
void addThreads(QVBoxLayout* column, const Domain::Story& story);

} // namespace InspectorRows
