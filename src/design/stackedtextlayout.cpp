/*
 * Lays out a text document as one column of paragraphs, and draws and hit-tests it.
 * documentChanged either lays out everything or relays the touched blocks and shifts those below
 * by one offset. A whole layout may stay pending in m_whole, so queries call settle before they
 * read positions. Lengths are summed in 64ths of a pixel. layOut, flowAfter and startAfter must
 * agree on margins and line steps, or a partial relayout would drift from a full one. Size changes
 * go out through reportSize, at once or from a zero timer.
 */
#include "stackedtextlayout.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QTimerEvent>
#include <climits>

namespace {

using Units = qint64;

// A length in 64ths of a pixel, cut as Qt's layout cuts it.
Units units(qreal length)
{
    // The fraction is dropped toward zero: 10.51 pixels become 672.64, then 672, which is 10.5
    // pixels. Cutting a sum instead of its parts can give another result.
    return Units(int(length * qreal(64)));
}

qreal pixels(Units length)
{
    // Exact, since 64 is a power of two: units(pixels(n)) gives n back, so positions survive being
    // stored in a QTextLayout.
    return qreal(length) / qreal(64);
}

// The resolution text sizes are given for, as Qt's layout takes it.
int defaultDpi()
{
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi))
        return 96;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return qRound(screen->logicalDotsPerInchY());
    return 100;
}

// How one line advances the flow under a paragraph's line spacing.
struct Spacing {
    int type = QTextBlockFormat::SingleHeight;
    qreal height = 0;
    qreal scale = 1;

    Spacing(const QTextBlockFormat& format, qreal scale)
        : type(format.lineHeightType()), height(format.lineHeight()), scale(scale)
    {
    }

    // Turns a line's height into the height of its slot. For a line of 20 pixels at scale 1, a
    // proportional 150 gives 30, a minimum of 30 gives 30, and a line distance of 5 gives 25.
    qreal applied(qreal line) const
    {
        switch (type) {
        case QTextBlockFormat::SingleHeight:
            return line;
        case QTextBlockFormat::ProportionalHeight:
            return line * height / 100.0;
        case QTextBlockFormat::FixedHeight:
            return height * scale;
        case QTextBlockFormat::MinimumHeight:
            return qMax(line, height * scale);
        case QTextBlockFormat::LineDistanceHeight:
            return line + height * scale;
        }
        return 0;
    }

    struct Step {
        Units adjustment = 0; // the line drawn this far above its slot
        Units advance = 0;    // the flow moves on this far
        Units bottom = 0;     // the flow reaches at least this far below the slot's top
    };

    // The advance comes from the rounded-up ascent, descent and leading, the bottom from the
    // line's own height. The two may differ, so callers end a paragraph at the lower one.
    Step step(const QTextLine& line) const
    {
        const qreal lineHeight = line.height();
        const qreal raw = qCeil(line.ascent() + line.descent() + line.leading());
        Step s;
        s.advance = units(applied(raw));
        s.bottom = units(applied(lineHeight));
        if (type == QTextBlockFormat::FixedHeight)
            s.adjustment = units(line.ascent() + qMax(line.leading(), qreal(0))) - (s.advance * 4) / 5;
        else if (type == QTextBlockFormat::MinimumHeight)
            s.adjustment = units(lineHeight) - s.advance;
        return s;
    }
};

} // namespace

// The root frame's margins and the width its paragraphs are laid out in.
struct StackedTextLayout::Frame {
    Units left = 0;    // where lines start
    Units right = 0;   // where lines end
    Units top = 0;     // where the first paragraph starts
    Units tail = 0;    // below the last paragraph
    Units margins = 0; // across, beside the lines
    Units leftMargin = 0;
    Units rightMargin = 0;
    Units width = 0;   // of the lines
    qreal scale = 1;   // the device's resolution over the default
};

StackedTextLayout::StackedTextLayout(QTextDocument* document) : QAbstractTextDocumentLayout(document) {}

StackedTextLayout::Frame StackedTextLayout::frame() const
{
    const QTextFrameFormat format = document()->rootFrame()->frameFormat();
    const Units border = units(format.border());
    const Units padding = units(format.padding());
    Frame f;
    f.leftMargin = units(format.leftMargin());
    f.rightMargin = units(format.rightMargin());
    f.left = f.leftMargin + border + padding;
    // A page 400 wide with side margins of 4 and no border or padding gives lines from 4 to 396,
    // 392 wide. A negative page width makes this negative too, and lines then become as wide as
    // their text.
    f.width = units(document()->pageSize().width()) - 2 * (border + padding) - f.leftMargin - f.rightMargin;
    f.right = f.left + f.width;
    f.top = units(format.topMargin()) + border + padding;
    f.tail = border + padding + units(format.bottomMargin());
    f.margins = 2 * (border + padding) + f.leftMargin + f.rightMargin;
    f.scale = scale();
    return f;
}

