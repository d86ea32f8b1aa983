#include "fieldbox.h"

#include "focusring.h"
#include "kit.h"
#include "spacing.h"
#include "theme.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

FieldBox::FieldBox(QWidget* parent)
    : QWidget(parent), m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(sideInset, 0, sideInset, 0);
    m_row->setSpacing(Spacing::item);
    FocusRing::setFramesFocusWithin(this);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void FieldBox::holdOneLine()
{
    m_row->setContentsMargins(sideInset, 0, sideInset, 0);
    setFixedHeight(singleLineHeight);
}

void FieldBox::setOutline(AdaptiveColor outline)
{
    m_outline = outline;
    update();
}

void FieldBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Kit::fillRounded(p, rect(), 8, Ink::sunken.resolve());
    Kit::strokeRounded(p, rect(), 8, m_outline.resolve());
}

namespace {

// The widget an entry draws its text and caret on.
QWidget* canvasOf(QWidget* entry)
{
    if (auto* area = qobject_cast<QAbstractScrollArea*>(entry))
        return area->viewport();
    return entry;
}

} // namespace

PromptOverlay::PromptOverlay(QWidget* entry, const QString& prompt, const QFont& font, bool topAligned, int lines)
    : QLabel(canvasOf(entry)), m_entry(entry), m_prompt(prompt), m_topAligned(topAligned), m_lines(qMax(1, lines))
{
    // The entry's own label already names it.
    Kit::hideFromAccessibility(this);
    setTextFormat(Qt::PlainText);
    // Inside the entry it would take the entry's text colour (a widget on a
    // Base ground draws in Text); it keeps its own muted one.
    setForegroundRole(QPalette::WindowText);
    setFont(font);
    setWordWrap(m_lines > 1);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
    setText(prompt);
    entry->installEventFilter(this);
    connect(&Theme::instance(), &Theme::changed, this, &PromptOverlay::restyle);
    restyle();
    place();
    setVisible(isShown());
}

void PromptOverlay::setEmpty(bool empty)
{
    m_empty = empty;
    if (isShown()) {
        // A viewport scrolled while the entry held more text moved it along.
        place();
        raise();
    }
    setVisible(isShown());
}

void PromptOverlay::setPrompt(const QString& prompt)
{
    m_prompt = prompt;
    setText(prompt);
    place();
    setVisible(isShown());
}

bool PromptOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_entry && (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show))
        place();
    return QLabel::eventFilter(watched, event);
}

void PromptOverlay::restyle()
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Ink::muted.resolve());
    setPalette(p);
}

void PromptOverlay::place()
{
    if (!m_entry)
        return;
    QRect area(parentWidget()->mapFrom(m_entry.data(), QPoint(0, 0)), m_entry->size());
    // A line edit draws its text 2 pixels in from its edge; the prompt lines up with it.
    if (qobject_cast<QLineEdit*>(m_entry.data()))
        area.adjust(2, 0, -2, 0);
    const QFontMetrics fm(font());
    // Natural height up to `lines` lines, wrapping within the width, never wider
    // than the entry.
    int h = fm.height();
    if (m_lines > 1) {
        const QRect wrapped = fm.boundingRect(QRect(0, 0, qMax(1, area.width()), 100000), Qt::TextWordWrap, m_prompt);
        h = qMin(wrapped.height(), fm.lineSpacing() * m_lines);
        setText(m_prompt);
    } else {
        setText(fm.elidedText(m_prompt, Qt::ElideRight, qMax(1, area.width())));
    }
    const int y = m_topAligned ? area.top() : area.top() + (area.height() - h) / 2;
    setGeometry(area.left(), y, area.width(), h);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void dressEntry(QWidget* entry, const QFont& font, AdaptiveColor color)
{
    entry->setFont(font);
    if (auto* line = qobject_cast<QLineEdit*>(entry))
        line->setFrame(false);
    if (auto* frame = qobject_cast<QFrame*>(entry))
        frame->setFrameShape(QFrame::NoFrame);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(entry)) {
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    const auto restyle = [entry, color] {
        QPalette p = entry->palette();
        for (auto role : {QPalette::Window, QPalette::Button})
            p.setColor(role, Qt::transparent);
        p.setColor(QPalette::Text, color.resolve());
        entry->setPalette(p);
    };
    restyle();
    QObject::connect(&Theme::instance(), &Theme::changed, entry, restyle);
    groundEntry(entry);
}

void groundEntry(QWidget* entry)
{
    // A scroll area's frame stays clear (it draws nothing with no frame);
    // its viewport, where the text and caret are drawn, fills.
    entry->setAutoFillBackground(!qobject_cast<QAbstractScrollArea*>(entry));
    canvasOf(entry)->setAutoFillBackground(true);
    const auto restyle = [entry] {
        QPalette p = entry->palette();
        p.setColor(QPalette::Base, Ink::sunken.resolve());
        entry->setPalette(p);
    };
    restyle();
    QObject::connect(&Theme::instance(), &Theme::changed, entry, restyle);
}
