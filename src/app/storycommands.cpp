/*
 * Joins five menu actions to the store in both directions. A triggered action calls the store or
 * raises one of its flags, and four of the store's change signals run follow(), which reads the
 * store afresh and sets what can be chosen. The rules themselves sit in enabled(), which knows
 * only four booleans and so works without a store or a window. The constructor ends with one
 * follow(), so the actions are right before any signal has come.
 */
#include "storycommands.h"

#include "clickguard.h"
#include "storystore.h"
#include "kit.h"

#include <QAction>
#include <QMenu>

StoryCommands::Enabled StoryCommands::enabled(bool storyOpen, bool hasLastTurn, bool writing, bool ready)
{
    // Rewrite and erase need a turn to work on and must not touch it while text is being written.
    // With a story open, turns in it and writing under way, continue, rewrite and erase are all
    // off, while New Story still follows `ready` alone.
    const bool lastTurnMove = storyOpen && hasLastTurn && !writing;
    return {.newStory = ready,
            .continueStory = storyOpen && !writing,
            .rewrite = lastTurnMove,
            .erase = lastTurnMove,
            .reconnect = true};
}

StoryCommands::StoryCommands(StoryStore& store, QObject* parent)
    : QObject(parent),
      m_store(store),
      m_newStory(new QAction(QStringLiteral("New Story"), this)),
      m_continue(new QAction(QStringLiteral("Continue"), this)),
      m_rewrite(new QAction(QStringLiteral("Rewrite Last Passage"), this)),
      m_erase(new QAction(QStringLiteral("Erase Last Passage…"), this)),
      m_reconnect(new QAction(QStringLiteral("Reconnect"), this))
{
    m_newStory->setShortcut(QKeySequence::New);
    // Return on the main keyboard and Enter on the keypad.
    m_continue->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    m_rewrite->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    m_erase->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Backspace));
    m_reconnect->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));

    // A double press of a shortcut starts its work once.
    for (QAction* action : {m_newStory, m_continue, m_rewrite, m_erase, m_reconnect})
        ClickGuard::guard(action);

    // A story is made with the reader's key: signed out there is nothing to make it with.
    connect(m_newStory, &QAction::triggered, this, [this] {
        // Asked again at the trigger, because the enabled state is only as fresh as the last
        // follow().
        if (!m_store.requiresSignIn())
            m_store.setCreatingStory(true);
    });
    connect(m_continue, &QAction::triggered, this, [this] { m_store.send(Domain::ActionMode::continue_, QString()); });
    connect(m_rewrite, &QAction::triggered, this, [this] { m_store.retryLatest(); });
    connect(m_erase, &QAction::triggered, this, [this] { m_store.setConfirmingErase(true); });
    // The announced, patient probe with catch-up, as at start-up.
    connect(m_reconnect, &QAction::triggered, this,
            [this] { m_store.probe({.announced = true, .patiently = true, .catchUp = true}); });

    // These signals stand for the values follow() reads: connection, sign-in, story and
    // generation. A rule that reads something further needs its signal connected here too, or the
    // actions go stale.
    connect(&store, &StoryStore::connectionChanged, this, &StoryCommands::follow);
    connect(&store, &StoryStore::requiresSignInChanged, this, &StoryCommands::follow);
    connect(&store, &StoryStore::storyChanged, this, &StoryCommands::follow);
    connect(&store, &StoryStore::generationChanged, this, &StoryCommands::follow);
    // A QAction starts enabled, so without this call each command could be chosen until the
    // store's first change.
    follow();
}

void StoryCommands::fillStoryMenu(QMenu* menu) const
{
    menu->addAction(m_continue);
    menu->addAction(m_rewrite);
    menu->addAction(m_erase);
    menu->addSeparator();
    menu->addAction(m_reconnect);
}

void StoryCommands::follow()
{
    const auto& story = m_store.story();
    const bool signedOut = m_store.requiresSignIn();
    // The test of `story` comes before `story->turns`, so an absent story is never looked into.
    // Sign-in is folded into `ready`: connected but signed out gives false, and New Story is off.
    const Enabled now = enabled(story.has_value(), story && !story->turns.isEmpty(), m_store.isGenerating(),
                                m_store.connection().isReady() && !signedOut);
    m_newStory->setEnabled(now.newStory);
    // Why it cannot be chosen, where the menu and assistive tools show it.
    const QString why = signedOut ? QStringLiteral("Sign in to start a new story.") : QString();
    // Both tips are set on each run, so a reason shown while signed out is gone after signing in:
    // the tooltip returns to the action's text and the status tip to nothing.
    m_newStory->setToolTip(Kit::plainToolTip(why.isEmpty() ? m_newStory->text() : why));
    m_newStory->setStatusTip(why);
    m_continue->setEnabled(now.continueStory);
    m_rewrite->setEnabled(now.rewrite);
    m_erase->setEnabled(now.erase);
    m_reconnect->setEnabled(now.reconnect);
}
