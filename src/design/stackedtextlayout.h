#pragma once

// The layout of a plain-text editor's document: its paragraphs stacked one
// under the next, no frames, tables, lists, floats or pages. Each paragraph
// is laid out, and its lines placed, exactly as Qt's own document layout
// places them (line spacing, paragraph margins, indents, alignment and
// direction alike), and drawn, hit and measured the same way.
//
// What differs is the cost of an edit. Qt's layout places every line below
// an edit again, one by one, however little moved: in the middle of a
// megabyte, thousands of paragraphs and most of a keystroke. Here only the
// paragraphs the edit touched are laid out; those below keep their lines and
// are moved as wholes, and only when the edit changed the height above them.
//
// A change of the whole (a new width, font or text) is laid out at once, as
// Qt's layout tells its size at once. While the layout is held, one is only
// noted, and laid out with the next change told or when first asked for a
// size, a place or a picture: so one made while another change is being told
// (a long paste that makes the text unshaped) is laid out once, with it.

#include <QAbstractTextDocumentLayout>
#include <QBasicTimer>
#include <QSizeF>

class QTextBlock;
class QTextBlockFormat;

class StackedTextLayout final : public QAbstractTextDocumentLayout
{
    Q_OBJECT
    Q_PROPERTY(int cursorWidth READ cursorWidth WRITE setCursorWidth)

public:
    explicit StackedTextLayout(QTextDocument* document);

    void draw(QPainter* painter, const PaintContext& context) override;
    int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override;
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame* frame) const override;
    QRectF blockBoundingRect(const QTextBlock& block) const override;

    // Whether a change of the whole waits for the next change told.
    void setHeld(bool held);

    int cursorWidth() const { return m_cursorWidth; }
    void setCursorWidth(int width) { m_cursorWidth = width; }

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // Lengths in 64ths of a pixel, rounded as Qt's layout rounds them, so a
    // line lands on the very pixel it would there.
    using Units = qint64;
    struct Frame;

    Frame frame() const;
    bool hasPage() const;
    // Lays out everything when a change of the whole is waiting.
    void settle() const;
    void layOutAll() const;
    // Lays out `block` from `y` on (after the block whose format is
    // `previous`, if any); the flow's height after it.
    Units layOut(const QTextBlock& block, Units y, const QTextBlockFormat* previous, const Frame& frame) const;
    // Where the flow stands after `block`, read from its lines.
    Units flowAfter(const QTextBlock& block) const;
    // Where `block` starts when the block before it ends at `y`.
    Units startAfter(const QTextBlock& block, Units y) const;
    Units widestLine() const;
    qreal scale() const;
    void drawBlock(QPainter* painter, const PaintContext& context, const QTextBlock& block,
                   const QRectF& clip) const;
    QTextBlock blockAt(qreal y) const;
    void reportSize() const;

    int m_cursorWidth = 1;
    bool m_held = false;
    mutable bool m_whole = true;
    mutable QSizeF m_size;
    mutable Units m_widest = 0;
    mutable QSizeF m_reported;
    mutable QBasicTimer m_sizeTimer;
};
