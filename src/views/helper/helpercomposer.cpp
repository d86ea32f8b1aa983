// The helper sheet's composer: the problem and availability notices, the
// question field and the one button beside it (Send, or Stop while an
// answer runs).

#include "emberbutton.h"
#include "fieldbox.h"
#include "fonts.h"
#include "helper/helperview.h"
#include "helper/storyhelper.h"
#include "inkfield.h"
#include "notice.h"
#include "problemvoice.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "storystore.h"
#include "theme.h"
#include "tint.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

bool isReturn(const QKeyEvent* key)
{
    // Enter on the number pad carries KeypadModifier, so that bit is masked out first.
    // Shift+Return does not match and goes on to the field as usual.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (mods == Qt::NoModifier || mods == Qt::ControlModifier);
}

} // namespace

// Lays out a rule, an initially empty column for notices, and the input row. Send and Stop both
// sit in that row; syncComposer() shows one of them at a time and fills the notices.
QWidget* HelperView::buildComposer()
{
    auto* composer = new QWidget(this);
    composer->setObjectName(QStringLiteral("helper.composer"));
    auto* column = new QVBoxLayout(composer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new Rule(0, composer));
    m_notices = new QVBoxLayout;
    m_notices->setContentsMargins(0, 0, 0, 0);
    m_notices->setSpacing(0);
    column->addLayout(m_notices);

    auto* input = new QHBoxLayout;
    input->setContentsMargins(14, 12, 14, 12);
    input->setSpacing(Spacing::row);
    m_well = new FieldBox(composer);
    m_well->row()->setContentsMargins(12, 11, 12, 11);
    m_well->setOutline(Ink::hairlineLit);
    const QFont fieldFont = Fonts::ui(13.5);
    m_field = new GrowingTextEdit({1, 4}, 0, m_well);
    m_field->setObjectName(QStringLiteral("helper.field"));
    m_field->setAccessibleName(QStringLiteral("Message the Helper"));
    m_field->setAcceptRichText(false);
    dressEntry(m_field, fieldFont, Ink::prose);
    m_field->document()->setDefaultFont(fieldFont);
    m_well->row()->addWidget(m_field);
    m_prompt = new PromptOverlay(m_field, QStringLiteral("Ask about the story, or say what to fix"),
                                 fieldFont, false, 1);
    // Set by hand because textChanged is connected further down and has not reported the field's
    // empty state.
    m_prompt->setEmpty(true);
    m_field->installEventFilter(this);
    connect(m_field, &QTextEdit::textChanged, this, [this] {
        m_prompt->setEmpty(m_field->document()->isEmpty());
        syncComposer();
    });
    input->addWidget(m_well, 1, Qt::AlignBottom);

    m_send = EmberButton::primary(QStringLiteral("Send"), composer);
    m_send->setObjectName(QStringLiteral("helper.send"));
    m_send->setMinimumWidth(52);
    connect(m_send, &QAbstractButton::clicked, this, &HelperView::send);
    input->addWidget(m_send, 0, Qt::AlignBottom);
    m_stop = EmberButton::quiet(QStringLiteral("Stop"), composer);
    m_stop->setObjectName(QStringLiteral("helper.stop"));
    m_stop->setAccessibleName(QStringLiteral("Stop"));
    m_stop->setMinimumWidth(52);
    connect(m_stop, &QAbstractButton::clicked, this, [this] { m_store.helper().stop(); });
    input->addWidget(m_stop, 0, Qt::AlignBottom);
    column->addLayout(input);

    // Ctrl+Return anywhere in the sheet while Send is enabled.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        // The context covers the sheet and its children, so focus may be on any of them. When the
        // field has focus, eventFilter() claims the key first and the question is sent from there
        // instead.
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // A shortcut does not follow the button's state by itself. Send is hidden while an
            // answer runs, so this also keeps the shortcut quiet then.
            if (m_send->isVisible() && m_send->isEnabled())
                send();
        });
    }
    return composer;
}

