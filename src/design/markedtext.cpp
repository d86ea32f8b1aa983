/*
 * Draws wrapped text with rounded washes behind chosen character ranges. One layout routine serves
 * the height, the mark rectangles and the painting, so all three agree on where lines break as
 * long as they use the same width. Layouts are built for each request and not kept; the text and
 * font stay fixed after construction, and only the marks change.
 */
#include "markedtext.h"

#include "fonts.h"
#include "kit.h"
#include "theme.h"
#include "tint.h"

#include <QPainter>
#include <QTextLayout>
#include <QtMath>

MarkedText::MarkedText(const QString& text, const QFont& font, AdaptiveColor color, QWidget* parent)
    : QWidget(parent), m_text(text), m_font(font), m_color(color)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

QList<MarkedText::Span> MarkedText::occurrences(const QString& text, const QString& needle)
{
    QList<Span> found;
    if (needle.isEmpty())
        return found;
    // Resumes after the whole match, so matches cannot overlap: "aa" in "aaaa" is found at 0 and
    // 2, not at 1.
    for (qsizetype at = text.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(needle, at + needle.size(), Qt::CaseInsensitive))
        found.append({at, needle.size()});
    return found;
}

void MarkedText::setMarks(QList<Span> marks)
{
    // Semibold words can be wider and wrap differently, so new marks may change the height as well
    // as the look.
    m_marks = std::move(marks);
    updateGeometry();
    update();
}

qreal MarkedText::layOut(QTextLayout& layout, int width) const
{
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
    layout.setFont(m_font);
    QList<QTextLayout::FormatRange> formats;
    for (const Span& span : m_marks) {
        QTextLayout::FormatRange range;
        range.start = int(span.start);
        range.length = int(span.length);
        range.format.setFontWeight(QFont::DemiBold);
        formats.append(range);
    }
    // The marks' font is made afresh for each layout; its face is held
    // between paints, so a repaint finds it without looking it up again.
    if (!formats.isEmpty())
        Fonts::holdRunFace(m_font, formats.first().format);
    layout.setFormats(formats);
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Lines are at least one pixel wide, even before the widget has any width.
        line.setLineWidth(qMax(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

int MarkedText::heightForWidth(int width) const
{
    QTextLayout layout(m_text);
    return qCeil(layOut(layout, width));
}

QSize MarkedText::sizeHint() const
{
    // Rounded up with a pixel to spare: an advance of 120.3 asks for 122, while 900 is held to 400
    // and wraps.
    const int width = qMin(qCeil(QFontMetricsF(m_font).horizontalAdvance(m_text)) + 1, 400);
    return {width, heightForWidth(width)};
}

QSize MarkedText::minimumSizeHint() const { return {40, heightForWidth(40)}; }

QList<QRectF> MarkedText::markRects() const
{
    QTextLayout layout(m_text);
    layOut(layout, width());
    QList<QRectF> rects;
    for (const Span& span : m_marks) {
        const int from = int(span.start);
        const int to = int(span.start + span.length);
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            // Clips the mark to this line, so a mark that wraps yields one rectangle for each line
            // it touches: characters 10 to 18 over a line ending at 13 give 10 to 13 here and 13
            // to 18 on the next.
            const int start = qMax(from, line.textStart());
            const int end = qMin(to, line.textStart() + line.textLength());
            if (start >= end)
                continue;
            const qreal x1 = line.cursorToX(start);
            const qreal x2 = line.cursorToX(end);
            // In right-to-left text the end lies left of the start, hence the smaller x and the
            // absolute width.
            rects.append(QRectF(qMin(x1, x2), line.y(), qAbs(x2 - x1), line.height()));
        }
    }
    return rects;
}

void MarkedText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool dark = Theme::instance().isDark();
    // The marks first, a rounded wash of the selected tint under each word.
    for (const QRectF& rect : markRects())
        Kit::fillRounded(painter, rect.adjusted(-2, 0, 2, 0), 3, Tint::selectedFill(this).resolve(dark));
    QTextLayout layout(m_text);
    // Same width as markRects used above, so the words land on their washes.
    layOut(layout, width());
    painter.setPen(m_color.resolve(dark));
    layout.draw(&painter, QPointF(0, 0));
}
