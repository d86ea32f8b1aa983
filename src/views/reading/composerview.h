#pragma once

// The bar under the reading column in which the next move is written: the row
// of mode chips with the mode's hint, then either the entry bar (the growing
// field and the send button) or, while a passage is being written, the
// waiting bar (the activity strip and "Stop waiting"). Focus in the face that
// goes stays with the reader's place: the composer holds it while the
// passage is written and hands it to the field when the entry bar returns.
//
// Ctrl+Return (or Ctrl+Enter) in the field sends, obeying canCommit; the field
// claims the key first, so the window's "Continue" on the same key stays
// silent while the field has focus. An unsent move is kept as a recovery copy
// (RecoveryCopy): after a pause in typing, and at once when the field loses
// the focus, another story opens or the composer goes.

#include "drafting/composerdraft.h"
#include "domainenums.h"
#include "turngeneration.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class ActivityStrip;
class Announcer;
class EmberButton;
class FieldBox;
class GrowingTextEdit;
class PromptOverlay;
class QLabel;
class QStackedWidget;
class RecoveryCopy;
class SelectChip;
class StoryStore;

class ComposerView : public QWidget {
    Q_OBJECT
public:
    ComposerView(StoryStore& store, Announcer& announcer, QWidget* parent = nullptr);
    ~ComposerView() override;

    // The send rule, as a pure function.
    static bool canCommit(bool generating, bool connectionReady, Domain::ActionMode mode, const QString& text);
    bool canCommit() const;
    void commit();

    Domain::ActionMode mode() const { return m_mode; }
    void setMode(Domain::ActionMode mode);
    QString text() const;

    // What "Try again" sends for the failed `failed`: a move written here
    // (no direction, no roll) as the composer shows it now, none when what
    // it shows cannot be sent; anything else as it failed.
    std::optional<TurnGeneration::Origin> shownMove(const TurnGeneration::Origin& failed) const;

    GrowingTextEdit* field() const { return m_field; }
    EmberButton* commitButton() const { return m_commit; }
    EmberButton* stopButton() const { return m_stop; }
    // The activity strip while a passage is being written.
    ActivityStrip* strip() const;
    SelectChip* chip(Domain::ActionMode mode) const;
    bool isPromptShown() const;
    bool trailOpen() const { return m_trailOpen; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // While the composer itself keeps the reader's place, Tab goes on from
    // where the field stands.
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent*) override;

private:
    // Lays the mode chips out for a row `width` wide.
    void arrangeChips(int width);
    void textEdited();
    void loadDraft();
    void storyChanged();
    void refresh();
    void stopWaiting();
    // A move sent from here whose passage ended in a failure comes back
    // into the field.
    void followSentMove();
    void keepRefusedMove();
    // Empties the field of a handed-back move that the story now holds.
    void dropWrittenMove();
    // A move the store handed back to this story's copy fills an empty field:
    // among them every move of this story that ended unwritten (refused,
    // overtaken by the story, cut off, left behind by a quit) and that "Try
    // again" offers, where the reader sees, edits and copies what it sends.
    void takeHandedBackMove(const QString& storyID);
    // The move the field shows went, sent by "Try again": the field empties.
    void followResentMove();

    StoryStore& m_store;
    Announcer& m_announcer;
    Domain::ActionMode m_mode = Domain::ActionMode::act;
    bool m_draftLoaded = false;
    bool m_trailOpen = false;
    bool m_wasGenerating = false;
    // The move last sent from here, until its passage has ended one way or another.
    std::optional<ComposerDraft> m_sent;
    // While the field holds, untouched, a sent move handed back at the end of
    // a session: the sequence of the story's last passage when it was sent.
    std::optional<qint64> m_handedBackAfter;
    QString m_storyID;
    QList<SelectChip*> m_chips;
    QWidget* m_chipsHolder = nullptr;
    static constexpr int chipGap = 6;
    QLabel* m_hint;
    QStackedWidget* m_faces;
    FieldBox* m_well;
    GrowingTextEdit* m_field;
    PromptOverlay* m_prompt;
    EmberButton* m_commit;
    QWidget* m_waitingBar;
    QPointer<ActivityStrip> m_strip;
    EmberButton* m_stop;
    RecoveryCopy* m_copy = nullptr;
};