qreal StackedTextLayout::scale() const
{
    QPaintDevice* device = paintDevice();
    // A 192 dpi device against a default of 96 gives 2.
    return device ? qreal(device->logicalDpiY()) / qreal(defaultDpi()) : 1;
}

bool StackedTextLayout::hasPage() const
{
    return !document()->pageSize().isNull();
}

namespace {

// The margin beside a paragraph's lines on its right.
Units rightMarginOf(const QTextBlockFormat& format, Qt::LayoutDirection direction, Units indent, Units extra)
{
    // The indent falls on the side where text begins, the separator room where it ends.
    return units(format.rightMargin()) + (direction == Qt::RightToLeft ? indent : extra);
}

Units indentOf(const QTextDocument* document, const QTextBlockFormat& format, qreal scale)
{
    qreal indent = format.indent();
    // A list's indent adds to the paragraph's own: 1 and 1 at an indent width of 40 make 80 pixels
    // at scale 1.
    if (QTextObject* object = document->objectForFormat(format))
        indent += object->format().toListFormat().indent();
    if (qIsNull(indent))
        return 0;
    return units(indent * scale * document->indentWidth());
}

Units separatorRoom(const QTextDocument* document, const QTextBlock& block)
{
    if (!(document->defaultTextOption().flags() & QTextOption::AddSpaceForLineAndParagraphSeparators))
        return 0;
    return units(QFontMetricsF(block.charFormat().font()).horizontalAdvance(QChar(0x21B5)));
}

} // namespace

// Breaks one block into lines from `y` down and returns where the flow goes on; a hidden block
// hands `y` back. `previous` is the format of the block directly above, null for the first block,
// whose top margin is then left out. Lines are placed relative to the layout's position, so a
// block can later be moved by changing that alone.
StackedTextLayout::Units StackedTextLayout::layOut(const QTextBlock& block, Units y, const QTextBlockFormat* previous,
                                                   const Frame& f) const
{
    if (!block.isVisible())
        return y;
    const QTextBlockFormat format = block.blockFormat();
    QTextLayout* layout = block.layout();
    if (previous) {
        // Neighbouring margins overlap rather than add: 12 below one block and 8 above the next
        // leave 12. startAfter must do the same sum.
        qreal margin = qMax(format.topMargin(), previous->bottomMargin());
        if (margin > 0 && paintDevice())
            margin *= f.scale;
        y += units(margin);
    }
    const Qt::LayoutDirection direction = block.textDirection();
    const Units extra = separatorRoom(document(), block);
    const Units indent = indentOf(document(), format, f.scale);
    const Units leftMargin = units(format.leftMargin()) + (direction == Qt::RightToLeft ? extra : indent);
    const Units rightMargin = rightMarginOf(format, direction, indent, extra);

    layout->setPosition(QPointF(pixels(f.left), pixels(y)));

    const QTextOption defaults = document()->defaultTextOption();
    QTextOption option = defaults;
    option.setTextDirection(direction);
    option.setTabs(format.tabPositions());
    Qt::Alignment align = defaults.alignment();
    if (format.hasProperty(QTextFormat::BlockAlignment))
        align = format.alignment();
    option.setAlignment(QStyle::visualAlignment(direction, align));
    if (format.nonBreakableLines() || document()->pageSize().width() < 0)
        option.setWrapMode(QTextOption::ManualWrap);
    layout->setTextOption(option);
    const bool eitherWrap = option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;

    const Spacing spacing(format, f.scale);
    const Units top = y;
    const Units l = f.left + leftMargin;
    const Units r = f.right - rightMargin;
    Units bottom = 0;
    bool first = true;
    layout->beginLayout();
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        Units left = qMax(f.left, l);
        Units right = qMin(f.right, r);
        if (first) {
            // Only the first line is indented, on the side where its text starts.
            const Units textIndent = units(format.textIndent());
            if (direction == Qt::LeftToRight)
                left += textIndent;
            else
                right -= textIndent;
            first = false;
        }
        line.setLineWidth(pixels(right - left));
        // A cluster wider than the line: it is let stand out rather than
        // lose the line.
        if (units(line.naturalTextWidth()) > right - left) {
            line.setLineWidth(pixels(right - left));
            if (units(line.naturalTextWidth()) > right - left) {
                if (eitherWrap) {
                    option.setWrapMode(QTextOption::WrapAnywhere);
                    layout->setTextOption(option);
                }
                // A cluster of 50 pixels in a space of 30 gets a line of 50 and sticks out by 20.
                line.setLineWidth(qMax<qreal>(line.naturalTextWidth(), pixels(right - left)));
                if (eitherWrap) {
                    option.setWrapMode(QTextOption::WordWrap);
                    layout->setTextOption(option);
                }
            }
        }
        const Spacing::Step step = spacing.step(line);
        line.setPosition(QPointF(pixels(left - f.left), pixels(y - top - step.adjustment)));
        bottom = y + step.bottom;
        y += step.advance;
        // Measured from the frame's left edge with the right margin added, so it compares directly
        // with the frame's width. It only grows here; layOutAll or widestLine must bring it down.
        m_widest = qMax(m_widest, units(line.x() + line.naturalTextWidth()) + rightMargin);
    }
    layout->endLayout();
    return qMax(y, bottom);
}

