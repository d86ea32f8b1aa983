#include "composerview.h"

#include "clickguard.h"
#include "compactfit.h"

#include "activitystrip.h"
#include "choicegroup.h"
#include "drafting/composerdraft.h"
#include "drafting/draftstore.h"
#include "drafting/recoverycopy.h"
#include "story/pendingaction.h"
#include "emberbutton.h"
#include "fieldbox.h"
#include "fonts.h"
#include "inkfield.h"
#include "inklabel.h"
#include "kit.h"
#include "modestyle.h"
#include "selectchip.h"
#include "spacing.h"
#include "storystore.h"
#include "theme.h"
#include "retire.h"
#include "wraprow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace {

// A mode chip with the mode's colour along its bottom edge while it is on.
class ModeChip : public SelectChip {
public:
    ModeChip(Domain::ActionMode mode, QWidget* parent)
        : SelectChip({.title = ModeStyle::of(mode).word}, parent),
          m_color(ModeStyle::of(mode).color)
    {
        setObjectName(QStringLiteral("composer.mode.") + ModeStyle::rawValue(mode));
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        SelectChip::paintEvent(event);
        if (!isOn())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip = Kit::rounded(QRectF(rect()), 8);
        painter.setClipPath(clip);
        painter.fillRect(QRectF(0, height() - 2, width(), 2), m_color.resolve());
    }

private:
    AdaptiveColor m_color;
};

// Stopping leaves the host free to finish the passage; reading the story
// again shows whatever it kept. The store may go while this waits.
QCoro::Task<> rereadAfterStop(QPointer<StoryStore> store)
{
    if (!store)
        co_return;
    co_await store->refreshStory();
}

// Whether the document holds a character other than a space (as
// QString::isSpace reads it): its text trimmed is not empty. Read block by
// block from the start and stopped at the first such character, never the
// whole text copied: the field may hold a megabyte, asked on every change.
// A break between blocks reads as a space or as nothing.
bool holdsWriting(const QTextDocument* document)
{
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
        const QString held = b.text();
        if (std::any_of(held.cbegin(), held.cend(), [](QChar c) { return !c.isSpace(); }))
            return true;
    }
    return false;
}

bool mayCommit(bool generating, bool connectionReady, Domain::ActionMode mode, const std::function<bool()>& written)
{
    if (generating || !connectionReady)
        return false;
    if (mode == Domain::ActionMode::continue_)
        return true;
    return written();
}

// Whether `story` holds a passage written for `draft`, a move handed back
// with the sequence of the last passage when it was sent: a later passage
// carries it, by the same rule that settles the move the store keeps.
bool handedBackMoveWritten(const Domain::Story& story, const ComposerDraft& draft)
{
    if (!draft.afterTurn)
        return false;
    const Store::PendingAction sent{
        .storyID = story.id, .mode = draft.mode, .text = draft.text.trimmed(), .turnCount = *draft.afterTurn};
    return sent.isWrittenIn(story);
}

// A move as the composer writes it: its mode and words, no direction and
// no roll (those are written on their own pages).
bool isComposerMove(const TurnGeneration::Origin::Action& move)
{
    return !move.director && !move.rollID;
}

bool isSendKey(const QKeyEvent* key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & Qt::ControlModifier);
}

} // namespace

bool ComposerView::canCommit(bool generating, bool connectionReady, Domain::ActionMode mode, const QString& text)
{
    return mayCommit(generating, connectionReady, mode, [&text] { return !text.trimmed().isEmpty(); });
}