// True only when a ready connection has health data that says the helper is off. While health is
// still unknown the helper counts as available, so no notice flashes up during connecting.
bool HelperView::helperUnavailable() const
{
    const StoryStore::Connection& connection = m_store.connection();
    return connection.isReady() && connection.health() && !connection.health()->helperAvailable;
}

// Brings the notices and buttons in line with the current state. It runs on each text change as
// well, so it replaces a notice only when its text or presence has changed.
void HelperView::syncComposer()
{
    // Nothing has been built yet in this case. m_send can exist while m_composer is still null,
    // which is why m_composer is tested again at the end.
    if (!m_composer && !m_send)
        return;
    const bool running = m_store.helper().isRunning();
    const bool unavailable = helperUnavailable();

    // The start-over problem first, then the unavailable notice.
    const QString shownProblem =
        m_problemNotice ? m_problemNotice->messageLabel()->text() : QString();
    if (shownProblem != m_startOverProblem ||
        bool(m_problemNotice) != !m_startOverProblem.isEmpty()) {
        delete m_problemNotice;
        m_problemNotice = nullptr;
        if (!m_startOverProblem.isEmpty()) {
            auto* problem = new Notice({.kind = NoticeKind::trouble, .message = m_startOverProblem});
            problem->setContentsMargins(14, 12, 14, 0);
            new ProblemVoice(problem, ProblemVoice::FirstShow::quiet);
            m_problemNotice = problem;
            // Index 0 keeps the problem above the unavailable notice, whichever of the two
            // appeared first.
            m_notices->insertWidget(0, m_problemNotice);
        }
    }
    if (unavailable != bool(m_unavailableNotice)) {
        delete m_unavailableNotice;
        m_unavailableNotice = nullptr;
        if (unavailable) {
            m_unavailableNotice = new Notice(
                {.kind = NoticeKind::info,
                 .message = QStringLiteral("The helper isn't available right now."),
                 .detail = QStringLiteral(
                     "The host is running without it. Reading and writing still work.")});
            m_unavailableNotice->setObjectName(QStringLiteral("helper.unavailable"));
            m_unavailableNotice->setContentsMargins(14, 12, 14, 0);
            m_notices->addWidget(m_unavailableNotice);
        }
    }

    m_stop->setVisible(running);
    m_send->setVisible(!running);
    // Blank text does not enable Send: three spaces trim to nothing. An approval in progress
    // disables the whole composer instead.
    m_send->setEnabled(!m_field->text().trimmed().isEmpty() && !unavailable);
    if (m_composer)
        m_composer->setEnabled(!m_approving);
}

// Repeats the conditions behind the buttons, because Return in the field gets here without asking
// whether Send is enabled. When one of them fails, the text stays in the field.
void HelperView::send()
{
    const QString question = m_field->text().trimmed();
    if (question.isEmpty() || m_store.helper().isRunning() || helperUnavailable() || m_approving)
        return;
    // The question was copied above, so clearing loses nothing. Clearing also fires textChanged,
    // which brings the prompt back and disables Send.
    m_field->clear();
    m_store.askHelper(question);
}

bool HelperView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field) {
        if (event->type() == QEvent::ShortcutOverride && isReturn(static_cast<QKeyEvent*>(event))) {
            // The field takes the key before any window shortcut sees it.
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress && isReturn(static_cast<QKeyEvent*>(event))) {
            send();
            // The key is consumed even when send() refuses, so Return never puts a line break in
            // the field.
            return true;
        }
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            // Only the outline changes here; the event is passed on, so the field still handles
            // its own focus.
            m_well->setOutline(event->type() == QEvent::FocusIn
                                   ? Theme::instance().palette().base.withOpacity(0.55)
                                   : Ink::hairlineLit);
        }
    }
    return QWidget::eventFilter(watched, event);
}