// Finds where the flow stood after a block already laid out, by adding up layOut's steps over the
// stored lines. A partial relayout can so begin midway without touching what lies above.
StackedTextLayout::Units StackedTextLayout::flowAfter(const QTextBlock& block) const
{
    const QTextLayout* layout = block.layout();
    const Spacing spacing(block.blockFormat(), scale());
    Units y = units(layout->position().y());
    Units bottom = 0;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const Spacing::Step step = spacing.step(layout->lineAt(i));
        bottom = y + step.bottom;
        y += step.advance;
    }
    return qMax(y, bottom);
}

// Where `block` would start if the flow above ended at `y`. The margin comes from the block
// directly above, shown or hidden, as in layOutAll.
StackedTextLayout::Units StackedTextLayout::startAfter(const QTextBlock& block, Units y) const
{
    const QTextBlock previous = block.previous();
    if (!previous.isValid())
        return y;
    qreal margin = qMax(block.blockFormat().topMargin(), previous.blockFormat().bottomMargin());
    if (margin > 0 && paintDevice())
        margin *= scale();
    return y + units(margin);
}

// Finds the widest reach afresh from the lines already there, summed as in layOut, without
// breaking any line again.
StackedTextLayout::Units StackedTextLayout::widestLine() const
{
    const qreal s = scale();
    Units widest = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        if (!b.isVisible())
            continue;
        const QTextBlockFormat format = b.blockFormat();
        const Qt::LayoutDirection direction = b.textDirection();
        const Units rightMargin =
            rightMarginOf(format, direction, indentOf(document(), format, s), separatorRoom(document(), b));
        const QTextLayout* layout = b.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            widest = qMax(widest, units(line.x() + line.naturalTextWidth()) + rightMargin);
        }
    }
    return widest;
}

void StackedTextLayout::layOutAll() const
{
    const Frame f = frame();
    m_widest = 0;
    Units y = f.top;
    QTextBlockFormat previous;
    bool hasPrevious = false;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        y = layOut(b, y, hasPrevious ? &previous : nullptr, f);
        // A hidden block's format is kept too, so its bottom margin still counts for the block
        // after it.
        previous = b.blockFormat();
        hasPrevious = true;
    }
    m_whole = false;
    m_size = QSizeF(pixels(qMax(f.width, m_widest) + f.margins), pixels(y + f.tail));
    // This can run inside a const query, so the size is announced on a later turn of the event
    // loop, not in the middle of the caller's question.
    if (m_size != m_reported && !m_sizeTimer.isActive())
        m_sizeTimer.start(0, const_cast<StackedTextLayout*>(this));
}

// While held, a change to the whole document waits for the first query or the timer, so several in
// a row can share one layout. Letting go lays out nothing by itself.
void StackedTextLayout::setHeld(bool held)
{
    m_held = held;
}

// Carries out a pending whole layout. Without a page size it stays pending.
void StackedTextLayout::settle() const
{
    if (m_whole && hasPage())
        layOutAll();
}