ComposerView::ComposerView(StoryStore& store, Announcer& announcer, QWidget* parent)
    : QWidget(parent), m_store(store), m_announcer(announcer)
{
    setObjectName(QStringLiteral("composer.bar"));
    setAccessibleName(QStringLiteral("Composer"));
    setMinimumHeight(111);
    auto* bar = new QVBoxLayout(this);
    bar->setContentsMargins(0, 10, 0, 10);
    bar->setSpacing(Spacing::row);

    // The mode row.
    auto* modes = new QWidget(this);
    auto* modeColumn = new QVBoxLayout(modes);
    modeColumn->setContentsMargins(20, 0, 20, 0);
    modeColumn->setSpacing(3);
    auto* chipsHolder = new QWidget(modes);
    m_chipsHolder = chipsHolder;
    auto* chips = new WrapRow(chipGap, chipGap, chipsHolder);
    // One width for the chips where the row has room for it; the row's width
    // decides (arrangeChips).
    auto* modeGroup = new ChoiceGroup({.pick = ChoiceGroup::Pick::one}, chipsHolder);
    for (Domain::ActionMode mode : ModeStyle::all()) {
        auto* chip = new ModeChip(mode, chipsHolder);
        chips->addWidget(chip);
        modeGroup->add(chip);
        m_chips.append(chip);
        connect(chip, &QAbstractButton::clicked, this, [this, mode] {
            // Choosing a mode saves nothing; the next change of the text does.
            setMode(mode);
            m_field->setFocus(Qt::OtherFocusReason);
        });
    }
    modeColumn->addWidget(chipsHolder);
    chipsHolder->installEventFilter(this);
    arrangeChips(chipsHolder->width());
    m_hint = new InkLabel(QString(), Fonts::ui(TypeScale::caption), Ink::muted, modes);
    m_hint->setObjectName(QStringLiteral("composer.hint"));
    m_hint->setFixedHeight(14);
    modeColumn->addWidget(m_hint);
    bar->addWidget(modes);

    m_faces = new QStackedWidget(this);
    // The entry bar.
    auto* entry = new QWidget(m_faces);
    auto* entryRow = new QHBoxLayout(entry);
    entryRow->setContentsMargins(20, 0, 20, 0);
    entryRow->setSpacing(Spacing::row);
    m_well = new FieldBox(entry);
    m_well->setObjectName(QStringLiteral("composer.well"));
    m_well->row()->setContentsMargins(12, 10, 12, 10);
    m_well->setMinimumHeight(32);
    m_field = new GrowingTextEdit({1, 6}, 3, m_well);
    m_field->setObjectName(QStringLiteral("composer.field"));
    m_field->setAcceptRichText(false);
    const QFont fieldFont = Fonts::ui(14.5);
    dressEntry(m_field, fieldFont, Ink::prose);
    m_field->document()->setDefaultFont(fieldFont);
    m_well->row()->addWidget(m_field);
    m_prompt = new PromptOverlay(m_field, QString(), fieldFont, true, 1);
    m_prompt->setEmpty(true);
    m_field->installEventFilter(this);
    entryRow->addWidget(m_well, 1, Qt::AlignBottom);
    m_commit = EmberButton::primary(QString(), entry);
    m_commit->setObjectName(QStringLiteral("composer.commit"));
    m_commit->setMinimumWidth(74);
    entryRow->addWidget(m_commit, 0, Qt::AlignBottom);
    connect(m_commit, &QAbstractButton::clicked, this, &ComposerView::commit);
    connect(m_field, &QTextEdit::textChanged, this, &ComposerView::textEdited);
    m_faces->addWidget(entry);

    // The waiting bar.
    m_waitingBar = new QWidget(m_faces);
    auto* waitingRow = new QHBoxLayout(m_waitingBar);
    waitingRow->setContentsMargins(20, 0, 20, 0);
    waitingRow->setSpacing(Spacing::group);
    waitingRow->setAlignment(Qt::AlignTop);
    m_stop = EmberButton::quiet(QStringLiteral("Stop waiting"), m_waitingBar);
    m_stop->setObjectName(QStringLiteral("composer.stop"));
    m_stop->setAccessibleDescription(QStringLiteral("The host may finish it anyway."));
    m_stop->setMinimumHeight(32);
    waitingRow->addStretch(1);
    waitingRow->addWidget(m_stop, 0, Qt::AlignTop);
    connect(m_stop, &QAbstractButton::clicked, this, &ComposerView::stopWaiting);
    m_faces->addWidget(m_waitingBar);
    bar->addWidget(m_faces);

    m_copy = new RecoveryCopy(
        store.clock(),
        [this](RecoveryCopy::Told told) {
            // The copy of the story the text was written in. It is encoded
            // and written by the background writer: a pasted megabyte's copy
            // held the window up, and so did the first copy of a story opened.
            if (m_storyID.isEmpty())
                return true;
            return m_store.draftStore().keep(
                m_store.draftIdentity(), m_storyID, DraftEditor::composer,
                ComposerDraft{.text = text(), .mode = m_mode, .afterTurn = m_handedBackAfter}, std::move(told));
        },
        this);

    connect(&store, &StoryStore::generationChanged, this, [this] {
        // Words of the passage being written change only the activity strip:
        // the face, the modes and the commit button stay as they are.
        const std::optional<TurnGeneration>& generation = m_store.generation();
        if (m_strip && generation && m_store.isGenerating() && m_wasGenerating) {
            m_strip->setGeneration(*generation);
            return;
        }
        refresh();
    });
    connect(&store, &StoryStore::connectionChanged, this, &ComposerView::refresh);
    connect(&store, &StoryStore::storyChanged, this, &ComposerView::storyChanged);
    connect(&store, &StoryStore::generationChanged, this, &ComposerView::followSentMove);
    connect(&store, &StoryStore::lastFailureChanged, this, &ComposerView::followSentMove);
    connect(&store, &StoryStore::sessionEnding, this, &ComposerView::keepRefusedMove);
    connect(&store, &StoryStore::moveHandedBack, this, &ComposerView::takeHandedBackMove);
    connect(&store, &StoryStore::generationChanged, this, &ComposerView::followResentMove);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    m_wasGenerating = store.isGenerating();
    storyChanged();
    setMode(m_mode);
    refresh();
}

