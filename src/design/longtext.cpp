/*
 * Shows read-only text in a plain-text editor that sizes itself to its content up to a line limit.
 * The text is kept twice: as given, for callers and comparison, and broken into shorter blocks in
 * the document. Height requests go through a cache keyed by width, then a length estimate, and
 * only then a real layout. Whatever changes the text or the font must empty that cache and call
 * updateGeometry, or layouts keep the old height; a colour change needs only a new palette.
 */
#include "longtext.h"

#include "scrollpane.h"
#include "softbreaks.h"
#include "theme.h"

#include <QEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QTextLayout>

#include <cmath>

LongText::LongText(const QString& text, const QFont& font, AdaptiveColor color, QWidget* parent)
    : QPlainTextEdit(parent), m_text(text), m_color(color)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::ClickFocus);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    document()->setDefaultFont(font);
    setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    DrawnScrollbar::attach(this);
    fill();
    setAccessibleName(summary(text));
    connect(&Theme::instance(), &Theme::changed, this, &LongText::restyle);
    restyle();
}

void LongText::setText(const QString& text)
{
    // Setting equal text returns here, which keeps the reader's selection, scroll position and
    // measured heights.
    if (text == m_text)
        return;
    m_text = text;
    m_heights.clear();
    fill();
    setAccessibleName(summary(text));
    updateGeometry();
}

QString LongText::summary(const QString& text)
{
    qsizetype end = 0;
    // May step one past the limit: a first line of exactly 120 characters stops at its break with
    // end 120 and is not cut, while a longer one with more text after it reaches 121 and is cut
    // below.
    while (end < text.size() && end <= summaryLength && !SoftBreaks::isParagraphBreak(text[end]))
        ++end;
    if (end == text.size())
        return text;
    if (end > summaryLength) {
        // Cut between words where one ends near the limit, never inside a
        // surrogate pair.
        end = summaryLength;
        // The search starts at the limit itself, so a word ending right there stays whole. A last
        // space at 112 moves the cut to 112; one at 40 is ignored, as it would drop most of the
        // summary, and the cut stays at 120.
        const qsizetype space = text.lastIndexOf(u' ', end);
        if (space > summaryLength / 2)
            end = space;
        if (end > 0 && text[end - 1].isHighSurrogate())
            --end;
    }
    return text.left(end).trimmed() + QStringLiteral("\u2026");
}

void LongText::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Every height was measured in the font it had.
        document()->setDefaultFont(font());
        m_heights.clear();
        updateGeometry();
    }
}

void LongText::fill()
{
    const SoftBreaks::Broken broken = SoftBreaks::broken(m_text, SoftBreaks::Within::anywhere);
    setPlainText(broken.text);
    // Marking comes after setPlainText, which replaces the document's blocks and anything set on
    // them.
    SoftBreaks::mark(document(), broken);
}

QMimeData* LongText::createMimeDataFromSelection() const
{
    if (QMimeData* data = SoftBreaks::mimeData(textCursor()))
        return data;
    return QPlainTextEdit::createMimeDataFromSelection();
}

void LongText::setColor(AdaptiveColor color)
{
    m_color = color;
    restyle();
}

int LongText::fitting(qreal linesHeight)
{
    // QPlainTextEdit counts a last line as in view only when it ends a pixel
    // above the viewport's foot.
    return int(std::ceil(linesHeight)) + 1;
}

int LongText::fullHeight() const
{
    // One letter at a width of 1000 takes a single line, so this is one line's height times the
    // limit: 17-pixel lines give 204, and 205 with the spare pixel.
    return fitting(paragraphHeight(QStringLiteral("X"), 1000) * shownLines);
}

qreal LongText::paragraphHeight(const QString& paragraph, int width) const
{
    // Line by line as QPlainTextEdit lays out its blocks.
    QTextLayout layout(paragraph, font());
    layout.setTextOption(document()->defaultTextOption());
    qreal height = 0;
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        height += line.height();
        // Rounding up a negative leading takes off whole pixels only: -1.5 takes off 1, -0.5
        // nothing.
        if (line.leading() < 0)
            height += std::ceil(line.leading());
    }
    layout.endLayout();
    return height;
}

qreal LongText::measure(int width) const
{
    ++m_measures;
    qreal height = 0;
    // The blocks as the document holds them.
    const QStringList paragraphs = SoftBreaks::broken(m_text, SoftBreaks::Within::anywhere).text.split(u'\n');
    for (const QString& paragraph : paragraphs)
        height += paragraphHeight(paragraph, width);
    return height;
}

int LongText::heightForWidth(int width) const
{
    if (const auto known = m_heights.constFind(width); known != m_heights.cend())
        return *known;
    const int full = fullHeight();
    // No line holds more characters than fit at the narrowest advance: a
    // text longer than that many lines' worth fills the view whatever its
    // words, and is never laid out whole to learn it.
    const QFontMetricsF metrics(font());
    qreal narrowest = metrics.averageCharWidth();
    for (const QChar c : QStringLiteral(" .,:;'|!il\u2009"))
        narrowest = qMin(narrowest, metrics.horizontalAdvance(c));
    // Both floors of 1 keep the division and its result usable for a font reporting no advance or
    // a width of zero.
    narrowest = qMax<qreal>(1.0, narrowest);
    const qreal mostPerLine = qMax<qreal>(1.0, width / narrowest);
    const int height = m_text.size() > mostPerLine * shownLines
                           ? full
                           : qMin(full, fitting(measure(width)));
    m_heights.insert(width, height);
    return height;
}

QSize LongText::sizeHint() const
{
    const int width = this->width() > 0 ? this->width() : 400;
    return {width, heightForWidth(width)};
}

QSize LongText::minimumSizeHint() const
{
    return {40, 0};
}

void LongText::restyle()
{
    // Starts from the current palette so that the other roles, such as the selection colours,
    // survive.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, m_color.resolve());
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    setPalette(palette);
    viewport()->update();
}
