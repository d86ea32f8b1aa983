/*
 * Shows a welcome page whose line and button are derived from the store's connection by content(),
 * a pure function of the connection. follow() applies its result at construction and on each
 * connectionChanged; act() calls it again on a click. The status line at the foot is given the
 * same store and follows it by itself.
 */
#include "welcome/shelfwelcomeview.h"

#include "inklabel.h"
#include "emberbutton.h"
#include "fonts.h"
#include "spacing.h"
#include "storystore.h"
#include "welcome/servicestatusline.h"
#include "tint.h"

#include <QLabel>
#include <QHBoxLayout>
#include <QVBoxLayout>

ShelfWelcomeView::Content ShelfWelcomeView::content(const Store::Connection& connection)
{
    using State = Store::Connection::State;
    switch (connection.state()) {
    case State::ready:
        return {.line = std::nullopt, .action = Action::newStory};
    case State::unreachable: {
        const Store::Trouble* why = connection.trouble();
        // A missing or empty message gives no line at all, so follow() hides the label and leaves
        // no blank one.
        if (!why || why->message.isEmpty())
            return {.line = std::nullopt, .action = Action::tryAgain};
        return {.line = why->message, .action = Action::tryAgain};
    }
    case State::idle:
    case State::probing:
        break;
    }
    // Idle and probing share this result, so a retry is offered even while a probe is under way.
    return {.line = QStringLiteral("Opening your library."), .action = Action::tryAgain};
}

ShelfWelcomeView::ShelfWelcomeView(StoryStore& store, QWidget* parent) : PageBackground(parent), m_store(store)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 0, 24, 20);
    outer->setSpacing(0);
    outer->addStretch(1);

    auto* inner = new QVBoxLayout;
    // The outer layout already insets 24, so 8 more puts this content 32 from the page's edge.
    inner->setContentsMargins(32 - 24, 0, 32 - 24, 0);
    inner->setSpacing(Spacing::margin);
    auto* wordmark =
        new InkLabel(QStringLiteral("QUILLMERE"),
                     Fonts::tracked(Fonts::prose(34, Fonts::Weight::medium), 4), Ink::prose, this);
    inner->addWidget(wordmark, 0, Qt::AlignHCenter);

    // At most 420 wide, centred, as tall as its wrapped text: never cut short.
    m_line = new InkLabel(QString(), Fonts::prose(16), Ink::proseDim, this);
    m_line->setWordWrap(true);
    m_line->setAlignment(Qt::AlignHCenter);
    m_line->setMaximumWidth(420);
    m_line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* lineRow = new QHBoxLayout;
    lineRow->addStretch(1);
    // The weight of 1000 against 1 on each side gives the label nearly all the width until it
    // reaches its maximum of 420. What is left is then split evenly: of 736 points, about 158 go
    // to each side.
    lineRow->addWidget(m_line, 1000);
    lineRow->addStretch(1);
    inner->addLayout(lineRow);

    // The button has no text until follow() sets it at the end of the constructor, after the
    // widgets it touches exist.
    m_action = new EmberButton(QString(), {}, this);
    inner->addSpacing(Spacing::tight);
    inner->addWidget(m_action, 0, Qt::AlignHCenter);
    outer->addLayout(inner);
    outer->addStretch(1);

    m_status = new ServiceStatusLine(store, this);
    outer->addWidget(m_status, 0, Qt::AlignHCenter);

    connect(m_action, &QAbstractButton::clicked, this, &ShelfWelcomeView::act);
    connect(&store, &StoryStore::connectionChanged, this, &ShelfWelcomeView::follow);
    follow();
}

void ShelfWelcomeView::follow()
{
    const Content now = content(m_store.connection());
    m_line->setText(now.line.value_or(QString()));
    m_line->setVisible(now.line.has_value());
    if (now.action == Action::newStory) {
        m_action->setText(QStringLiteral("New story"));
        m_action->setButtonStyle({.tint = std::nullopt, .filled = true});
    } else {
        m_action->setText(QStringLiteral("Try again"));
        m_action->setButtonStyle({.tint = std::nullopt, .filled = false});
    }
}

void ShelfWelcomeView::act()
{
    // The action is worked out from the connection as it is at the click, not from the button's
    // text, so both come from the same rule.
    if (content(m_store.connection()).action == Action::newStory) {
        m_store.setCreatingStory(true);
        return;
    }
    // The probe runs to its end and reports through the store; nothing here
    // touches the view after it.
    m_store.probe({.announced = true, .patiently = true, .catchUp = true});
}
