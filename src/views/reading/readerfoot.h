#pragma once

// The foot of the reading column, where the story continues: the passage
// being written, or the latest passage, or the invitation to begin an empty
// story; then the store's notices and troubles with the reader's way out of
// each (dismiss, see plans, try again). It keeps nothing between updates but
// its widgets: the foot passage by turn id and the live passage while a
// passage is being written.

#include "clock.h"
#include "domainmodels.h"
#include "trouble.h"
#include "turngeneration.h"

#include <QWidget>

#include <functional>
#include <optional>

class Announcer;
class LivePassageView;
class Notice;
class PassageChoicesView;
class PassageActions;
class PassageView;
class QVBoxLayout;
class StoryStore;

class ReaderFoot : public QWidget {
    Q_OBJECT
public:
    struct State {
        // The reading screen's story.
        const Domain::Story* story = nullptr;
        // The turn drawn in the foot, and whether no passage can be drawn and no older page remains.
        std::optional<Domain::Turn> footTurn = {};
        bool begins = false;
        qreal illustrationHeight = 180;
    };
    // The move shown above the passage being written.
    static Domain::PlayerAction liveMove(const TurnGeneration& generation, const Domain::Story& story);

    // Whether the foot passage offers its choices: the story has them on, no
    // erase waits, the foot turn is the story's last and its shown version was
    // not written by hand.
    static bool choicesDue(const Domain::Story& story, bool erasePending, const Domain::Turn& footTurn);

    explicit ReaderFoot(StoryStore& store, QWidget* parent = nullptr, Clock& clock = Clock::system());
    // Its width only: the column takes the foot's height at the width it
    // gives it (see WidthHintBox).
    QSize sizeHint() const override;

    // The passage just written settles in the live passage's place with the
    // prose already drawn there.
    void update(const State& state);
    // Where the foot passage's tools and edit controls send their requests.
    void setActions(PassageActions* actions) { m_actions = actions; }
    // Where a notice that comes to stand in the foot is spoken, in the words
    // it shows; none: it is only shown.
    void setAnnouncer(Announcer* announcer) { m_announcer = announcer; }
    // The move as the reader's composer shows it in place of a failed one
    // (none: nothing there can be sent); "Try again" sends that. Unset, the
    // failed move goes as it failed.
    using ShownMove = std::function<std::optional<TurnGeneration::Origin>(const TurnGeneration::Origin&)>;
    void setShownMove(ShownMove shown) { m_shownMove = std::move(shown); }
    // Only the passage being written changed (a delta): nothing else is
    // touched. Deltas arriving together are shown together: once each turn of
    // the event loop, and at most twenty-five times a second; a text longer
    // than one frame lays out goes on showing in the frames after.
    void updateLive(const Domain::Story& story);
    // The foot passage, taken out of the foot (for the row it becomes when a
    // newer passage takes the foot) when it shows `turnID`; else null.
    PassageView* takeFootPassage(const QString& turnID);

    LivePassageView* live() const { return m_live; }
    PassageView* footPassage() const { return m_passage; }
    QWidget* beginBlock() const { return m_begin; }
    PassageChoicesView* choices() const { return m_choices; }
    // The notices standing now, in order.
    QList<Notice*> notices() const;

private:
    void rebuildNotices();
    // Whether a sheet is open over this window, where the reader is.
    bool underASheet() const;
    void showLive();
    // Shows the live passage in the next frame that may show it.
    void showLiveLater();
    // The text of the passage `state` settles in the live passage's place.
    std::optional<QString> settledText(const State& state) const;

    StoryStore& m_store;
    Clock& m_clock;
    // The story of the latest delta, and when the live passage was last shown
    // for one (the clock's elapsed milliseconds).
    const Domain::Story* m_liveStory = nullptr;
    std::optional<qint64> m_liveShownAt;
    // The foot to show once the live passage, settled while drawn only in
    // part, shows whole.
    std::optional<State> m_heldState;
    QString m_heldText;
    ClockTimer m_liveTimer;
    PassageActions* m_actions = nullptr;
    Announcer* m_announcer = nullptr;
    ShownMove m_shownMove;
    QVBoxLayout* m_layout;
    LivePassageView* m_live = nullptr;
    // While another version of the latest passage is written: the versions
    // it had when asked.
    std::optional<qsizetype> m_versionsBefore;
    PassageView* m_passage = nullptr;
    QWidget* m_begin = nullptr;
    PassageChoicesView* m_choices = nullptr;
    QWidget* m_noticeBox;
    // What the notices were built from.
    struct Shown {
        std::optional<Store::Trouble> protocol;
        std::optional<Store::Trouble> host;
        std::optional<Store::Trouble> failure;
        std::optional<TurnGeneration::Origin> failedOrigin;
        bool operator==(const Shown&) const = default;
    };
    std::optional<Shown> m_shown;
};
