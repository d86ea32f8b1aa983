#include "readerfoot.h"

#include "announcer.h"
#include "common/firstcontrol.h"
#include "emberbutton.h"
#include "fonts.h"
#include "inklabel.h"
#include "livepassageview.h"
#include "notice.h"
#include "passagechoicesview.h"
#include "passagecontrols.h"
#include "passageview.h"
#include "sheets/sheet.h"
#include "playermove.h"
#include "proseview.h"
#include "retire.h"
#include "spacing.h"
#include "storystore.h"
#include "variantstepper.h"
#include "widthhintbox.h"

#include <QApplication>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

Domain::PlayerAction ReaderFoot::liveMove(const TurnGeneration& generation, const Domain::Story& story)
{
    if (const auto* action = generation.origin.asAction())
        return {.mode = action->mode, .text = action->text, .director = std::nullopt, .rollID = std::nullopt};
    if (story.turns.isEmpty())
        return {};
    return story.turns.last().action;
}

bool ReaderFoot::choicesDue(const Domain::Story& story, bool erasePending, const Domain::Turn& footTurn)
{
    if (!story.settings.choices || erasePending || story.turns.isEmpty() || story.turns.last().id != footTurn.id)
        return false;
    const std::optional<Domain::QuillmereVariant> shown = footTurn.selectedVariant();
    return shown && !shown->manual;
}

namespace {

bool sameChoices(const QList<Domain::PassageChoice>& a, const QList<Domain::PassageChoice>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.label == y.label && x.description == y.description;
    });
}

} // namespace

namespace {
// Whether the keyboard is in `widget` (or on it), as its window holds it:
// with another window in front, it is where the reader comes back to.
bool holdsKeyboard(const QWidget* widget)
{
    const QWidget* focused = widget ? widget->window()->focusWidget() : nullptr;
    return widget && focused && (focused == widget || widget->isAncestorOf(focused));
}
// The shortest time between two showings of the passage being written. Words
// come faster than a reader reads them (fifty a second from a fast host), and
// shown a few at a time, twenty-five times a second, they read as smoothly, at
// half the drawing and the layout of one showing a display frame.
constexpr qint64 liveInterval = 40;
} // namespace

ReaderFoot::ReaderFoot(StoryStore& store, QWidget* parent, Clock& clock)
    : QWidget(parent), m_store(store), m_clock(clock), m_layout(new QVBoxLayout(this)), m_noticeBox(new QWidget(this))
{
    setObjectName(QStringLiteral("reader.foot"));
    // Draws nothing of its own: growing with the passage being written, it
    // leaves what it already shows alone.
    setAttribute(Qt::WA_StaticContents);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(30);
    // No alignment for the box: an aligned box is laid out no taller than its
    // largest size, which Qt caps at 524,287 pixels, so a passage of about a
    // megabyte was cut short there and the column below it left empty. The
    // stretch under the items keeps them at the top.
    auto* notices = new QVBoxLayout(m_noticeBox);
    notices->setContentsMargins(0, 0, 0, 0);
    notices->setSpacing(30);
    m_layout->addWidget(m_noticeBox);
    m_noticeBox->hide();
    // A held foot is taller than what it shows: the room left goes below its
    // items, which keep their natural heights.
    m_layout->addStretch(1);
}

QSize ReaderFoot::sizeHint() const
{
    return WidthHintBox::hint(this);
}

QList<Notice*> ReaderFoot::notices() const
{
    return m_noticeBox->findChildren<Notice*>(QString(), Qt::FindDirectChildrenOnly);
}