// Taken down (the story closed, the window gone): what was typed last is kept.
ComposerView::~ComposerView()
{
    m_copy->flush();
}

SelectChip* ComposerView::chip(Domain::ActionMode mode) const
{
    return m_chips.value(ModeStyle::all().indexOf(mode));
}

ActivityStrip* ComposerView::strip() const
{
    return m_strip;
}

QString ComposerView::text() const
{
    return m_field->text();
}

bool ComposerView::isPromptShown() const
{
    return m_prompt->isShown();
}

bool ComposerView::canCommit() const
{
    return mayCommit(m_store.isGenerating(), m_store.connection().isReady(), m_mode,
                     [this] { return holdsWriting(m_field->document()); });
}

void ComposerView::setMode(Domain::ActionMode mode)
{
    m_mode = mode;
    const ModeStyle style = ModeStyle::of(mode);
    const QList<Domain::ActionMode> all = ModeStyle::all();
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setOn(all[i] == mode);
    m_hint->setText(style.hint);
    m_prompt->setPrompt(style.prompt);
    m_field->setAccessibleName(style.word + QStringLiteral(". ") + style.prompt);
    m_commit->setText(style.button);
    m_commit->setAccessibleName(style.button);
    m_well->setOutline(m_field->hasFocus() ? style.color.withOpacity(0.55) : Ink::hairlineLit);
    refresh();
}

void ComposerView::textEdited()
{
    m_prompt->setEmpty(m_field->document()->isEmpty());
    if (m_draftLoaded) {
        // Typed over, the move is the reader's new one.
        m_handedBackAfter.reset();
        m_copy->changed();
    }
    m_commit->setEnabled(canCommit());
}