void StackedTextLayout::reportSize() const
{
    if (m_size == m_reported)
        return;
    // Stored before the signal goes out, so a handler that leads back here finds nothing new to
    // report.
    m_reported = m_size;
    emit const_cast<StackedTextLayout*>(this)->documentSizeChanged(m_size);
}

void StackedTextLayout::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_sizeTimer.timerId()) {
        QAbstractTextDocumentLayout::timerEvent(event);
        return;
    }
    // Makes the timer fire once per start. Settling may start it again; that turn then finds the
    // size already reported.
    m_sizeTimer.stop();
    settle();
    reportSize();
}

// Takes one of three ways. Without a page, everything is left pending. A change to the whole text,
// or one that meets a pending layout, lays out all, or puts that off while held. Otherwise only
// the touched blocks are relaid. A pending layout rules out this last way, because the stored
// positions it builds on are out of date.
void StackedTextLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    QTextDocument* doc = document();
    const int to = from + charsAdded;
    // What changed is laid out again, whatever else happens.
    QTextBlock end = doc->findBlock(qMax(0, to - 1));
    if (end.isValid())
        end = end.next();
    for (QTextBlock b = doc->findBlock(from); b.isValid() && b != end; b = b.next())
        b.clearLayout();

    const QRectF everything(0, 0, INT_MAX, INT_MAX);
    if (!hasPage()) {
        m_whole = true;
        return;
    }
    // Nothing removed and as many characters added as the document holds means all of it is to be
    // laid out.
    if (m_whole || (charsRemoved == 0 && charsAdded == doc->characterCount())) {
        m_whole = true;
        if (m_held) {
            // Laid out with the change told next, when first asked for, or
            // else on the next turn.
            if (!m_sizeTimer.isActive())
                m_sizeTimer.start(0, this);
        } else {
            layOutAll();
        }
        emit update(everything);
        reportSize();
        return;
    }

    const Frame f = frame();
    QTextBlock block = doc->findBlock(from);
    if (!block.isValid())
        block = doc->lastBlock();
    // The flow where the change starts: after the last shown block above it.
    Units y = f.top;
    for (QTextBlock above = block.previous(); above.isValid(); above = above.previous()) {
        if (above.isVisible()) {
            y = flowAfter(above);
            break;
        }
    }
    const Units changedTop = y;
    // Remembered because the widest line may be among those relaid and come out shorter, which
    // m_widest alone would not show.
    const Units widestBefore = m_widest;
    QTextBlockFormat previous;
    bool hasPrevious = block.previous().isValid();
    if (hasPrevious)
        previous = block.previous().blockFormat();
    // The blocks the change touched, and any below them not laid out.
    for (; block.isValid() && (block.position() <= to || (block.isVisible() && block.layout()->lineCount() == 0));
         block = block.next()) {
        y = layOut(block, y, hasPrevious ? &previous : nullptr, f);
        previous = block.blockFormat();
        hasPrevious = true;
    }

    // The blocks below keep their lines: moved as wholes, if at all.
    QTextBlock below = block;
    while (below.isValid() && !below.isVisible())
        below = below.next();
    Units moved = 0;
    qreal changedHeight = INT_MAX;
    if (below.isValid()) {
        // If this block stood at 300 pixels and now starts at 320, everything from `block` on
        // moves by 20 and the document grows by 20.
        const Units was = units(below.layout()->position().y());
        moved = startAfter(below, y) - was;
        if (moved != 0) {
            for (QTextBlock b = block; b.isValid(); b = b.next()) {
                QTextLayout* layout = b.layout();
                const QPointF at = layout->position();
                layout->setPosition(QPointF(at.x(), pixels(units(at.y()) + moved)));
            }
        } else {
            // Nothing below moved, so only the strip from the change down to this block is painted
            // again.
            changedHeight = pixels(was - changedTop);
        }
    }

    Units height;
    if (below.isValid())
        height = units(m_size.height()) + moved;
    else
        height = y + f.tail;
    // A line wider than the page widens the document: with one anywhere,
    // the widest is found again (the one relaid may have been it).
    if (m_widest > f.width || widestBefore > f.width)
        m_widest = widestLine();
    m_size = QSizeF(pixels(qMax(f.width, m_widest) + f.margins), pixels(height));

    emit update(QRectF(0, pixels(changedTop), INT_MAX, changedHeight));
    reportSize();
}

