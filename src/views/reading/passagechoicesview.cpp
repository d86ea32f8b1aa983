/*
 * Builds the offered choices once, in the view's constructor, as one button per choice; a changed
 * set of choices needs a new view. Each row keeps its labels in a layout, answers Qt's size
 * questions from that layout and paints its own card behind them. A click goes from the row
 * straight to the action given to the view, carrying that row's own copy of the choice. The card's
 * colours are resolved while painting, so a theme change only has to ask for a repaint.
 */
#include "passagechoicesview.h"

#include "fonts.h"
#include "inklabel.h"
#include "kit.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "theme.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVBoxLayout>

PassageChoiceRow::PassageChoiceRow(const Domain::PassageChoice& choice, int position, QWidget* parent)
    : QAbstractButton(parent), m_layout(new QVBoxLayout(this))
{
    // Positions count from 0, so the first row is reader.choice.0.
    setObjectName(QStringLiteral("reader.choice.") + QString::number(position));
    setAccessibleName(accessibleNameFor(choice));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_layout->setContentsMargins(14, 12, 14, 12);
    m_layout->setSpacing(3);
    // Labels inside a button would take its button-text role; they keep their own ink.
    auto* label = new InkLabel(choice.label, Fonts::prose(16), Ink::prose, this);
    label->setForegroundRole(QPalette::WindowText);
    label->setWordWrap(true);
    // Presses on the text reach the row underneath, so the whole card acts as one button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_layout->addWidget(label);
    if (!choice.description.isEmpty()) {
        auto* description = new InkLabel(choice.description, Fonts::ui(12.5), Ink::muted, this);
        description->setForegroundRole(QPalette::WindowText);
        description->setWordWrap(true);
        description->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_layout->addWidget(description);
    }
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

QString PassageChoiceRow::accessibleNameFor(const Domain::PassageChoice& choice)
{
    // A blank part is not read: no lone full stop before or after the other.
    const QString label = choice.label.trimmed();
    const QString description = choice.description.trimmed();
    // "North" with a blank description gives "North", a blank label gives the description, and two
    // blanks give an empty name.
    if (label.isEmpty() || description.isEmpty())
        return label.isEmpty() ? description : label;
    return label + QStringLiteral(". ") + description;
}

QSize PassageChoiceRow::sizeHint() const
{
    return m_layout->sizeHint();
}

QSize PassageChoiceRow::minimumSizeHint() const
{
    return {m_layout->minimumSize().width(), m_layout->minimumSize().height()};
}

// Wrapped labels grow taller as the row narrows, so the parent layout has to ask for the height at
// a given width.
int PassageChoiceRow::heightForWidth(int width) const
{
    return m_layout->heightForWidth(width);
}

void PassageChoiceRow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        // Disabled surroundings draw the row faded; it takes no clicks then.
        if (isEnabled()) {
            // Clearing the effect also deletes it, which is why each disabling makes a new one.
            setGraphicsEffect(nullptr);
        } else {
            auto* fade = new QGraphicsOpacityEffect(this);
            fade->setOpacity(0.55);
            setGraphicsEffect(fade);
        }
    }
    QAbstractButton::changeEvent(event);
}

void PassageChoiceRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side centres the outline on whole pixels: a 300 by 60 row gives a
    // box from 0.5 to 299.5 across and 0.5 to 59.5 down.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    Kit::fillRounded(painter, box, 6, Ink::surface.resolve());
    Kit::strokeRounded(painter, box, 6, Ink::hairline.resolve());
    // Painted last, so the bar covers the outline at the left edge.
    Kit::fillRounded(painter, QRectF(0, 0, 2, height()), 1, Ink::ember.resolve());
}

PassageChoicesView::PassageChoicesView(QList<Domain::PassageChoice> choices, Choose choose, QWidget* parent)
    : QWidget(parent), m_choices(std::move(choices))
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(Spacing::row);
    if (!offersList(m_choices)) {
        auto* pending =
            new InkLabel(QStringLiteral("Choices appear after the next passage."), Fonts::ui(12.5), Ink::muted, this);
        pending->setObjectName(QStringLiteral("reader.choices.pending"));
        pending->setWordWrap(true);
        stack->addWidget(pending);
        return;
    }
    // Set past the early return, so this name is found only when there is a list.
    setObjectName(QStringLiteral("reader.choices"));
    setAccessibleName(QStringLiteral("Choices"));
    stack->addWidget(new SectionLabel(QStringLiteral("Choices"), Ink::ember, this), 0, Qt::AlignLeft);
    for (int i = 0; i < m_choices.size(); ++i) {
        auto* row = new PassageChoiceRow(m_choices[i], i, this);
        connect(row, &QAbstractButton::clicked, this, [choose, choice = m_choices[i]] {
            // Calling an empty std::function throws, so a view given no action ignores clicks.
            if (choose)
                choose(choice);
        });
        stack->addWidget(row);
    }
    auto* own = new InkLabel(QStringLiteral("Or write your own below."), Fonts::ui(12.5), Ink::muted, this);
    own->setWordWrap(true);
    stack->addWidget(own);
}
