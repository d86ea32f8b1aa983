#pragma once

// The new-story studio: the sheet in which the reader drafts a story. It
// prepares a draft (bringing back the newest recovery copy without asking and
// taking over a starter idea), keeps the recovery copy up to date, offers
// story ideas that fit the chosen world and lays the blocks out in one
// scrolling column above the footer that begins the story.

#include "draftcontracts.h"
#include "drafting/storydraft.h"
#include "studio/plaintextpasteboard.h"
#include "studio/studiooperations.h"
#include "trouble.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class BundledLibrary;
class DeveloperTools;
class KindPicker;
class MoreOptions;
class Notice;
class PremiseBlock;
class RecoveryCopy;


class QStackedLayout;
class QVBoxLayout;
class SparkLibrary;
class SparkRail;
class StoryStore;
class StudioFooter;
class WriteForMeBlock;
class YouBlock;

struct DraftStudioArgs {
    StoryStore* store = nullptr;
    // The built-in voice archetypes a new draft composes voices from.
    const BundledLibrary* content = nullptr;
    SparkLibrary* sparks = nullptr;
    // Reveals the developer-only telling controls; none keeps them hidden.
    DeveloperTools* developer = nullptr;
    // Called with the new story's id once it was created.
    std::function<void(QString)> onCreated = {};
    PlainTextPasteboard pasteboard = PlainTextPasteboard::system();
    // The account screen for "See plans", made inside `dialog`; `dismiss`
    // closes it. None: the plans cannot be shown.
    std::function<QWidget*(QWidget* dialog, std::function<void()> dismiss)> plans = {};
};

class DraftStudioView final : public QWidget {
    Q_OBJECT
public:
    // The answers a story cannot begin without, in the order the footer asks.
    enum class RequiredAnswer { premise, pronouns, perspective };

    explicit DraftStudioView(DraftStudioArgs args, QWidget* parent = nullptr);
    ~DraftStudioView() override;

    bool isPreparing() const { return !m_draft; }
    StoryDraft* draft() const { return m_draft.get(); }
    PremiseBlock* premiseBlock() const { return m_premise; }
    YouBlock* youBlock() const { return m_you; }
    WriteForMeBlock* writeForMe() const { return m_writeForMe; }
    StudioFooter* footer() const { return m_footer; }
    Notice* failureNotice() const { return m_failure; }
    // Shown while the draft was sent to be made into a story and no answer
    // came back: the story may exist already.
    Notice* sentNotice() const { return m_sent; }
    // The question Begin asks before sending such a draft again, while open.
    QMessageBox* resendQuestion() const { return m_resend; }
    // The mark of a draft sent without an answer, while this draft keeps its idea.
    std::optional<StudioOperations::SentMark> sentMark() const;
    QDialog* plansSheet() const { return m_plans; }
    KindPicker* kindPicker() const { return m_kind; }
    SparkRail* sparkRail() const { return m_sparkRail; }
    MoreOptions* moreOptions() const { return m_more; }
    // The voice archetype picker's sheet while it is open.
    QDialog* voiceSheet() const { return m_voiceSheet; }

    // Presents the voice archetype picker for this character of the draft.
    void pickVoice(StoryDraft::Character character);

    // Moves the keyboard and accessibility focus to the answer's control.
    void focusAnswer(RequiredAnswer answer);
    // The first answer still missing, or the perspective.
    RequiredAnswer missingAnswer() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void focusIdea();
    QCoro::Task<> open();
    void showStudio();
    // Saves the copy after the choices no block saves itself.
    void watchChoices();
    void watchCharacters();
    // Every change of `source` (typing included) reaches the copy after a
    // pause; the connections go into `into` when given.
    void watchEdits(QObject* source, QList<QMetaObject::Connection>* into = nullptr);
    Q_SLOT void noteEdit();
    void offerIdeas();
    void refreshFailure();
    void refreshSent();
    // Begin: at once, or after asking when the draft may have become a story.
    void requestBegin();
    void startBegin();
    // The story made from the sent draft after all: the draft is gone.
    void openMadeStory(const QString& storyID);
    void write(QList<HostAPI::DraftField> fields);
    // A fill of this studio; its failure is told here only, not also by the
    // reading screen behind the sheet.
    static QCoro::Task<> fill(QPointer<DraftStudioView> self, QList<HostAPI::DraftField> fields);
    void dismiss();
    void showPlans();

    DraftStudioArgs m_args;
    StoryStore& m_store;
    std::shared_ptr<StoryDraft> m_draft;
    QStackedLayout* m_stack;
    QVBoxLayout* m_column = nullptr;
    PremiseBlock* m_premise = nullptr;
    YouBlock* m_you = nullptr;
    WriteForMeBlock* m_writeForMe = nullptr;
    StudioFooter* m_footer = nullptr;
    Notice* m_failure = nullptr;
    int m_fills = 0;
    std::optional<Store::Trouble> m_fillFailure;
    Notice* m_sent = nullptr;
    QString m_sentShown;
    QPointer<QMessageBox> m_resend;
    QPointer<QDialog> m_plans;
    KindPicker* m_kind = nullptr;
    SparkRail* m_sparkRail = nullptr;
    MoreOptions* m_more = nullptr;
    QPointer<QDialog> m_voiceSheet;
    QList<QMetaObject::Connection> m_characterWatches;
    // The copy of what the reader typed: written after a pause in typing and
    // as the studio goes, so that neither a closed sheet nor a killed
    // process loses a typed idea.
    RecoveryCopy* m_copy = nullptr;
};
