#pragma once

// The passage being written, at the foot of the column: the reader's move,
// then a waiting indicator until the first words arrive, then the prose as it
// streams in with a caret at its end, and under it the advisor's notes as
// soon as they arrive. A delta touches nothing but this view.

#include "domainmodels.h"
#include "turngeneration.h"

#include <QWidget>
#include <memory>

class AdvisorNotes;
class LiveProse;
class PlayerMove;
class ProseView;

class LivePassageView : public QWidget
{
    Q_OBJECT
public:
    explicit LivePassageView(QWidget* parent = nullptr);
    ~LivePassageView() override;

    // Shows the generation as it stands now, of its prose at most what one
    // frame can lay out more (LiveProse::shownPerCall). Returns whether all
    // of it shows; if not, present it again in a later frame.
    bool present(const TurnGeneration& generation, const Domain::PlayerAction& move);
    // The prose, showing `text` as a settled passage shows it and named as it
    // reads, taken out of this view (hidden, under this view's parent), for
    // the passage that settles in this one's place; null when `text` does not
    // extend the prose shown, which then is drawn again there. It is carried
    // (ProseView::carryTo), to be shown where it stands now. This view shows
    // no prose afterwards.
    ProseView* takeSettledProse(const QString& text);
    // Whether settling as `text` would draw more than one frame lays out
    // (it came faster than frames draw it); then catchUp(text) draws a
    // frame's share more of it, as the prose, and is true once all of it
    // shows, when takeSettledProse(text) draws no more than the paragraph
    // still being written.
    bool isFarBehind(const QString& text) const;
    bool catchUp(const QString& text);
    // The move block, taken out of this view as the prose is (it then shows
    // no move), for that same passage; null once taken.
    PlayerMove* takeMove();

    PlayerMove* move() const { return m_move; }
    QWidget* waiting() const { return m_waiting; }
    ProseView* prose() const { return m_prose; }
    // The advisor's notes that arrived while writing; null while there are none.
    AdvisorNotes* notes() const { return m_notes; }
    const LiveProse& liveProse() const { return *m_live; }

private:
    // Draws the prose presented; true once all of the source shows.
    bool showPresented();
    // Takes into the prose presented what of `source` the next showing
    // draws: a frame's share more, or a frame's share from the start when
    // `replacements` says the source was replaced.
    void takeIn(QStringView source, quint64 replacements, bool isOpen);
    // The name the prose is read by once it all shows.
    void nameProse();

    PlayerMove* m_move;
    QWidget* m_waiting;
    ProseView* m_prose;
    std::unique_ptr<LiveProse> m_live;
    // The prose drawn, in a copy of its own grown by what each showing
    // draws (a frame's share at most), never by all that came: a copy sharing
    // the store's text would have the store copy the whole passage at its
    // next delta (a shared string is copied to grow), and copying all that
    // came at once held the window for a tenth of a second for each delta of
    // megabytes.
    StreamingProseBuffer m_presented;
    // How long the source of the prose presented is.
    qsizetype m_sourceLength = 0;
    // The settled text being caught up with, once found to extend the prose
    // presented (compared once, not at each frame); a passage's settled
    // text is never appended to, so holding it copies nothing.
    QString m_catchingUp;
    AdvisorNotes* m_notes = nullptr;
};
