#pragma once

// The small stepper at the head of a passage's control row: "<i>/<n>" for
// the version shown, arrows that make the previous or next version the
// story's selected one on the host (never wrapping), and the compare button.
// Only a running version switch (the store's `branching`) holds it back; a
// passage being written does not. The arrows carry no identifier.

#include "domainmodels.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class GlyphButton;
class InkLabel;
class StatusAnnouncer;
class StoryStore;

class VariantStepper : public QWidget {
    Q_OBJECT
public:
    VariantStepper(StoryStore& store, Domain::Turn turn, QString shownID, std::function<void()> onCompare,
                   QWidget* parent = nullptr);
    ~VariantStepper() override;

    void setPassage(Domain::Turn turn, QString shownID);

    // 1 + the position of the shown version; 1 when it is missing.
    static int index(const Domain::Turn& turn, const QString& shownID);
    // The id a step selects, or none at either end.
    static std::optional<QString> target(const Domain::Turn& turn, const QString& shownID, int step);

    // Tells the version shown as the counter reads it ("Version 2 of 3").
    void tellShown();

    GlyphButton* previousButton() const { return m_previous; }
    GlyphButton* nextButton() const { return m_next; }
    GlyphButton* compareButton() const { return m_compare; }
    InkLabel* counter() const { return m_counter; }
    // Its three buttons at their compact size, for a row short of room.
    void setCompact(bool compact);

private:
    void move(int step);
    void refresh();

    StoryStore& m_store;
    Domain::Turn m_turn;
    QString m_shownID;
    // The version a step of the reader's asked for: shown, it is told as
    // the counter reads it ("Version 2 of 3").
    std::optional<QString> m_stepTo;
    std::unique_ptr<StatusAnnouncer> m_voice;
    GlyphButton* m_previous;
    InkLabel* m_counter;
    GlyphButton* m_next;
    GlyphButton* m_compare;
};