void ReaderFoot::update(const State& state)
{
    const Domain::Story& story = *state.story;
    const std::optional<TurnGeneration>& generation = m_store.generation();
    m_heldState.reset();
    if (!generation && m_live) {
        if (std::optional<QString> text = settledText(state); text && m_live->isFarBehind(*text)) {
            // The passage settled before all of it was drawn (it came faster
            // than frames lay it out): it goes on being drawn a frame's share
            // at a time, and settles in its place once it shows whole.
            m_heldState = state;
            m_heldText = std::move(*text);
            showLiveLater();
            rebuildNotices();
            return;
        }
    }
    // The main item: the live passage, the foot passage or the begin block.
    const std::optional<Domain::Turn>& turn = generation ? std::nullopt : state.footTurn;
    // The passage just written, settling as the new foot passage, hands it the prose drawn already.
    ProseView* settledProse = nullptr;
    // The live passage going, with the keyboard: it goes once the passage
    // in its place has taken the keyboard.
    LivePassageView* goingLive = nullptr;
    bool keyboardOnLive = false;
    bool liveGone = false;
    PlayerMove* settledMove = nullptr;
    if (generation) {
        if (!m_live) {
            // Another version of the latest passage: how many it had.
            m_versionsBefore.reset();
            if (generation->origin.isRetry() && !story.turns.isEmpty())
                m_versionsBefore = story.turns.last().variants.size();
            m_live = new LivePassageView(this);
            m_layout->insertWidget(0, m_live);
            if (m_live->isHidden())
                m_live->show();
        }
        // The keyboard on the passage being written over ("Try another
        // version") stays with the version being written in its place, and
        // goes on to the new version's controls once it stands: dropped to
        // the column, the next Tab would start again at the story's head.
        if (m_passage && holdsKeyboard(m_passage))
            m_live->setFocus(Qt::OtherFocusReason);
        m_liveTimer.cancel();
        m_liveStory = &story;
        if (!m_live->present(*generation, liveMove(*generation, story)))
            showLiveLater();
    } else if (m_live) {
        // Where the live prose stands, in the foot.
        const QRect liveProse =
            m_live->prose() ? QRect(m_live->prose()->mapTo(this, QPoint(0, 0)), m_live->prose()->size()) : QRect();
        if (turn && (!m_passage || m_passage->turnID() != turn->id)) {
            if (const std::optional<Domain::QuillmereVariant> variant = turn->selectedVariant())
                settledProse = m_live->takeSettledProse(variant->quillmere);
            // Its move block goes with it (set to the turn's move there).
            if (settledProse)
                settledMove = m_live->takeMove();
        }
        m_liveTimer.cancel();
        liveGone = turn.has_value();
        keyboardOnLive = holdsKeyboard(m_live) && turn;
        if (keyboardOnLive) {
            goingLive = std::exchange(m_live, nullptr);
        } else if (settledProse && settledProse->isCarried() && m_live->isVisible()) {
            // The prose stays where it is drawn: only the rest of the live
            // passage's area is drawn again as it goes.
            const QRegion rest = QRegion(m_live->geometry()) - liveProse;
            m_live->setUpdatesEnabled(false);
            retire(m_live);
            QWidget::update(rest);
        } else {
            retire(m_live);
        }
        m_live = nullptr;
    }
    if (turn) {
        const bool isLatest = !story.turns.isEmpty() && turn->id == story.turns.last().id;
        PassageView::Args args{.turn = *turn,
                               .isLatest = isLatest,
                               .illustrationHeight = state.illustrationHeight,
                               .story = &story,
                               .store = &m_store,
                               .actions = m_actions};
        if (m_passage && m_passage->turnID() != turn->id) {
            retire(m_passage);
            m_passage = nullptr;
        }
        if (!m_passage) {
            m_passage = new PassageView(std::move(args), settledProse, this, settledMove);
            m_layout->insertWidget(0, m_passage);
            // Shown at the width the foot gives it: a new widget is 100 wide,
            // and its layout would first measure a long text there. In a foot
            // not yet shown it is shown with the foot, once that has its width.
            const QMargins margins = m_layout->contentsMargins();
            const int passageWidth = std::max(0, width() - margins.left() - margins.right());
            // And as tall as it will stand, with prose taken over and laid
            // out at that width: shown shorter, it would squeeze the prose and
            // draw it again as it grows.
            const bool laidOut = settledProse && settledProse->document()->textWidth() == passageWidth;
            m_passage->resize(passageWidth, laidOut && m_passage->hasHeightForWidth()
                                                ? m_passage->heightForWidth(passageWidth)
                                                : m_passage->height());
            if (m_passage->isHidden())
                m_passage->show();
        } else {
            m_passage->setPassage(std::move(args));
        }
    } else if (m_passage) {
        retire(m_passage);
        m_passage = nullptr;
    }
    // The version written in place of the passage stands in a passage made
    // anew, whose version stepper never heard it asked for: it tells it.
    if (liveGone) {
        if (m_versionsBefore && m_passage && turn->variants.size() > *m_versionsBefore && m_passage->controls())
            if (VariantStepper* stepper = m_passage->controls()->stepper())
                stepper->tellShown();
        m_versionsBefore.reset();
    }
    if (goingLive) {
        // The first control of the passage now shown, or the passage itself.
        if (m_passage && !FirstControl::focus(m_passage))
            m_passage->setFocus(Qt::OtherFocusReason);
        retire(goingLive);
    }
    // The choices under the foot passage, while they are due.
    std::optional<QList<Domain::PassageChoice>> offered;
    if (turn && choicesDue(story, m_store.pendingErase().has_value(), *turn))
        offered = turn->selectedVariant()->choices;
    if (m_choices && (!offered || !sameChoices(*offered, m_choices->choices()))) {
        retire(m_choices);
        m_choices = nullptr;
    }
    if (offered && !m_choices) {
        m_choices = new PassageChoicesView(
            *offered,
            [this](const Domain::PassageChoice& choice) {
                // The label alone is the move; the description is never sent.
                m_store.send(Domain::ActionMode::act, choice.label);
            },
            this);
        m_layout->insertWidget(m_layout->indexOf(m_passage) + 1, m_choices);
        if (m_choices->isHidden())
            m_choices->show();
    }
    const bool begins = !generation && !turn && state.begins;
    if (begins && !m_begin) {
        m_begin = new QWidget(this);
        auto* block = new QVBoxLayout(m_begin);
        block->setContentsMargins(0, 0, 0, 0);
        block->setSpacing(Spacing::inset);
        auto* words = new InkLabel(QStringLiteral("This story hasn't started yet."),
                                   Fonts::ui(TypeScale::emphasis), Ink::muted, m_begin);
        words->setWordWrap(true);
        block->addWidget(words);
        auto* begin = EmberButton::primary(QStringLiteral("Begin the story"), m_begin);
        begin->setObjectName(QStringLiteral("reader.beginStory"));
        connect(begin, &QAbstractButton::clicked, this, [this] { m_store.beginOpening(); });
        block->addWidget(begin, 0, Qt::AlignLeft);
        m_layout->insertWidget(0, m_begin);
        if (m_begin->isHidden())
            m_begin->show();
    } else if (!begins && m_begin) {
        retire(m_begin);
        m_begin = nullptr;
    }
    rebuildNotices();
}

