/*
 * Draws a short text in at most two lines and reports a height to match. linesFor() does the
 * breaking for both heightForWidth() and paintEvent(), so the room asked for and the lines drawn
 * agree at a given width. An empty text is stored as one space, which keeps a line's height in the
 * layout.
 */
#include "studio/worlddescription.h"

#include "fonts.h"
#include "ink.h"
#include "theme.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {
constexpr int maxLines = 2;
constexpr int leastHeight = 14;
} // namespace

WorldDescription::WorldDescription(QWidget* parent) : QWidget(parent), m_text(QStringLiteral(" "))
{
    setFont(Fonts::ui(TypeScale::note));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(QString());
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void WorldDescription::setText(const QString& text)
{
    const QString shown = text.isEmpty() ? QStringLiteral(" ") : text;
    if (shown == m_text)
        return;
    m_text = shown;
    setAccessibleName(m_text.trimmed());
    // A new text may need another number of lines, so the layout has to ask for the height again;
    // update() alone would just repaint within the old one.
    updateGeometry();
    update();
}

QStringList WorldDescription::linesFor(int width) const
{
    width = std::max(width, 1);
    QString text = m_text;
    // QTextLayout breaks at the line separator, not at a newline. The swap is one character for
    // one, so line positions still index into this string.
    text.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // Taking everything from this line's start, not just what fits, is what makes the ellipsis
        // appear when text is left over. With "A\nB\nC" the first line is "A" and the last becomes
        // "B C".
        if (lines.size() == maxLines - 1) {
            // The last line takes the rest of the text, cut at its end.
            QString rest = text.mid(line.textStart()).trimmed();
            rest.replace(QChar::LineSeparator, u' ');
            lines.append(QFontMetrics(font()).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

int WorldDescription::heightForWidth(int width) const
{
    const int lines = int(linesFor(width).size());
    // Rounded up so the last line is not clipped: two lines at a spacing of 15.2 give 30.4, hence
    // 31.
    return std::max(leastHeight, int(std::ceil(QFontMetricsF(font()).lineSpacing() * lines)));
}

QSize WorldDescription::sizeHint() const
{
    const int width = QFontMetrics(font()).horizontalAdvance(m_text);
    return {std::max(width, 1), heightForWidth(std::max(width, 1))};
}

QSize WorldDescription::minimumSizeHint() const
{
    return {1, leastHeight};
}

void WorldDescription::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(Ink::muted.resolve());
    const qreal lineHeight = QFontMetricsF(font()).lineSpacing();
    const qreal ascent = QFontMetricsF(font()).ascent();
    // drawText() with a point places the baseline there, so the first line starts one ascent down.
    qreal y = ascent;
    for (const QString& line : linesFor(width())) {
        p.drawText(QPointF(0, y), line);
        y += lineHeight;
    }
}