void ComposerView::commit()
{
    // A press the store would not send (the second half of a double press)
    // leaves the field as it is.
    if (!canCommit() || !m_store.acceptsMove())
        return;
    const QString taken = text();
    // Emptying the field writes no copy: the copy is removed next, and the
    // story has none until the reader types again.
    {
        const QSignalBlocker quiet(m_field);
        m_field->clear();
    }
    m_prompt->setEmpty(true);
    // Sent from the button, the reader's place is still the field, where the
    // next move is written: never the control after the button.
    if (m_commit->hasFocus())
        m_field->setFocus(Qt::OtherFocusReason);
    m_copy->drop();
    m_handedBackAfter.reset();
    const auto& story = m_store.story();
    if (story)
        m_store.draftStore().remove(m_store.draftIdentity(), story->id, DraftEditor::composer);
    m_sent = ComposerDraft{.text = taken,
                           .mode = m_mode,
                           .afterTurn = story && !story->turns.isEmpty() ? story->turns.last().sequence : 0};
    m_store.send(m_mode, taken);
    refresh();
    followSentMove();
}

std::optional<TurnGeneration::Origin> ComposerView::shownMove(const TurnGeneration::Origin& failed) const
{
    // A rewrite, a direction or a roll's result was never the composer's:
    // it goes as it failed (a direction came back to its own page).
    const auto* move = failed.asAction();
    if (!move || !isComposerMove(*move))
        return failed;
    if (m_mode != Domain::ActionMode::continue_ && !holdsWriting(m_field->document()))
        return std::nullopt;
    return TurnGeneration::Origin::action(m_mode, text().trimmed());
}

void ComposerView::followResentMove()
{
    const std::optional<TurnGeneration>& generation = m_store.generation();
    const auto* move = generation && !m_sent ? generation->origin.asAction() : nullptr;
    if (!move || !isComposerMove(*move) || move->mode != m_mode || move->text != text().trimmed() || !m_draftLoaded)
        return;
    const ComposerDraft shown{.text = text(), .mode = m_mode, .afterTurn = m_handedBackAfter};
    {
        const QSignalBlocker quiet(m_field);
        m_field->clear();
    }
    m_prompt->setEmpty(true);
    m_copy->drop();
    m_handedBackAfter.reset();
    if (!m_storyID.isEmpty())
        m_store.draftStore().remove(m_store.draftIdentity(), m_storyID, DraftEditor::composer);
    // Followed as a move sent from here: refused again, it comes back.
    m_sent = shown;
    m_commit->setEnabled(canCommit());
}

void ComposerView::followSentMove()
{
    if (!m_sent || m_store.generation())
        return;
    const ComposerDraft sent = *std::exchange(m_sent, std::nullopt);
    const auto& failure = m_store.lastFailure();
    // A move whose passage ended in a failure comes back: refused for want
    // of a plan, refused outright, or not known to be written. An empty
    // field takes it, with its mode, and so does its recovery copy; should
    // the story turn out to hold it after all, it goes again.
    if (!failure || !text().isEmpty() || !m_store.story() || m_store.story()->id != m_storyID)
        return;
    setMode(sent.mode);
    m_field->setText(sent.text);
    QTextCursor end(m_field->document());
    end.movePosition(QTextCursor::End);
    m_field->setTextCursor(end);
    m_handedBackAfter = sent.afterTurn;
    m_copy->handOffNow();
}

void ComposerView::keepRefusedMove()
{
    // The session ends with the move's own request refused (its passage is
    // no longer waited for, so the host wrote nothing): the move goes back
    // into an empty field and into the story's recovery copy, still under
    // the identity that wrote it, and waits there for the same reader.
    // Typing not yet written goes to that identity now: once the session has
    // ended, a copy written as the story closes would land under the next
    // identity, where the same reader never finds it.
    m_copy->flush();
    if (!m_sent || m_store.generation() || !text().isEmpty() || m_storyID.isEmpty())
        return;
    const ComposerDraft sent = *std::exchange(m_sent, std::nullopt);
    setMode(sent.mode);
    {
        const QSignalBlocker quiet(m_field);
        m_field->setText(sent.text);
    }
    m_prompt->setEmpty(sent.text.isEmpty());
    // Its passage may have been written all the same: the story read again
    // after the next sign-in tells, and the move goes if it was.
    m_handedBackAfter = sent.afterTurn;
    m_copy->handOffNow();
}