QTextBlock StackedTextLayout::blockAt(qreal y) const
{
    // The last block starting at or above `y`: blocks stand in order.
    int low = 0;
    int high = document()->blockCount() - 1;
    while (low < high) {
        // Rounded up so the search ends: with 3 and 4 left, the middle is 4 and either branch
        // leaves one block. Rounded down it would be 3, and low could stay at 3 forever.
        const int middle = (low + high + 1) / 2;
        if (document()->findBlockByNumber(middle).layout()->position().y() <= y)
            low = middle;
        else
            high = middle - 1;
    }
    return document()->findBlockByNumber(low);
}

void StackedTextLayout::drawBlock(QPainter* painter, const PaintContext& context, const QTextBlock& block,
                                  const QRectF& clip) const
{
    const QTextLayout* layout = block.layout();
    QRectF bounds = layout->boundingRect();
    bounds.translate(layout->position());
    if (!block.isVisible() ||
        (context.clip.isValid() && (bounds.bottom() < context.clip.y() || bounds.top() > context.clip.bottom())))
        return;

    const QBrush background = block.blockFormat().background();
    if (background != Qt::NoBrush) {
        painter->save();
        painter->setBrushOrigin(bounds.topLeft());
        painter->fillRect(bounds, background);
        painter->restore();
    }

    QList<QTextLayout::FormatRange> selections;
    const int start = block.position();
    const int length = block.length();
    for (const Selection& range : context.selections) {
        // Counted from the block's start, so ends may fall outside it: a selection from 95 to 110
        // in a block at 100 becomes -5 to 10.
        const int selectionStart = range.cursor.selectionStart() - start;
        const int selectionEnd = range.cursor.selectionEnd() - start;
        if (selectionStart < length && selectionEnd > 0 && selectionEnd > selectionStart) {
            selections.append({selectionStart, selectionEnd - selectionStart, range.format});
        } else if (!range.cursor.hasSelection() && range.format.hasProperty(QTextFormat::FullWidthSelection) &&
                   block.contains(range.cursor.position())) {
            // A whole line marked: the one holding the cursor.
            const QTextLine line = layout->lineForTextPosition(range.cursor.position() - start);
            QTextLayout::FormatRange whole{line.textStart(), line.textLength(), range.format};
            // The block's length counts its separator: with length 20, a last line of 7 characters
            // from 12 ends at 19 and grows to 8.
            if (whole.start + whole.length == length - 1)
                ++whole.length; // the paragraph's end too
            selections.append(whole);
        }
    }

    const QPen pen = painter->pen();
    painter->setPen(context.palette.color(QPalette::Text));
    // The origin is zero because QTextLayout::draw adds the layout's own position.
    layout->draw(painter, QPointF(), selections, clip);
    const int cursor = context.cursorPosition;
    if ((cursor >= start && cursor < start + length) || (cursor < -1 && !layout->preeditAreaText().isEmpty())) {
        // Below -1 the position counts into the text being composed: -2 is its start, -5 three
        // characters on.
        const int at = cursor < -1 ? layout->preeditAreaPosition() - (cursor + 2) : cursor - start;
        layout->drawCursor(painter, QPointF(), at, m_cursorWidth);
    }
    painter->setPen(pen);
}

void StackedTextLayout::draw(QPainter* painter, const PaintContext& context)
{
    if (!hasPage())
        return;
    settle();
    const Frame f = frame();
    const QRectF whole(QPointF(), m_size);
    const QRectF& clip = context.clip;
    if (clip.isValid() &&
        (whole.top() > clip.bottom() || whole.bottom() < clip.top() || whole.left() > clip.right() ||
         whole.right() < clip.left()))
        return;
    const QRectF lines = whole.adjusted(pixels(f.leftMargin), 0, -pixels(f.rightMargin), 0);
    const QRectF drawn = clip.isValid() ? (clip & lines) : lines;
    QTextBlock b = document()->begin();
    if (clip.isValid()) {
        b = blockAt(clip.top());
        // Starts one block higher, as lines taller than a fixed slot can hang past the next
        // block's start.
        if (b.previous().isValid())
            b = b.previous();
    }
    for (; b.isValid(); b = b.next()) {
        // Hidden blocks are left out of this test, since layOut gives them no position.
        if (clip.isValid() && b.isVisible() && b.layout()->position().y() > clip.bottom())
            break;
        drawBlock(painter, context, b, drawn);
    }
}

