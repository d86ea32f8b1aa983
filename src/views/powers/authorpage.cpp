/*
 * Builds the scrolling frame that a page's widgets are added to, along with a heading and a
 * problem line for use on such pages. The scroll pane holds one painted ground widget, whose
 * horizontal layout centres a single column, and add() appends to that column. The heading and the
 * problem line work out their own visibility from what they hold, so setting their text is enough
 * to show or hide them.
 */
#include "powers/authorpage.h"

#include "inklabel.h"
#include "fonts.h"
#include "ink.h"
#include "prose.h"
#include "problemvoice.h"
#include "spacing.h"
#include "theme.h"
#include "tint.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The page's ground: the surface colour under the whole scroll area.
class SurfaceColumn final : public QWidget
{
public:
    using QWidget::QWidget;

    // The scroll area sizes the page by its height for the width: never less
    // than the column's minimum, so no control is squeezed below its own.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // The larger of the two heights wins: if the wrapped content needs 500 at this width but
        // the layout's minimum is 620, the page is 620 high.
        return std::max(layout()->totalHeightForWidth(width),
                        layout()->totalMinimumSize().height());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The colour is resolved at each paint, so a theme change needs no more than the repaint
        // connected in the page's constructor.
        p.fillRect(rect(), Ink::surface.resolve());
    }
};

} // namespace

AuthorPage::AuthorPage(QWidget* parent) : ScrollPane(nullptr, Clock::system(), parent)
{
    setObjectName(QStringLiteral("author.page"));
    setFrameShape(QFrame::NoFrame);
    auto* ground = new SurfaceColumn;
    auto* centre = new QHBoxLayout(ground);
    centre->setContentsMargins(22, 22, 22, 22);
    centre->addStretch(1);
    auto* column = new QWidget(ground);
    column->setMaximumWidth(640);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(22);
    m_column->setAlignment(Qt::AlignTop);
    // A stretch of 100 against 1 on either side gives the column nearly all the width until it
    // reaches its maximum of 640; the sides then share what is left. At 1000 wide, 956 remain
    // inside the margins and about 158 go to each side.
    centre->addWidget(column, 100);
    centre->addStretch(1);
    setWidget(ground);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    connect(&Theme::instance(), &Theme::changed, ground, qOverload<>(&QWidget::update));
}

void AuthorPage::showEvent(QShowEvent* event)
{
    ScrollPane::showEvent(event);
    // Sizes the content for the viewport now rather than after the queued
    // layout requests, so the first frame already shows it at full height.
    widget()->layout()->activate();
    // Already true since the constructor. Setting it again makes the scroll area refit its widget
    // to the viewport, using the layout just activated.
    setWidgetResizable(true);
}

void AuthorPage::add(QWidget* widget)
{
    m_column->addWidget(widget);
}

void AuthorPage::add(QLayout* layout)
{
    m_column->addLayout(layout);
}

AuthorHeading::AuthorHeading(const QString& title, const QString& note, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(Spacing::group);
    m_title = new InkLabel(title, Prose::proseFont(29), Ink::prose, this);
    m_note = new InkLabel(note, Fonts::ui(TypeScale::body), Ink::proseDim, this);
    m_note->setWordWrap(true);
    layout->addWidget(m_title);
    layout->addWidget(m_note);
    setAccessibleName(title);
}

void AuthorHeading::setNote(const QString& note)
{
    m_note->setText(note);
    refreshShown();
}

QString AuthorHeading::title() const
{
    return m_title->text();
}

void AuthorHeading::setTitleShown(bool shown)
{
    m_titleShown = shown;
    refreshShown();
}

void AuthorHeading::refreshShown()
{
    // Decides from the stored flag and the note's text, not from isVisible(), which is false for a
    // child whenever its parent is hidden.
    m_title->setVisible(m_titleShown);
    m_note->setVisible(!m_note->text().isEmpty());
    setVisible(m_titleShown || !m_note->text().isEmpty());
}

QString AuthorHeading::note() const
{
    return m_note->text();
}

TroubleLine::TroubleLine(const QString& identifier, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label = new InkLabel(QString(), Fonts::ui(TypeScale::body), Tint::danger, this);
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!identifier.isEmpty())
        m_label->setObjectName(identifier);
    layout->addWidget(m_label);
    hide();
    new ProblemVoice(m_label, ProblemVoice::FirstShow::quiet);
}

void TroubleLine::setTrouble(const QString& text)
{
    m_label->setText(text);
    setVisible(!text.isEmpty());
    ProblemVoice::of(m_label)->follow();
    // A problem is read where it is: the page scrolls to it.
    if (!text.isEmpty())
        revealInScroll(this);
}

QString TroubleLine::trouble() const
{
    return m_label->text();
}