void ComposerView::dropWrittenMove()
{
    const auto& story = m_store.story();
    if (!m_handedBackAfter || !story || story->id != m_storyID ||
        !handedBackMoveWritten(*story, ComposerDraft{.text = text(), .mode = m_mode, .afterTurn = m_handedBackAfter}))
        return;
    m_handedBackAfter.reset();
    {
        const QSignalBlocker quiet(m_field);
        m_field->clear();
    }
    m_prompt->setEmpty(true);
    m_copy->drop();
    m_store.draftStore().remove(m_store.draftIdentity(), m_storyID, DraftEditor::composer);
    m_commit->setEnabled(canCommit());
}

void ComposerView::takeHandedBackMove(const QString& storyID)
{
    // The store gave up a move of this story before it was known to be
    // written (the wait stopped, a rewrite asked for) and put it back in
    // this story's copy: an empty field shows it now, not only when the
    // story opens again.
    const auto& story = m_store.story();
    if (!m_draftLoaded || storyID != m_storyID || !story || story->id != storyID || holdsWriting(m_field->document()))
        return;
    m_draftLoaded = false;
    loadDraft();
    m_commit->setEnabled(canCommit());
}

void ComposerView::loadDraft()
{
    if (m_draftLoaded)
        return;
    const auto& story = m_store.story();
    if (!story)
        return;
    if (const auto copy =
            m_store.draftStore().read<ComposerDraft>(m_store.draftIdentity(), story->id, DraftEditor::composer)) {
        setMode(copy->mode);
        m_handedBackAfter = copy->afterTurn;
        {
            const QSignalBlocker quiet(m_field);
            m_field->setText(copy->text);
        }
        QTextCursor end(m_field->document());
        end.movePosition(QTextCursor::End);
        m_field->setTextCursor(end);
        m_prompt->setEmpty(copy->text.isEmpty());
    }
    m_draftLoaded = true;
    // The copy exists from the first showing on.
    m_copy->handOffNow();
}

void ComposerView::storyChanged()
{
    const QString id = m_store.story() ? m_store.story()->id : QString();
    if (id == m_storyID && m_draftLoaded) {
        dropWrittenMove();
        return;
    }
    if (id != m_storyID) {
        // What was typed for the story before is kept as that story's, and
        // only as its: a field that kept it would hand it to the next
        // story's copy as that story's own (a screen on its way out still
        // follows the store while the next story is read).
        m_copy->flush();
        m_storyID = id;
        m_draftLoaded = false;
        m_handedBackAfter.reset();
        {
            const QSignalBlocker quiet(m_field);
            m_field->setText(QString());
        }
        m_prompt->setEmpty(true);
    }
    loadDraft();
    dropWrittenMove();
    refresh();
}

void ComposerView::refresh()
{
    const bool generating = m_store.isGenerating();
    for (SelectChip* chip : m_chips)
        chip->setEnabled(!generating);
    const std::optional<TurnGeneration>& generation = m_store.generation();
    const bool waiting = generating && generation;
    QWidget* face = waiting ? m_waitingBar : m_faces->widget(0);
    // The face that goes would hand its focus to the other face's first
    // control ("Stop waiting", where a Space stops the passage) or past the
    // composer. While the host writes, the composer itself keeps the reader's
    // place; when the entry bar returns, the field has it again. The window's
    // focus is asked, so a passage that ends while another window is in
    // front leaves the field focused for the reader's return.
    QWidget* focused = window()->focusWidget();
    const bool keepsPlace = m_faces->currentWidget() != face && focused &&
                            (focused == this || m_faces->currentWidget()->isAncestorOf(focused));
    if (keepsPlace)
        setFocus(Qt::OtherFocusReason);
    if (waiting) {
        if (!m_strip) {
            m_strip = new ActivityStrip(*generation, m_announcer, m_waitingBar, m_store.clock());
            m_strip->setExpanded(m_trailOpen);
            connect(m_strip, &ActivityStrip::expandedChanged, this, [this](bool open) { m_trailOpen = open; });
            static_cast<QHBoxLayout*>(m_waitingBar->layout())->insertWidget(0, m_strip, 1, Qt::AlignTop);
        } else {
            m_strip->setGeneration(*generation);
        }
    } else {
        retire(m_strip);
        m_strip = nullptr;
    }
    m_faces->setCurrentWidget(face);
    if (keepsPlace && !waiting)
        m_field->setFocus(Qt::OtherFocusReason);
    if (m_wasGenerating && !generating)
        m_trailOpen = false; // the next passage's trail starts closed
    m_wasGenerating = generating;
    m_commit->setEnabled(canCommit());
}

