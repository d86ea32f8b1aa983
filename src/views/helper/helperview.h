#pragma once

// The helper sheet: the conversation with the story host's helper about the
// open story, kept scrolled to what is new, with the card that asks before a
// proposed passage is removed, and the composer at its foot. Everything it
// shows follows the store's one helper conversation; the sheet keeps only its
// own problem texts, the question being typed and whether a removal runs.

#include "canceltoken.h"
#include "helperevent.h"
#include "story.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

class EmberButton;
class FieldBox;
class GrowingTextEdit;
class HelperExchangeView;
class HelperOpening;
class InkLabel;
class Notice;
class PromptOverlay;
class QLabel;
class QMessageBox;
class QVBoxLayout;
class ScrollPane;
class StoryStore;

class HelperView : public QWidget
{
    Q_OBJECT
public:
    HelperView(StoryStore& store, Domain::Story story, QWidget* parent = nullptr);
    ~HelperView() override;

    // ---- For tests and the sheet that holds it ----
    ScrollPane* pane() const { return m_pane; }
    HelperExchangeView* exchangeView(const QUuid& id) const { return m_views.value(id); }
    QList<HelperExchangeView*> exchangeViews() const;
    QWidget* removalCard() const { return m_card; }
    GrowingTextEdit* field() const { return m_field; }
    QMessageBox* startOverBox() const;
    const QString& startOverProblem() const { return m_startOverProblem; }
    const QString& removalProblem() const { return m_removalProblem; }
    bool isApprovingRemoval() const { return m_approving; }
    // The helper is unavailable: the host is ready and runs without it.
    bool helperUnavailable() const;
    // Where the pane is scrolling to, and whether that scroll is animated.
    struct ScrollGoal {
        int value = 0;
        int durationMs = 0;
    };
    const std::optional<ScrollGoal>& lastScroll() const { return m_lastScroll; }

    static inline const QString bottomAnchor = QStringLiteral("helper.bottom");
    static inline const QString removalFailed =
        QStringLiteral("The passage could not be removed. Your story may have changed; ask again "
                       "before removing it.");
    static inline const QString clearFailed =
        QStringLiteral("The conversation could not be cleared. Try again in a moment.");

signals:
    // "Done": the sheet closes.
    void doneRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // ---- The conversation (helperview.cpp) ----
    void buildBar(QVBoxLayout* page);
    void syncConversation();
    void syncCard();
    void loadConversation();
    void scrollTo(int value, int durationMs);
    void settleLayout();
    void scrollToExchangeTop(const QUuid& id);
    void scrollToBottom(bool animated);
    static QCoro::Task<> scrollToBottomSoon(QPointer<HelperView> self, CancelToken cancel);
    void confirmStartOver();
    static QCoro::Task<> startOver(QPointer<HelperView> self, QPointer<StoryStore> store);
    static QCoro::Task<> approveRemoval(QPointer<HelperView> self, QPointer<StoryStore> store,
                                        HelperEraseProposal proposal);
    void setApproving(bool approving);

    // ---- The composer (helpercomposer.cpp) ----
    QWidget* buildComposer();
    void syncComposer();
    void send();
    bool eventFilter(QObject* watched, QEvent* event) override;

    StoryStore& m_store;
    Domain::Story m_story;
    std::optional<QString> m_loadedFor;
    bool m_shown = false;

    ScrollPane* m_pane;
    QWidget* m_content;
    QVBoxLayout* m_list;
    QHash<QUuid, HelperExchangeView*> m_views;
    HelperOpening* m_opening = nullptr;
    QWidget* m_card;
    InkLabel* m_cardQuestion;
    QLabel* m_cardProblem;
    EmberButton* m_confirmRemoval;
    EmberButton* m_keepPassage;
    QWidget* m_bottom;
    EmberButton* m_startOverButton;
    QPointer<QMessageBox> m_startOverBox;
    std::optional<ScrollGoal> m_lastScroll;
    class QPropertyAnimation* m_scroll;

    // What the scroll rules compare against; set before the first show.
    qsizetype m_exchangeCount = 0;
    bool m_bottomWanted = false;
    // Ends the waits before scrolling to the bottom when the sheet goes: a
    // clock that never reaches their time would hold them forever.
    CancelToken m_scrollWaits;
    bool m_wasLoading = false;

    QString m_startOverProblem;
    QString m_removalProblem;
    bool m_approving = false;

    QWidget* m_composer = nullptr;
    QVBoxLayout* m_notices = nullptr;
    Notice* m_problemNotice = nullptr;
    Notice* m_unavailableNotice = nullptr;
    FieldBox* m_well = nullptr;
    GrowingTextEdit* m_field = nullptr;
    PromptOverlay* m_prompt = nullptr;
    EmberButton* m_send = nullptr;
    EmberButton* m_stop = nullptr;
};
