#pragma once

// The direction page: pick one of five intents, with an optional direction,
// for the next passage. On the latest passage the move is sent at once and
// the sheet closes; from an earlier passage a new path is made first and the
// move is made there. Links lead to the other pages and the map of paths, and
// a closed section edits the story focus. The direction is kept as the
// story's recovery copy as the reader types, until it is sent; a sent
// direction the store gave up before the host wrote it comes back into the
// field (see StoryStore::directionHandedBack).

#include "domainenums.h"
#include "drafting/editsession.h"
#include "powers/authorpage.h"
#include "powers/powerscontext.h"

#include <QCoroTask>
#include <QMap>

class Disclosure;
class EmberButton;
class InkField;
class QAbstractButton;
class QLabel;
class ChangedElsewhere;
class RecoveryCopy;
struct DirectionDraft;

class DirectorPage : public AuthorPage
{
    Q_OBJECT
public:
    explicit DirectorPage(PowersContext context, QWidget* parent = nullptr);
    // Taken down, the page writes what was typed last.
    ~DirectorPage() override;

    struct RowState {
        bool busy = false;
        bool generating = false;
        bool ready = true;
        bool passageGone = false;
        bool hasTurn = true;
    };
    static bool rowEnabled(Domain::DirectorIntent intent, const RowState& state);
    static QString tabletopTitle(const std::optional<Domain::Story>& story);

    QCoro::Task<> direct(Domain::DirectorIntent intent);
    QCoro::Task<> saveFocus();

    bool isBusy() const { return m_busy; }
    QAbstractButton* row(Domain::DirectorIntent intent) const { return m_rows.value(intent); }
    InkField* directionField() const { return m_direction; }
    InkField* focusField() const { return m_current; }
    Disclosure* focusSection() const { return m_focus; }
    // The focus as changed elsewhere, beside the reader's.
    ChangedElsewhere* focusElsewhere() const { return m_focusTheirs; }
    TroubleLine* troubleLine() const { return m_trouble; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void setBusy(bool busy);
    void setTrouble(const QString& text);
    bool earlier() const;
    void loadDirection();
    void directionEdited();
    void takeHandedBackDirection(const QString& storyID);
    // Empties the field of a handed-back direction the story shows written.
    void dropWrittenDirection();
    // The field's text with the marks of a direction handed back.
    DirectionDraft fieldDirection() const;
    // The direction has gone to the store: the copy goes with it.
    void forgetDirection();
    // The focus as the story holds it, or its recovery copy.
    void loadFocus();
    void focusSaved(const QString& saved);

    PowersContext m_context;
    bool m_busy = false;
    bool m_initialized = false;
    InkField* m_direction;
    QLabel* m_earlierNote;
    QLabel* m_goneWarning;
    QMap<Domain::DirectorIntent, QAbstractButton*> m_rows;
    TroubleLine* m_trouble;
    EmberButton* m_pathsLink;
    EmberButton* m_tabletopLink;
    Disclosure* m_focus;
    InkField* m_current;
    TroubleLine* m_focusTrouble;
    ChangedElsewhere* m_focusTheirs = nullptr;
    // The story focus as the host held it when the field was filled.
    std::optional<EditSession<QString>> m_focusSession;
    QString m_focusStoryID;
    RecoveryCopy* m_focusCopy = nullptr;
    // The story whose direction the field holds; empty for none (or a still
    // picture of a story, which keeps no copy).
    QString m_storyID;
    RecoveryCopy* m_copy = nullptr;
    // While the field holds a direction handed back, untouched: the intent
    // it was sent with, the sequence of the passage it followed (or, for a
    // rewrite, rewrote) and, for a rewrite, that passage's versions then.
    std::optional<Domain::DirectorIntent> m_handedBackDirector;
    std::optional<qint64> m_handedBackAfter;
    std::optional<qint64> m_handedBackVersions;
    // The field is being given a copy's text: no edit of the reader's.
    bool m_loading = false;
};