void ReaderFoot::updateLive(const Domain::Story& story)
{
    if (!m_live || !m_store.generation())
        return;
    m_liveStory = &story;
    showLiveLater();
}

void ReaderFoot::showLiveLater()
{
    if (m_liveTimer.isActive())
        return;
    const qint64 wait = m_liveShownAt ? std::max<qint64>(0, *m_liveShownAt + liveInterval - m_clock.elapsedMs()) : 0;
    m_liveTimer = m_clock.after(wait, this, [this] { showLive(); });
}

std::optional<QString> ReaderFoot::settledText(const State& state) const
{
    if (!state.footTurn || (m_passage && m_passage->turnID() == state.footTurn->id))
        return std::nullopt;
    const std::optional<Domain::QuillmereVariant> variant = state.footTurn->selectedVariant();
    if (!variant)
        return std::nullopt;
    return variant->quillmere;
}

void ReaderFoot::showLive()
{
    m_liveShownAt = m_clock.elapsedMs();
    if (m_heldState) {
        if (!m_live || m_live->catchUp(m_heldText)) {
            // A copy: the update forgets the state held.
            const State held = *m_heldState;
            update(held);
        } else
            showLiveLater();
        return;
    }
    if (!m_live || !m_store.generation() || !m_liveStory)
        return;
    // A text longer than a frame lays out is shown over as many frames.
    if (!m_live->present(*m_store.generation(), liveMove(*m_store.generation(), *m_liveStory)))
        showLiveLater();
}

PassageView* ReaderFoot::takeFootPassage(const QString& turnID)
{
    if (!m_passage || m_passage->turnID() != turnID)
        return nullptr;
    m_layout->removeWidget(m_passage);
    return std::exchange(m_passage, nullptr);
}