void ComposerView::stopWaiting()
{
    m_store.cancelGeneration(true);
    rereadAfterStop(QPointer<StoryStore>(&m_store));
}

bool ComposerView::focusNextPrevChild(bool next)
{
    if (!hasFocus())
        return QWidget::focusNextPrevChild(next);
    // The waiting bar's controls after it, the column's before it, as drawn.
    Kit::orderTabsByLayout(window());
    for (QWidget* w = next ? m_field->nextInFocusChain() : m_field->previousInFocusChain(); w && w != m_field;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && w->isVisible() &&
            w->isEnabled() && w->window() == window()) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void ComposerView::arrangeChips(int width)
{
    // The four chips stand on one line as one set, each as wide as the
    // widest, where the row has room; in a narrower column (a small window
    // with the inspector open) each takes its own width, then less room
    // round its title, before any would wrap to a second line.
    if (m_chips.isEmpty())
        return;
    const int gaps = chipGap * int(m_chips.size() - 1);
    // Each chip's own width at the size asked for, and the widest of them.
    const auto measure = [this](bool compact, int& widest) {
        QList<int> naturals;
        widest = 0;
        for (SelectChip* chip : std::as_const(m_chips)) {
            chip->setCompact(compact);
            naturals << chip->naturalWidth();
            widest = qMax(widest, chip->naturalWidth());
        }
        return naturals;
    };
    int widest = 0;
    const QList<int> naturals = measure(false, widest);
    int least = 0;
    if (width <= 0 || widest * int(m_chips.size()) + gaps <= width)
        least = widest;
    else if (CompactFit::needed(naturals, chipGap, width))
        measure(true, widest);
    for (SelectChip* chip : std::as_const(m_chips))
        chip->setLeastWidth(least);
}

bool ComposerView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_chipsHolder && event->type() == QEvent::Resize) {
        const int width = static_cast<QResizeEvent*>(event)->size().width();
        if (width != static_cast<QResizeEvent*>(event)->oldSize().width())
            arrangeChips(width);
    }
    if (watched == m_field) {
        if (event->type() == QEvent::ShortcutOverride && isSendKey(static_cast<QKeyEvent*>(event))) {
            // The field takes the key before any window shortcut sees it.
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress && isSendKey(static_cast<QKeyEvent*>(event))) {
            // The send key presses the send button, under its double-press
            // guard: a second press within the double-click interval sends
            // nothing, even when the host refused the first at once.
            const auto* key = static_cast<QKeyEvent*>(event);
            if (!key->isAutoRepeat() && ClickGuard::acceptsKey(m_commit, key->timestamp()))
                m_commit->click();
            return true;
        }
        if (event->type() == QEvent::FocusOut && m_copy)
            m_copy->flush();
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            m_well->setOutline(event->type() == QEvent::FocusIn ? ModeStyle::of(m_mode).color.withOpacity(0.55)
                                                                : Ink::hairlineLit);
    }
    return QWidget::eventFilter(watched, event);
}

void ComposerView::paintEvent(QPaintEvent*)
{
    // The docked-bar look: the surface colour with a hairline along the top.
    QPainter painter(this);
    painter.fillRect(rect(), Ink::surface.resolve());
    painter.fillRect(QRect(0, 0, width(), 1), Ink::hairline.resolve());
}
