#pragma once

#include <optional>

// The scrolling centre of the reading screen: the window of passages as rows
// (kept by turn id and reordered in place), the earlier and later controls,
// the foot and the empty band that ends the column. It performs the window's
// scroll requests once each, opens at its end, returns there when a passage
// starts, holds the foot while one streams, and measures whether the reader
// is at the foot.

#include "changewatch.h"
#include "pageobserver.h"
#include "passagetops.h"
#include "passagewindow.h"
#include "domainmodels.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QWidget>

class PassageActions;
class PassageView;
class ProseView;
class StoryHead;
class QAbstractButton;
class QVariantAnimation;
class QVBoxLayout;
class ReaderFoot;
class ScrollPane;
class StoryStore;

class ReadingColumn : public QWidget {
    Q_OBJECT
public:
    // Whole: the rows are made as the column is. Rows later: the column is
    // an empty shell that follows nothing until `buildRows` (a screen made
    // under a cover spreads its making over several short turns).
    enum class Build { whole, rowsLater };
    ReadingColumn(StoryStore& store, Domain::Story story, QWidget* parent = nullptr, Build build = Build::whole);
    ~ReadingColumn() override;

    // Makes the rows of the opening window and opens at the saved place; once.
    void buildRows();
    bool rowsBuilt() const { return m_rowsBuilt; }

    // The toolbar's "Latest passage".
    void jumpToLatest();
    void setIllustrationHeight(qreal height);

    // The reading screen's story: the store's while it is the same story.
    const Domain::Story& story() const { return m_story; }
    const PassageWindow& window() const { return m_window; }
    const PassageTops& passageTops() const { return m_tops; }
    bool atFoot() const { return m_atFoot; }
    // The foot is in view: the reader is at the end and the window draws the
    // latest passage (after a search jump the end shows an older passage).
    bool footInView() const { return m_atFoot && m_window.drawsLatest(); }
    qreal readingArea() const { return m_readingArea; }
    bool holdsFoot() const { return m_holdsFoot; }
    // The reader's place: the passage at the top while away from the foot,
    // and whether the saved place has been restored (nothing is noted or
    // saved before).
    const std::optional<QString>& readingAnchor() const { return m_readingAnchor; }
    bool anchorLoaded() const { return m_anchorLoaded; }
    bool isWriting() const;
    // The rows drawn above the foot, in order.
    QList<PassageView*> rows() const;
    PassageView* row(const QString& turnID) const { return m_rows.value(turnID); }
    ReaderFoot* foot() const { return m_foot; }
    ScrollPane* pane() const { return m_pane; }
    QWidget* content() const { return m_content; }
    QAbstractButton* earlierButton() const { return m_earlier; }
    QAbstractButton* laterButton() const { return m_later; }
    // What the rows' tools and edit controls ask of the screen.
    PassageActions* actions() const { return m_actions; }
    StoryHead* head() const { return m_head; }
    // The serial of the last scroll performed.
    int performedSerial() const { return m_performed; }

    // Brings a search hit's passage into view, paging older turns in until it
    // is loaded; a newer hit supersedes a running one. Ends with
    // `searchNavigationFinished` unless superseded, the column gone or
    // another story opened.
    void navigateTo(const QString& turnID);

signals:
    void atFootChanged(bool atFoot);
    void footInViewChanged(bool inView);
    void searchNavigationFinished(bool reached);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void storyChanged();
    void generationChanged();
    void refresh();
    void reconcile();
    void refreshControls();
    PassageWindow::Writing writing() const;
    void issue(const QString& target, ScrollRequest::Anchor anchor, bool animated);
    void scheduleScroll();
    void performScroll();
    void scrollTo(const std::optional<ScrollRequest>& request);
    // The opening's rows out of view are laid out after it has been drawn,
    // and the passage at its place as its scroll is made: those the scroll
    // brought into view after all are measured now.
    void measureLaterOutOfView();
    bool measureLaterRowsInView();
    // Room below the column's end, so that a passage scrolled to the top can
    // reach it however little follows it.
    void setTailRoom(int room);
    // The least height the content has at `width`, from its passages' texts
    // (see WidthHintBox::setHeightFloor); when it is enough, the texts are
    // made ready to be measured at the widths they take.
    int heightFloor(int width, int enough);
    void relayout();
    void takeReading();
    void noteTops();
    // Whether `widget` stands in the column now (a retired row does not).
    bool holds(const QWidget* widget) const;
    void openAtSavedPlace();
    void noteTopPassage();
    void setReadingAnchor(std::optional<QString> anchor);
    void persistReadingPlace();
    void setAtFoot(bool atFoot);
    void followFootInView();
    void keepFoot();
    // The column's own scroll to its end is still to be made, or still
    // running, untouched by the reader.
    bool returningToTheEnd() const;
    // The column's own scroll to the end or to the foot is under way.
    bool goingToTheFoot() const;
    // That scroll ended: whether the reader is at the foot is read anew.
    void arrived();
    void applyFootRoom();
    void earlierClicked();
    static QCoro::Task<> navigate(QPointer<ReadingColumn> self, QPointer<StoryStore> store, QString turnID,
                                  QString storyID, quint64 epoch);
    static QCoro::Task<> showEarlier(QPointer<ReadingColumn> self, QPointer<StoryStore> store, QString first,
                                     bool fetch);

    StoryStore& m_store;
    Domain::Story m_story;
    QList<Domain::Turn> m_visible;
    PassageWindow m_window;
    PassageTops m_tops;
    qreal m_illustrationHeight = 180;

    bool m_atFoot = true;
    qreal m_readingArea = 0;
    bool m_holdsFoot = false;
    std::optional<QString> m_readingAnchor;
    bool m_anchorLoaded = false;
    ChangeWatch<std::optional<QString>> m_lastTurnWatch;
    bool m_measured = false;
    std::optional<PageObserver::Reading> m_lastReading;
    int m_performed = 0;
    // The last performed request, followed while its rows settle: its target's
    // place then, and whether the range of the moment stopped the scroll short.
    struct Performed {
        int serial = 0;
        QPointer<QWidget> target = {};
        int top = 0;
        int value = 0;
        bool fellShort = false;
    };
    std::optional<Performed> m_settling;
    bool m_scrollQueued = false;
    // A scroll asked for while the column was hidden in a shown window.
    bool m_scrollWhenShown = false;
    // The opening's texts above its place, measured once it is drawn.
    QList<QPointer<ProseView>> m_measuredLater;
    // The opening's text at its place, measured by the opening scroll.
    QPointer<ProseView> m_placeText;

    ChangeWatch<bool> m_generatingWatch;
    ChangeWatch<bool> m_writingWatch;
    ChangeWatch<bool> m_eraseGoneWatch;

    ScrollPane* m_pane;
    QWidget* m_content;
    QVBoxLayout* m_stack;
    QAbstractButton* m_earlier;
    QAbstractButton* m_later;
    ReaderFoot* m_foot;
    QWidget* m_bottom;
    int m_tailRoom = 0;
    QHash<QString, PassageView*> m_rows;
    QList<QString> m_order;
    // The column's own animated scroll, and when it last moved the page.
    QVariantAnimation* m_animation = nullptr;
    QElapsedTimer m_scrollStepped;
    bool m_towardFoot = false;
    // Of the column's animated scroll, a step is made at most this often (and
    // the last one always): each step draws every row in view again.
    static constexpr int scrollStepMs = 33;
    PassageActions* m_actions;
    StoryHead* m_head;
    quint64 m_searchEpoch = 0;
    ChangeWatch<bool> m_footInViewWatch;
    bool m_rowsBuilt = false;
};
