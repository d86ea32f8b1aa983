/*
 * Builds a column holding two alternative blocks, a no-match message and a welcome with idea
 * cards, and shows exactly one of them according to the current query. The query arrives through
 * setQuery, which stores it and lets showFace recompute the face and switch visibility. Cards
 * follow the store: loadThemes asks for themes, and worldThemesChanged brings rebuildCards to
 * replace the whole set. Choices go back through the store as well, so the shelf itself opens
 * nothing.
 */
#include "library/emptyshelf.h"

#include "inklabel.h"
#include "common/plainbutton.h"
#include "emptystate.h"
#include "fonts.h"
#include "kit.h"
#include "spacing.h"
#include "storystore.h"
#include "theme.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// One suggested start: the theme's label above the premise, on a raised card
// that takes clicks anywhere.
class IdeaCard final : public QAbstractButton {
public:
    IdeaCard(const Store::StarterIdea& idea, QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("library.starter.") + idea.worldTheme);
        setAccessibleName(QStringLiteral("Start with this idea: ") + idea.premise);
        setCursor(Qt::PointingHandCursor);
        // As narrow as the column, as tall as the wrapped lines: a button's own
        // policy would hold the card at its one-line width and cut the text.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Without this flag a layout does not ask heightForWidth, and a premise that wraps to
        // several lines could be given too little height.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(10, 10, 10, 10);
        column->setSpacing(Spacing::tight);
        // Both lines wrap: a card is never wider than the column it stands in.
        auto* label = wrapped(new InkLabel(
            idea.worldLabel.toUpper(), Fonts::tracked(Fonts::ui(9.5, Fonts::Weight::semibold), 1.2),
            Ink::muted, this));
        auto* premise = wrapped(new InkLabel(idea.premise, Fonts::prose(13.5), Ink::prose, this));
        // The labels cover most of the card, so mouse events pass through them to the button
        // beneath, and a press on the text counts as a press on the card.
        for (QLabel* part : {label, premise})
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(label);
        column->addWidget(premise);
        // A repaint is enough here because paintEvent resolves its colours anew on every call.
        connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return layout()->heightForWidth(width); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side: on a card 200 wide the outline runs from 0.5 to 199.5, so
        // a one-pixel line centred on it fills whole pixels and is not cut at the edge.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        Kit::fillRounded(p, r, 8, Ink::raised.resolve());
        Kit::strokeRounded(p, r, 8, Ink::hairline.resolve());
    }
};

} // namespace

EmptyShelf::Face EmptyShelf::face(const QString& query)
{
    // A query of spaces alone trims to nothing and counts as no search, so it gives the welcome.
    return query.trimmed().isEmpty() ? Face::welcome : Face::noMatch;
}

QString EmptyShelf::noMatchText(const QString& query)
{
    return QStringLiteral("No story matches “") + query.trimmed() + QStringLiteral("”.");
}

EmptyShelf::EmptyShelf(StoryStore& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("library.emptyShelf"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 6, 0, 6);
    outer->setSpacing(0);

    m_noMatch = new EmptyState({.detail = QStringLiteral("Try fewer words."),
                                .identifier = QStringLiteral("library.noMatch")},
                               this);
    outer->addWidget(m_noMatch);

    m_welcome = new QWidget(this);
    auto* welcome = new QVBoxLayout(m_welcome);
    welcome->setContentsMargins(0, 0, 0, 0);
    welcome->setSpacing(Spacing::row);
    auto* heading = wrapped(new InkLabel(QStringLiteral("Start your first story"),
                                         Fonts::prose(TypeScale::lead, Fonts::Weight::semibold),
                                         Ink::prose, m_welcome));
    heading->setAccessibleDescription(QStringLiteral("heading"));
    welcome->addWidget(heading);
    welcome->addWidget(
        wrapped(new InkLabel(QStringLiteral("Pick an idea to start, or write your own."),
                             Fonts::ui(TypeScale::note), Ink::muted, m_welcome)));
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(Spacing::row);
    welcome->addLayout(m_cards);
    auto* own = plainButton(QStringLiteral("Start with my own idea"), Theme::instance().palette().lit,
                            Fonts::ui(TypeScale::note, Fonts::Weight::medium), m_welcome);
    own->setObjectName(QStringLiteral("library.ownIdea"));
    // The accent can change while the shelf is shown.
    connect(&Theme::instance(), &Theme::changed, own, [own] {
        // Starts from the button's present palette so that only the text colour changes.
        QPalette p = own->palette();
        p.setColor(QPalette::ButtonText, Theme::instance().palette().lit.resolve());
        own->setPalette(p);
    });
    welcome->addWidget(own, 0, Qt::AlignLeft);
    outer->addWidget(m_welcome);
    outer->addStretch(1);

    connect(own, &QAbstractButton::clicked, this, [this] { m_store.setCreatingStory(true); });
    connect(&store, &StoryStore::worldThemesChanged, this, &EmptyShelf::rebuildCards);
    // Themes the store already holds send no signal now, so the first cards are built directly.
    rebuildCards();
    showFace();
}

// The old face is kept before showFace overwrites it. Clearing "dragon" to "" turns a visible
// shelf to the welcome without a show event, so the themes are asked for here; a hidden shelf
// leaves that to showEvent.
void EmptyShelf::setQuery(const QString& query)
{
    m_query = query;
    const Face before = m_face;
    showFace();
    if (before != m_face && m_face == Face::welcome && isVisible())
        loadThemes();
}

void EmptyShelf::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_face == Face::welcome)
        loadThemes();
}

void EmptyShelf::showFace()
{
    m_face = face(m_query);
    m_noMatch->setTexts(noMatchText(m_query), QStringLiteral("Try fewer words."));
    m_noMatch->setVisible(m_face == Face::noMatch);
    m_welcome->setVisible(m_face == Face::welcome);
}

void EmptyShelf::rebuildCards()
{
    // takeAt hands over the layout item but not its widget, so both are deleted; it returns null
    // once the column is empty, which ends the loop.
    while (QLayoutItem* item = m_cards->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const Store::StarterIdea& idea : m_store.starterIdeas()) {
        auto* card = new IdeaCard(idea, m_welcome);
        // The idea is captured by value, since the click comes long after the loop's reference has
        // ended.
        connect(card, &QAbstractButton::clicked, this, [this, idea] {
            // The idea first: the studio takes it as it opens.
            m_store.setCreationIdea(idea);
            m_store.setCreatingStory(true);
        });
        m_cards->addWidget(card);
    }
}

void EmptyShelf::loadThemes()
{
    // The store makes this nothing once themes are loaded; the cards follow
    // the store's themes when they change.
    m_store.loadWorldThemes();
}
