#pragma once

// The developer panel: the story's reading quality, usage totals over every
// loaded version, the passage being written now, every loaded turn (newest
// first) with its versions, model calls and advisor notes, and the notices
// about stream frames this version cannot read. Read-only apart from the
// quality chips. Turn groups are kept by turn id, so one the reader opened
// stays open while its summary and versions update.

#include "story.h"

#include <QHash>
#include <QWidget>

#include <functional>

class Disclosure;
class InkLabel;
class QVBoxLayout;
class SelectChip;
class StoryStore;

// A wrapping row of label/value pairs.
class Readout final : public QWidget {
    Q_OBJECT
public:
    explicit Readout(QList<QPair<QString, QString>> pairs, QWidget* parent = nullptr);
    void setPairs(QList<QPair<QString, QString>> pairs);
    const QList<QPair<QString, QString>>& pairs() const { return m_pairs; }

private:
    QList<QPair<QString, QString>> m_pairs;
};

// One turn as a collapsible group of its versions.
class TurnReadout final : public QWidget {
    Q_OBJECT
public:
    explicit TurnReadout(const Domain::Turn& turn, QWidget* parent = nullptr);
    void setTurn(const Domain::Turn& turn);
    Disclosure* disclosure() const { return m_disclosure; }

private:
    Domain::Turn m_turn;
    Disclosure* m_disclosure;
    QVBoxLayout* m_versions;
};

class DeveloperSection final : public QWidget {
    Q_OBJECT
public:
    DeveloperSection(StoryStore& store, Domain::Story story, std::function<void()> onHide, QWidget* parent = nullptr);

    void setStory(Domain::Story story);

    SelectChip* qualityChip(Domain::QualityMode mode) const;
    QWidget* inFlight() const { return m_inFlight; }
    TurnReadout* turnReadout(const QString& turnID) const { return m_turns.value(turnID); }
    // The turn ids in the order shown.
    QStringList shownTurnIDs() const;

private:
    void refreshQuality();
    void refreshTotals();
    void refreshInFlight();
    void refreshTurns();
    void refreshNotices();

    StoryStore& m_store;
    Domain::Story m_story;
    std::function<void()> m_onHide;
    QWidget* m_reading;
    SelectChip* m_immersive;
    SelectChip* m_studio;
    InkLabel* m_totalsLine;
    Readout* m_totals;
    QWidget* m_inFlight;
    Readout* m_inFlightReadout;
    QVBoxLayout* m_inFlightIssues;
    QVBoxLayout* m_turnsColumn;
    InkLabel* m_noTurns;
    QHash<QString, TurnReadout*> m_turns;
    QVBoxLayout* m_noticesColumn;
    InkLabel* m_noNotices;
    QList<QWidget*> m_noticeRows;
};