namespace {

// The order matters: hitTest compares with `>=` and `<`, so `inside` and `exact` must stay last.
enum class Hit { before, after, inside, exact };

// Tells where a point lies relative to one block and gives a document position for it: the block's
// start when the point is above, the next block's start when it is below. The top margin counts as
// part of the block. `hit` is set only when the point is within.
Hit hitBlock(const QTextBlock& block, const QPointF& point, int* position, const QTextLayout** hit,
             Qt::HitTestAccuracy accuracy)
{
    const QTextLayout* layout = block.layout();
    QRectF bounds = layout->boundingRect();
    bounds.translate(layout->position());
    *position = block.position();
    if (point.y() < bounds.top() - block.blockFormat().topMargin())
        return Hit::before;
    if (point.y() > bounds.bottom()) {
        *position += block.length();
        return Hit::after;
    }
    const QPointF at = point - layout->position();
    Hit result = Hit::inside;
    *hit = layout;
    int offset = 0;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        const QRectF rect = line.naturalTextRect();
        // Lines above the point push the offset to their end and lines below hold it at their
        // start, so a point between two lines lands at the break between them.
        if (rect.top() > at.y()) {
            offset = qMin(offset, line.textStart());
        } else if (rect.bottom() <= at.y()) {
            offset = qMax(offset, line.textStart() + line.textLength());
        } else {
            if (rect.left() <= at.x() && rect.right() >= at.x())
                result = Hit::exact;
            offset = accuracy == Qt::ExactHit ? line.xToCursor(at.x(), QTextLine::CursorOnCharacter)
                                              : line.xToCursor(at.x());
            break;
        }
    }
    *position += offset;
    return result;
}

} // namespace

int StackedTextLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const
{
    if (!hasPage())
        return accuracy == Qt::ExactHit ? -1 : 0;
    settle();
    // Cut to the 64ths that positions are kept in, so both sides of a comparison lie on one grid.
    const QPointF at(pixels(units(point.x())), pixels(units(point.y())));
    // Blocks above the point are passed (each "after" it), blocks below
    // it end the search (each "before" it, further on).
    QTextBlock b;
    if (at.y() < 0)
        b = document()->begin();
    else if (at.y() > m_size.height())
        b = document()->lastBlock();
    else
        b = blockAt(at.y());
    // The block above may end exactly at the point: it is hit first.
    if (b.previous().isValid() && at.y() >= 0 && at.y() <= m_size.height())
        b = b.previous();
    int position = b.position();
    Hit hit = Hit::before;
    const QTextLayout* layout = nullptr;
    for (; b.isValid(); b = b.next()) {
        int found = -1;
        const Hit h = hitBlock(b, at, &found, &layout, accuracy);
        if (h >= Hit::inside) {
            hit = h;
            position = found;
            break;
        }
        // After passing a block at 0 of length 10, `position` is 10. The next block starts at 10
        // too, which is not smaller, so a point in the gap gives the lower block's start.
        if (h == Hit::before) {
            if (found < position) {
                position = found;
                hit = h;
            }
            break;
        }
        if (found > position) {
            position = found;
            hit = h;
        }
    }
    if (accuracy == Qt::ExactHit && hit < Hit::exact)
        return -1;
    // A point under the last block gives one too many: in a document of 11 characters it is 11,
    // brought back to 10. Text being composed is not in the document's count, so its length is
    // added when its block was hit.
    int last = document()->rootFrame()->lastPosition();
    if (layout && !layout->preeditAreaText().isEmpty())
        last += int(layout->preeditAreaText().size());
    return qBound(0, position, last);
}

int StackedTextLayout::pageCount() const
{
    settle();
    const QSizeF page = document()->pageSize();
    if (page.height() <= 0)
        return 1;
    // A started page counts in full: 2500 pixels on pages of 1000 make 3.
    return qCeil(m_size.height() / page.height());
}

QSizeF StackedTextLayout::documentSize() const
{
    settle();
    return m_size;
}

QRectF StackedTextLayout::frameBoundingRect(QTextFrame* frame) const
{
    // Frames other than the root get an empty rectangle.
    if (!hasPage() || frame != document()->rootFrame())
        return {};
    settle();
    return {QPointF(), m_size};
}

QRectF StackedTextLayout::blockBoundingRect(const QTextBlock& block) const
{
    if (!hasPage() || !block.isValid() || !block.isVisible())
        return {};
    settle();
    const QTextLayout* layout = block.layout();
    QRectF rect = layout->boundingRect();
    // Placed at the paragraph's origin rather than shifted by it, so a first line's indent does
    // not move the rectangle.
    rect.moveTopLeft(layout->position());
    return rect;
}
