#pragma once

// The row of controls under a passage, left to right: the version stepper and
// a thin rule (for a turn of two or more versions), "Try another version" and
// "Erase" (latest passage only), edit by hand, the passage tools, illustrate
// (visuals on and a host that can draw), read aloud (voice on) and the
// advisor-notes toggle (a version with notes); in studio quality the turn's
// number and the version's usage stand at the right end.
//
// Controls that change the story are disabled while a passage is written and
// busy while their own store activity runs. The row keeps whether the erase
// question is open and which comparison sheet is open, and presents both.
//
// The controls wrap onto a second row in a narrow column; before they would,
// the buttons (the stepper's too) take their compact size, so a column at
// the window's least width beside the inspector keeps them on one line.

#include "domainmodels.h"
#include "passagecompareview.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <optional>

class AdaptiveColor;
class GlyphButton;
class InkLabel;
class PassageActions;
class SpeakButton;
class StoryStore;
class UsageReadout;
class VariantStepper;
class WrapRow;

class PassageControls : public QWidget
{
    Q_OBJECT
public:
    struct Args {
        Domain::Turn turn = {};
        Domain::QuillmereVariant variant = {};
        bool isLatest = false;
        // The open story's settings: which controls appear.
        Domain::StorySettings settings = {};
        // The passage view's flag for the advisor notes.
        bool showsNotes = false;
        // Where the tools and edit controls send their requests; none: nowhere.
        PassageActions* actions = nullptr;
    };
    PassageControls(StoryStore& store, Args args, QWidget* parent = nullptr);
    // A sheet or question this row presented goes with it.
    ~PassageControls() override;

    void setPassage(Args args);
    void setShowsNotes(bool shows);

    // Null for a turn of fewer than two versions.
    VariantStepper* stepper() const { return m_stepper; }
    const std::optional<PassageCompare>& comparing() const { return m_comparing; }
    // The open comparison sheet, while `comparing` holds a value.
    PassageCompareView* compareSheet() const { return m_sheet; }
    void setComparing(std::optional<PassageCompare> comparing);

    // The erase question while it is open.
    QMessageBox* eraseQuestion() const { return m_eraseQuestion; }
    bool confirmsErase() const { return !m_eraseQuestion.isNull(); }
    // The control of that identifier ("passage.retry", …) while it is shown.
    GlyphButton* control(const QString& identifier) const;
    GlyphButton* notesButton() const;
    SpeakButton* speakButton() const;
    // The identifiers (or accessible names, for controls without one) in row order.
    QStringList shownControls() const;
    bool showsStudioReadout() const;
    // Whether the buttons stand at their compact size for want of room.
    bool isCompact() const { return m_compact; }

    static QString editName(bool isLatest);
    static QString notesName(bool showsNotes, int count);

signals:
    void showsNotesToggled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    GlyphButton* makeButton(const QString& symbol, const QString& name, AdaptiveColor tint, const QString& identifier);
    // Makes the controls asked for that are not made yet, each in its place.
    void makeShown(bool retryAndErase, bool illustrate, bool speak, bool notes);
    void takePlace(QWidget* control);
    void refresh();
    void arrange(bool canDraw);
    // Normal or compact buttons for the width the controls have.
    void fit(int width);
    void confirmErase();

    StoryStore& m_store;
    Args m_args;
    WrapRow* m_row;
    QWidget* m_rule = nullptr;
    VariantStepper* m_stepper = nullptr;
    GlyphButton* m_retry = nullptr;
    // The number of versions when the reader asked for another: once more
    // stand, the version shown is told.
    std::optional<qsizetype> m_versionsAsked;
    GlyphButton* m_erase = nullptr;
    GlyphButton* m_edit = nullptr;
    GlyphButton* m_tools = nullptr;
    GlyphButton* m_illustrate = nullptr;
    SpeakButton* m_speak = nullptr;
    GlyphButton* m_notes = nullptr;
    QWidget* m_studio = nullptr;
    InkLabel* m_sequence = nullptr;
    UsageReadout* m_usage = nullptr;
    QString m_usageVariant;
    QList<QWidget*> m_arranged;
    bool m_compact = false;
    std::optional<PassageCompare> m_comparing;
    // Whether the host was writing when the controls were last refreshed.
    std::optional<bool> m_refreshedWriting;
    QPointer<PassageCompareView> m_sheet;
    QPointer<QMessageBox> m_eraseQuestion;
};