void ReaderFoot::rebuildNotices()
{
    Shown next{m_store.protocolNotice(), m_store.hostNotice(), m_store.lastFailure(), m_store.lastFailedOrigin()};
    if (m_shown && *m_shown == next)
        return;
    const std::optional<Shown> before = std::exchange(m_shown, next);
    for (Notice* notice : notices())
        retire(notice);
    auto* layout = static_cast<QVBoxLayout*>(m_noticeBox->layout());
    if (next.protocol) {
        layout->addWidget(new Notice({.kind = Notice::Kind::info,
                                      .message = next.protocol->message,
                                      .detail = next.protocol->suggestion,
                                      .actionTitle = QStringLiteral("Dismiss"),
                                      .action = [this] { m_store.clearProtocolNotice(); }},
                                     m_noticeBox));
    }
    if (next.host) {
        auto* notice = new Notice({.kind = Notice::Kind::info,
                                   .message = next.host->message,
                                   .actionTitle = QStringLiteral("Dismiss"),
                                   .action = [this] { m_store.clearHostNotice(); }},
                                  m_noticeBox);
        notice->setObjectName(QStringLiteral("reader.hostNotice"));
        layout->addWidget(notice);
    }
    if (const auto& trouble = next.failure) {
        const Notice::Kind kind = trouble->calm ? Notice::Kind::info : Notice::Kind::trouble;
        Notice* notice;
        if (trouble->needsPlan) {
            notice = new Notice({.kind = Notice::Kind::info,
                                 .message = trouble->message,
                                 .detail = trouble->suggestion,
                                 .actionTitle = QStringLiteral("See plans"),
                                 .action =
                                     [this] {
                                         m_store.clearLastFailure();
                                         m_store.clearLastFailedOrigin();
                                         m_store.setShowsAccount(true);
                                     }},
                                m_noticeBox);
            notice->setObjectName(QStringLiteral("reader.needsPlan"));
        } else if (const auto& origin = next.failedOrigin) {
            // The store checks the saved story before anything is sent again.
            notice = new Notice({.kind = kind,
                                 .message = trouble->message,
                                 .detail = trouble->suggestion,
                                 .actionTitle = QStringLiteral("Try again"),
                                 .action =
                                     [this, origin = *origin] {
                                         if (!m_shownMove) {
                                             m_store.retryFailed(origin);
                                         } else if (std::optional<TurnGeneration::Origin> shown = m_shownMove(origin)) {
                                             m_store.retryFailed(origin, std::move(shown));
                                         }
                                     }},
                                m_noticeBox);
        } else {
            notice = new Notice({.kind = kind,
                                 .message = trouble->message,
                                 .detail = trouble->suggestion,
                                 .actionTitle = QStringLiteral("Dismiss"),
                                 .action =
                                     [this] {
                                         m_store.clearLastFailure();
                                         m_store.clearLastFailedOrigin();
                                     }},
                                m_noticeBox);
        }
        layout->addWidget(notice);
    }
    m_noticeBox->setVisible(next.protocol || next.host || next.failure);
    // A notice that came to stand is news to a reader who does not see it:
    // its words are told once, in the order the notices stand. Only new
    // words are news (a failure that gains its way to try again reads as it
    // did), and those standing as the foot was first built are read with the
    // page, as the activity strip's first status is.
    if (!m_announcer || !before || underASheet())
        return;
    const QList<Notice*> standing = notices();
    const bool told[] = {next.protocol && next.protocol != before->protocol, next.host && next.host != before->host,
                         next.failure && next.failure != before->failure};
    const bool stands[] = {bool(next.protocol), bool(next.host), bool(next.failure)};
    qsizetype at = 0;
    for (int i = 0; i < 3; ++i) {
        if (!stands[i])
            continue;
        if (told[i] && at < standing.size())
            m_announcer->announce(standing[at]->accessibleName());
        ++at;
    }
}

bool ReaderFoot::underASheet() const
{
    // A sheet open over this window (an editor whose save failed) tells the
    // reader there, in its own words, what brought a notice to the foot
    // behind it: told here as well, the one failure would be heard twice,
    // the second time from a window the reader is not in.
    if (Sheet::topOver(window()))
        return true;
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != window() && modal->parentWidget() && modal->parentWidget()->window() == window();
}
