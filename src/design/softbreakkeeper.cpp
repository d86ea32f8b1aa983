#include "softbreakkeeper.h"

#include "clusters.h"
#include "softbreaks.h"

#include <QAbstractTextDocumentLayout>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextEdit>

#include <algorithm>
#include <optional>

namespace {

using SoftBreaks::Within;

// Whether the block is one after a break that stands for nothing.
bool afterBetween(const QTextBlock& block)
{
    const QTextBlockFormat format = block.blockFormat();
    return block.position() > 0 && SoftBreaks::isSoft(format) && SoftBreaks::replaced(format).isEmpty();
}

} // namespace

SoftBreakKeeper::SoftBreakKeeper(QTextEdit* editor) : SoftBreakKeeper(editor, editor->document())
{
    m_rich = editor;
    connect(editor, &QTextEdit::cursorPositionChanged, this, &SoftBreakKeeper::keepLayoutAtCursor);
}

SoftBreakKeeper::SoftBreakKeeper(QPlainTextEdit* editor) : SoftBreakKeeper(editor, editor->document())
{
    m_plain = editor;
    connect(editor, &QPlainTextEdit::cursorPositionChanged, this, &SoftBreakKeeper::keepLayoutAtCursor);
}

SoftBreakKeeper::SoftBreakKeeper(QObject* editor, QTextDocument* document)
    : QObject(editor), m_document(document)
{
    // An edit adds a step to undo before its change is told; an undo or a
    // redo adds none. Each edit has a revision of its own.
    connect(m_document, &QTextDocument::undoCommandAdded, this,
            [this] { m_commandRevision = m_document->revision(); });
    connect(m_document, &QTextDocument::contentsChange, this, &SoftBreakKeeper::contentsChanged);
    // Told before the document lays the change out, where Qt first looks at
    // the paragraph the cursor is in (to size the scroll bar); the cursor's
    // own change is told only after.
    connect(m_document, &QTextDocument::contentsChange, this, &SoftBreakKeeper::keepLayoutAtCursor);
    rememberAll();
}

QTextCursor SoftBreakKeeper::cursor() const
{
    return m_rich ? m_rich->textCursor() : m_plain->textCursor();
}

void SoftBreakKeeper::setCursor(const QTextCursor& cursor)
{
    if (m_rich) {
        m_rich->setTextCursor(cursor);
        m_rich->ensureCursorVisible();
    } else {
        leadViewTo(cursor);
        m_plain->setTextCursor(cursor);
        m_plain->ensureCursorVisible();
    }
}

void SoftBreakKeeper::leadViewTo(const QTextCursor& cursor)
{
    // To place a caret far below the view, Qt lays out every piece from the
    // view's top down, two views' worth, before it scrolls, and lets those
    // layouts go unseen: after a long paste into an empty editor, the first
    // pieces of thousands of characters each. Where the caret is surely
    // below the view, the view is first brought to a piece above it from
    // which it is still below, found from the pieces Qt lays out anyway to
    // fill the view above the caret; from there Qt scrolls as it would
    // have, to the same place. The caret is surely below when the pieces
    // between, each at least a line high (half is counted), are taller than
    // the view; the editors hide no block.
    QScrollBar* bar = m_plain->verticalScrollBar();
    const QTextBlock top = m_document->findBlockByLineNumber(bar->value());
    const QTextBlock target = cursor.block();
    const int view = m_plain->viewport()->height();
    const qreal line = QFontMetricsF(m_document->defaultFont()).height();
    if (!top.isValid() || !target.isValid() || view <= 0 || line <= 0 ||
        (target.blockNumber() - top.blockNumber() - 1) * line / 2 <= view + 2 * line)
        return;
    QAbstractTextDocumentLayout* layout = m_document->documentLayout();
    layout->blockBoundingRect(target);
    const QTextLine caret = target.layout()->lineForTextPosition(cursor.positionInBlock());
    if (!caret.isValid())
        return;
    // From the lead's top to the caret line's foot.
    qreal below = caret.naturalTextRect().bottom();
    QTextBlock lead = target;
    const qreal needed = view + 2 * line;
    while (below < needed && lead.previous().isValid() && lead.previous().blockNumber() > top.blockNumber()) {
        lead = lead.previous();
        below += layout->blockBoundingRect(lead).height();
    }
    const int leadLine = lead.firstLineNumber();
    if (below < needed || leadLine <= bar->value() || leadLine > bar->maximum())
        return;
    // With the viewport's updates held, Qt sets the view's top without
    // working out how far it moved, which would lay out the pieces from the
    // old top down; the viewport is drawn anew, as so long a scroll is.
    QWidget* viewport = m_plain->viewport();
    const bool updates = viewport->updatesEnabled();
    viewport->setUpdatesEnabled(false);
    bar->setValue(leadLine);
    viewport->setUpdatesEnabled(updates);
    viewport->update();
}

void SoftBreakKeeper::keepLayoutAtCursor()
{
    // Qt lays a paragraph out again on each change to it and then lets go of
    // its script runs and glyphs, only to work them out again to place the
    // caret (several times over when it scrolls to it) and again to draw its
    // lines: in a paragraph held as blocks of thousands of characters, most
    // of a keystroke, and most of a long paste. The paragraph holding the
    // cursor keeps them (until its next change, as any layout does); the one
    // the cursor left lets them go when next laid out.
    const QTextBlock block = cursor().block();
    if (m_keptAt >= 0) {
        const QTextBlock left = m_document->findBlock(m_keptAt);
        if (left.isValid() && left != block && left.layout())
            left.layout()->setCacheEnabled(false);
    }
    if (block.isValid() && block.layout())
        block.layout()->setCacheEnabled(true);
    m_keptAt = block.isValid() ? block.position() : -1;
}

bool SoftBreakKeeper::isReadOnly() const
{
    return m_rich ? m_rich->isReadOnly() : m_plain->isReadOnly();
}

// Every text the editors give out (to be kept, sent or copied) holds whole
// characters: half of one left by any edit (an input method replacing part
// of a pair, say) is not read, never sent as a "?".
QString SoftBreakKeeper::text() const
{
    QString text = SoftBreaks::text(m_document);
    Clusters::dropLoneSurrogates(text);
    return text;
}

void SoftBreakKeeper::read(QString& into) const
{
    SoftBreaks::read(m_document, into);
    Clusters::dropLoneSurrogates(into);
}

void SoftBreakKeeper::setText(const QString& text)
{
    // As setPlainText: the text set anew has no history to undo into.
    const bool undo = m_document->isUndoRedoEnabled();
    m_document->setUndoRedoEnabled(false);
    ++m_own;
    QTextCursor cursor(m_document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    cursor.setBlockFormat(SoftBreaks::hard(cursor.blockFormat()));
    SoftBreaks::insert(cursor, text, Within::anywhere);
    cursor.endEditBlock();
    --m_own;
    m_document->setUndoRedoEnabled(undo);
    rememberAll();
    setCursor(QTextCursor(m_document));
}

QMimeData* SoftBreakKeeper::mimeData() const
{
    auto* data = new QMimeData;
    data->setText(Clusters::withoutLoneSurrogates(SoftBreaks::selected(cursor())));
    return data;
}

void SoftBreakKeeper::insert(const QString& text)
{
    insert(text, false);
}

void SoftBreakKeeper::insert(const QString& text, bool typed)
{
    if (text.isEmpty() || isReadOnly())
        return;
    breakPending();
    QTextCursor cursor = this->cursor();
    const int told = m_told;
    ++m_own;
    // Letters typed one after another go in one step to undo, as Qt joins
    // typing: each after the last, nothing changed between.
    if (typed && !cursor.hasSelection() && m_document->revision() == m_typedRevision &&
        cursor.position() == m_typedEnd)
        cursor.joinPreviousEditBlock();
    else
        cursor.beginEditBlock();
    removeSelection(cursor);
    // Broken as it goes in, with the text around it.
    const int from = cursor.position();
    SoftBreaks::insert(cursor, text, Within::anywhere);
    mendEdges(from, cursor.position());
    cursor.endEditBlock();
    --m_own;
    m_typedRevision = typed ? m_document->revision() : -1;
    m_typedEnd = cursor.position();
    finishOwn(told, cursor);
}

bool SoftBreakKeeper::drop(QDropEvent* event, const QString& text)
{
    if (text.isEmpty() || isReadOnly())
        return false;
    QWidget* editor = m_rich ? static_cast<QWidget*>(m_rich) : m_plain;
    QWidget* viewport = m_rich ? m_rich->viewport() : m_plain->viewport();
    const QPoint at = event->position().toPoint();
    QTextCursor place = m_rich ? m_rich->cursorForPosition(at) : m_plain->cursorForPosition(at);
    // Qt's hit test may answer a place inside a cluster (between the halves
    // of an emoji after Thai text): the drop goes in before the cluster.
    {
        const QString held = place.block().text();
        const qsizetype inBlock = place.positionInBlock();
        if (!Clusters::isBoundary(held, inBlock))
            place.setPosition(place.block().position() + int(Clusters::previous(held, inBlock)));
    }
    // The editor's own selection dragged within it is moved: Qt's drag
    // takes it out only when it lands elsewhere.
    const bool moves = event->dropAction() == Qt::MoveAction &&
                       (event->source() == editor || event->source() == viewport);
    QTextCursor moved = this->cursor();
    const int told = m_told;
    ++m_own;
    place.beginEditBlock();
    if (moves)
        removeSelection(moved);
    const int from = place.position();
    SoftBreaks::insert(place, text, Within::anywhere);
    mendEdges(from, place.position());
    if (moves)
        mendEdges(moved.position(), moved.position());
    place.endEditBlock();
    --m_own;
    finishOwn(told, place);
    event->acceptProposedAction();
    return true;
}

void SoftBreakKeeper::finishOwn(int told, const QTextCursor& cursor)
{
    if (m_told == told) {
        m_ownWithin = true;
        return;
    }
    setCursor(cursor);
}

void SoftBreakKeeper::commit(const QInputMethodEvent& event)
{
    const bool commits = !event.commitString().isEmpty() || event.replacementLength() > 0;
    // Composing over a selection takes it out first, as Qt would, but here,
    // where the marks of the breaks it spans are kept.
    const bool composes = !event.preeditString().isEmpty() && this->cursor().hasSelection();
    if (isReadOnly() || (!commits && !composes))
        return;
    // The last edit's pass first, joined to that edit's step: done later, it
    // would join this one's, and undoing this one would bring back a
    // paragraph never broken, whose breaking then would drop what is redone.
    breakPending();
    QTextCursor cursor = this->cursor();
    const int told = m_told;
    const int count = m_document->characterCount();
    const bool selected = cursor.hasSelection();
    ++m_own;
    cursor.beginEditBlock();
    removeSelection(cursor);
    if (commits) {
        // The stretch replaced is told relative to the cursor.
        const int end = m_document->characterCount() - 1;
        const int from = qBound(0, cursor.position() + event.replacementStart(), end);
        cursor.setPosition(from);
        cursor.setPosition(qBound(from, from + event.replacementLength(), end), QTextCursor::KeepAnchor);
        removeSelection(cursor);
        SoftBreaks::insert(cursor, event.commitString(), Within::anywhere);
        mendEdges(from, cursor.position());
    } else {
        mendEdges(cursor.position(), cursor.position());
    }
    cursor.endEditBlock();
    --m_own;
    if (selected || !event.commitString().isEmpty() || m_document->characterCount() != count)
        finishOwn(told, cursor);
}

bool SoftBreakKeeper::keyPress(QKeyEvent* event)
{
    if (isReadOnly())
        return false;
    // The pass an edit left for later (a break its characters now split
    // to take out, a paragraph grown too long to break) is done first: a
    // key that comes before the event loop turns would otherwise act on a
    // cluster held in two blocks.
    breakPending();
    QTextCursor cursor = this->cursor();
    if (event->matches(QKeySequence::InsertParagraphSeparator) ||
        event->matches(QKeySequence::InsertLineSeparator)) {
        // Qt would answer Return in an empty paragraph with a format of its
        // own (a line height, a break's mark) by clearing that format and
        // inserting nothing, and Shift+Return with a line separator: each
        // starts a paragraph here, as it reads.
        // Made here, its marks set here: a selection of only a break between
        // two characters, replaced by a paragraph break, would be told as one
        // character changed in place, which a change of format is told as
        // too, and the new paragraph would take that break's mark.
        ++m_own;
        cursor.beginEditBlock();
        removeSelection(cursor);
        cursor.insertBlock(SoftBreaks::hard(cursor.blockFormat()), cursor.charFormat());
        cursor.endEditBlock();
        --m_own;
        setCursor(cursor);
        event->accept();
        return true;
    }
    // Typing that the keeper would otherwise mend or break after, in a step
    // of its own that Qt would not join to the key's (it joins only to an
    // edit block): put in here, as a paste is, so one Undo takes it back.
    const QString typed = event->text();
    if (!typed.isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) &&
        std::all_of(typed.cbegin(), typed.cend(), [](QChar c) { return c.isPrint() || c == u'\t'; }) &&
        !overwrites() && !cursor.hasSelection() &&
        (breakBefore(cursor) || breakAfter(cursor) || outgrows(cursor, typed) || turnsDirection(cursor, typed))) {
        insert(typed, true);
        event->accept();
        return true;
    }
    // At a break standing for nothing, two document positions are one place
    // in the text: the key acts from the far side of the break, so it
    // deletes or passes a character, never only the break.
    const bool back = event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier);
    const bool forward = event->matches(QKeySequence::Delete);
    const bool left = event->matches(QKeySequence::MoveToPreviousChar) ||
                      event->matches(QKeySequence::SelectPreviousChar);
    const bool right = event->matches(QKeySequence::MoveToNextChar) ||
                       event->matches(QKeySequence::SelectNextChar);
    if (!back && !forward && !left && !right)
        return false;
    // A selection of nothing but such breaks selects nothing of the text.
    if (cursor.hasSelection() && SoftBreaks::selected(cursor).isEmpty())
        cursor.clearSelection();
    if ((back || forward) && cursor.hasSelection())
        return false;
    if ((left || right) && cursor.hasSelection() && !(event->modifiers() & Qt::ShiftModifier))
        return false;
    const auto mode = cursor.hasSelection() || (event->modifiers() & Qt::ShiftModifier) ? QTextCursor::KeepAnchor
                                                                                         : QTextCursor::MoveAnchor;
    // Left goes on in the text in a paragraph written right to left, as Qt
    // moves the caret.
    const bool rightToLeft = cursor.block().textDirection() == Qt::RightToLeft;
    const bool backward = back || (left && !rightToLeft) || (right && rightToLeft);
    int position = cursor.position();
    if (backward) {
        for (QTextBlock b = m_document->findBlock(position); b.isValid() && b.position() == position && afterBetween(b);
             b = m_document->findBlock(position))
            --position;
    } else {
        for (QTextBlock b = m_document->findBlock(position);
             b.isValid() && position == b.position() + b.length() - 1 && b.next().isValid() && afterBetween(b.next());
             b = m_document->findBlock(position))
            ++position;
    }
    if (position != cursor.position() || cursor.hasSelection() != this->cursor().hasSelection()) {
        cursor.setPosition(position, mode);
        if (m_rich)
            m_rich->setTextCursor(cursor);
        else
            m_plain->setTextCursor(cursor);
    }
    // A character taken from beside a soft break may leave the characters
    // on its two sides one cluster, which the break must not split: the
    // break is mended with it in one step to undo. (The break itself is
    // never what goes: see above.)
    // A key that joins two blocks is taken here too: Qt would join them in
    // a step of its own, to which the marks put right after it could not be
    // joined, and an Undo would take back only the marks (a soft break then
    // read as the reader's line break while the keeper knew it as soft).
    const bool joins = (back && cursor.atBlockStart() && cursor.position() > 0) ||
                       (forward && cursor.atBlockEnd() && cursor.block().next().isValid());
    // Any other Backspace or Delete is taken here too, for two faults of
    // Qt's own. Qt joins a key's removal to the last key's step to undo
    // when the two are side by side in its store of text, even when the key
    // took a cluster whose characters lie in two places there (a mark typed
    // later): one Undo then brings back only part of what the last key took.
    // In an edit block of its own each key is one step. And Qt's Backspace
    // takes one character of a cluster, its Delete half a run of flags when
    // its layout pairs them stale: here each takes the whole cluster.
    if (left || right) {
        // Qt's caret steps over half of an emoji in a run of Devanagari,
        // Thai, Khmer, Myanmar or Tibetan text, and over half a flag after
        // an emoji: within a block the caret passes a whole cluster as
        // Unicode's rules find it; across a block's edge, the one character
        // there (a paragraph break, or what a soft break stands for).
        const int from = cursor.position();
        int to = from;
        if (backward ? !cursor.atBlockStart() : !cursor.atBlockEnd())
            to = clusterEdge(cursor, backward);
        else if (backward ? from > 0 : !cursor.atEnd())
            to = backward ? from - 1 : from + 1;
        if (to != from) {
            cursor.setPosition(to, mode);
            setCursor(cursor);
        }
        event->accept();
        return true;
    }
    if (cursor.hasSelection() || !(back || forward) ||
        (back && cursor.position() == 0) || (forward && cursor.atEnd()))
        return false; // the editor goes on from there
    ++m_own;
    cursor.beginEditBlock();
    if (joins) {
        cursor.setPosition(back ? cursor.position() - 1 : cursor.position() + 1, QTextCursor::KeepAnchor);
        removeSelection(cursor);
    } else {
        cursor.setPosition(clusterEdge(cursor, back), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    mendEdges(cursor.position(), cursor.position());
    cursor.endEditBlock();
    --m_own;
    setCursor(cursor);
    event->accept();
    return true;
}

int SoftBreakKeeper::clusterEdge(const QTextCursor& cursor, bool back) const
{
    // A cluster never reaches across a block's edge: a soft break is made
    // only between two clusters, and one that an edit puts inside a cluster
    // is taken out.
    const QTextBlock block = cursor.block();
    const QString text = block.text();
    const qsizetype at = cursor.positionInBlock();
    return block.position() + int(back ? Clusters::previous(text, at) : Clusters::next(text, at));
}

bool SoftBreakKeeper::breakBefore(const QTextCursor& cursor) const
{
    const QTextBlock block = cursor.block();
    return cursor.atBlockStart() && block.position() > 0 && SoftBreaks::isSoft(block.blockFormat());
}

bool SoftBreakKeeper::breakAfter(const QTextCursor& cursor) const
{
    const QTextBlock next = cursor.block().next();
    return cursor.atBlockEnd() && next.isValid() && SoftBreaks::isSoft(next.blockFormat());
}

bool SoftBreakKeeper::outgrows(const QTextCursor& cursor, const QString& typed) const
{
    const QTextBlock block = cursor.block();
    if (block.length() - 1 + typed.size() <= qMin(SoftBreaks::limits().longest, SoftBreaks::limits().longestRun))
        return false;
    QString grown = block.text();
    grown.insert(cursor.positionInBlock(), typed);
    return SoftBreaks::overlong(grown, Within::anywhere);
}

bool SoftBreakKeeper::turnsDirection(const QTextCursor& cursor, const QString& typed) const
{
    if (!SoftBreaks::strongDirection(typed))
        return false;
    const QTextBlock block = cursor.block();
    QTextBlock start = block;
    while (start.position() > 0 && SoftBreaks::isSoft(start.blockFormat()))
        start = start.previous();
    const QTextBlock next = block.next();
    if (start == block && !(next.isValid() && SoftBreaks::isSoft(next.blockFormat())))
        return false; // a paragraph held in one block
    // A letter with a direction before the cursor decides it already.
    for (QTextBlock k = start;; k = k.next()) {
        const QString text = k.text();
        if (SoftBreaks::strongDirection(k == block ? QStringView(text).left(cursor.positionInBlock()) : QStringView(text)))
            return false;
        if (k == block)
            return true;
    }
}

bool SoftBreakKeeper::overwrites() const
{
    return m_rich ? m_rich->overwriteMode() : m_plain->overwriteMode();
}

const QString* SoftBreakKeeper::breakAt(int at) const
{
    const auto it = std::lower_bound(m_breaks.cbegin(), m_breaks.cend(), at,
                                     [](const std::pair<int, QString>& b, int at) { return b.first < at; });
    if (it == m_breaks.cend() || it->first != at)
        return nullptr;
    return &it->second;
}

void SoftBreakKeeper::removeSelection(QTextCursor& cursor)
{
    if (!cursor.hasSelection())
        return;
    const int from = cursor.selectionStart();
    cursor.removeSelectedText();
    markBlock(cursor, from);
}

void SoftBreakKeeper::markBlock(QTextCursor& cursor, int position)
{
    const QTextBlock block = m_document->findBlock(position);
    const QTextBlockFormat format = block.blockFormat();
    const QString* stands = block.position() > 0 ? breakAt(block.position() - 1) : nullptr;
    const bool right = stands ? SoftBreaks::isSoft(format) && SoftBreaks::replaced(format) == *stands
                              : !SoftBreaks::isSoft(format);
    if (right)
        return;
    const int kept = cursor.position();
    cursor.setPosition(block.position());
    cursor.setBlockFormat(stands ? SoftBreaks::soft(SoftBreaks::hard(format), *stands) : SoftBreaks::hard(format));
    cursor.setPosition(kept);
}

void SoftBreakKeeper::rememberAll()
{
    m_breaks.clear();
    for (QTextBlock b = m_document->findBlockByNumber(1); b.isValid(); b = b.next())
        if (SoftBreaks::isSoft(b.blockFormat()))
            m_breaks.append({b.position() - 1, SoftBreaks::replaced(b.blockFormat())});
}

void SoftBreakKeeper::contentsChanged(int position, int removed, int added)
{
    // A new edit of the reader's (not an undo or redo, nor one of this
    // keeper's own, whose marks are right as made).
    const bool edited = m_commandRevision == m_document->revision() && m_own == 0 && !m_ownWithin;
    ++m_told;
    m_ownWithin = false;

    QList<std::pair<int, QString>> breaks;
    breaks.reserve(m_breaks.size() + 1);
    auto it = m_breaks.cbegin();
    for (; it != m_breaks.cend() && it->first < position; ++it)
        breaks.append(*it);
    for (; it != m_breaks.cend() && it->first < position + removed; ++it) {
        // A change of formats only keeps its breaks where they still are.
        if (edited && removed == added && m_document->findBlock(it->first + 1).position() == it->first + 1)
            breaks.append(*it);
    }
    if (!edited) {
        // Undone, redone or made here: the marks in the changed range are
        // right, that of a block starting where the change does included (an
        // undone mark changes only the format of the block after its break).
        if (position > 0 && !breaks.isEmpty() && breaks.last().first == position - 1)
            breaks.removeLast();
        if (const QTextBlock b = m_document->findBlock(position);
            b.position() == position && position > 0 && SoftBreaks::isSoft(b.blockFormat()))
            breaks.append({position - 1, SoftBreaks::replaced(b.blockFormat())});
        for (QTextBlock b = m_document->findBlock(position + 1); b.isValid() && b.position() <= position + added;
             b = b.next()) {
            if (b.position() > position && SoftBreaks::isSoft(b.blockFormat()))
                breaks.append({b.position() - 1, SoftBreaks::replaced(b.blockFormat())});
        }
    }
    for (; it != m_breaks.cend(); ++it)
        breaks.append({it->first + added - removed, it->second});
    m_breaks = std::move(breaks);

    const QTextBlock first = m_document->findBlock(position);
    const QTextBlock last = m_document->findBlock(position + added);
    if (edited) {
        // Every block the edit touched takes the mark of the break before it:
        // a break the edit made is the reader's own paragraph.
        QList<int> wrong;
        for (QTextBlock b = first; b.isValid(); b = b.next()) {
            const QTextBlockFormat format = b.blockFormat();
            const QString* stands = b.position() > 0 ? breakAt(b.position() - 1) : nullptr;
            const bool right = stands ? SoftBreaks::isSoft(format) && SoftBreaks::replaced(format) == *stands
                                      : !SoftBreaks::isSoft(format);
            if (!right)
                wrong.append(b.position());
            if (b == last)
                break;
        }
        if (!wrong.isEmpty()) {
            ++m_own;
            QTextCursor cursor(m_document);
            cursor.joinPreviousEditBlock();
            for (int at : wrong)
                markBlock(cursor, at);
            cursor.endEditBlock();
            --m_own;
        }
    }
    if (edited || m_own > 0)
        alignDirections(position, position + added);
    if (edited && !splitClusters(first, last).isEmpty()) {
        breakLater(position, position + added);
        return;
    }
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        if (b.length() - 1 > qMin(SoftBreaks::limits().longest, SoftBreaks::limits().longestRun) &&
            SoftBreaks::overlong(b.text(), Within::anywhere)) {
            breakLater(position, position + added);
            break;
        }
        if (b == last)
            break;
    }
}

void SoftBreakKeeper::alignDirections(int from, int to)
{
    ++m_own;
    QTextCursor cursor(m_document);
    SoftBreaks::alignDirections(cursor, from, to, SoftBreaks::Join::previousStep);
    --m_own;
}

bool SoftBreakKeeper::splitsACluster(const QTextBlock& block) const
{
    // Judged on the text around the break as it reads: a cluster depends
    // only on the characters near it.
    constexpr int context = 32;
    const int at = block.position();
    const QString before = SoftBreaks::text(m_document, qMax(0, at - 1 - context), at - 1);
    const QString stands = SoftBreaks::replaced(block.blockFormat());
    const QString after = SoftBreaks::text(m_document, at, at + context);
    if (after.isEmpty() || (before.isEmpty() && stands.isEmpty()))
        return false;
    return !Clusters::isBoundary(QString(before + stands + after), before.size() + stands.size());
}

QList<int> SoftBreakKeeper::splitClusters(const QTextBlock& first, const QTextBlock& last) const
{
    // Deleting the end of an emoji sequence just before a break, or typing a
    // mark just after one, makes one cluster of the characters on its two
    // sides: the break would show it in two pieces on two lines.
    QList<int> split;
    const QTextBlock after = last.next();
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        if (b.position() > 0 && SoftBreaks::isSoft(b.blockFormat()) && splitsACluster(b))
            split.append(b.position());
        if (b == after)
            break;
    }
    return split;
}

QList<int> SoftBreakKeeper::splitAtEdges(int from, int to) const
{
    // Within what went in, the breaks were just made between clusters.
    QList<int> split;
    const QTextBlock first = m_document->findBlock(from);
    const QTextBlock after = m_document->findBlock(to).next();
    for (const QTextBlock& b : {first, after}) {
        if (b.isValid() && b.position() > 0 && SoftBreaks::isSoft(b.blockFormat()) && splitsACluster(b) &&
            !split.contains(b.position()))
            split.append(b.position());
    }
    return split;
}

QList<int> SoftBreakKeeper::mendSplitClusters(QTextCursor& cursor, const QList<int>& split)
{
    QList<int> removed;
    // From the last, so the positions before each stay as they were.
    for (auto it = split.crbegin(); it != split.crend(); ++it) {
        const QString stands = SoftBreaks::replaced(m_document->findBlock(*it).blockFormat());
        // The paragraph the break ends goes on past it, in its own format:
        // Qt would give an empty one joined so the format of the block after
        // it, the break's mark with it (a paragraph break then read as a space).
        const QTextBlockFormat kept = m_document->findBlock(*it - 1).blockFormat();
        // What the break stood for goes in after it, and the break then
        // goes: a cursor on either side of the break (the reader's, at the
        // end of what they typed) keeps its side of that character. Put in
        // the break's place, it would carry a cursor before the break past it.
        if (!stands.isEmpty()) {
            cursor.setPosition(*it);
            cursor.insertText(stands);
        }
        cursor.setPosition(*it - 1);
        cursor.setPosition(*it, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        if (stands.isEmpty())
            removed.prepend(*it - 1);
        if (cursor.blockFormat() != kept)
            cursor.setBlockFormat(kept);
    }
    return removed;
}

void SoftBreakKeeper::mendEdges(int from, int to)
{
    // A separate cursor: Qt keeps the reader's in its place in the text.
    QTextCursor mending(m_document);
    mendSplitClusters(mending, splitAtEdges(from, to));
}

void SoftBreakKeeper::breakLater(int from, int to)
{
    const bool scheduled = m_breakFrom >= 0;
    m_breakFrom = scheduled ? qMin(m_breakFrom, from) : from;
    m_breakTo = qMax(m_breakTo, to);
    if (!scheduled)
        QMetaObject::invokeMethod(this, &SoftBreakKeeper::breakLong, Qt::QueuedConnection);
}

void SoftBreakKeeper::breakPending()
{
    if (m_breakFrom >= 0)
        breakLong();
}

void SoftBreakKeeper::breakLong()
{
    if (m_breakFrom < 0)
        return; // done already, before an edit of the keeper's own
    const int end = m_document->characterCount() - 1;
    const int from = qBound(0, m_breakFrom, end);
    const int to = qBound(from, m_breakTo, end);
    m_breakFrom = m_breakTo = -1;
    // A break in place of a space keeps every position; one between two
    // characters moves those after it on by one. The reader's cursor keeps
    // its place in the text either way (Qt would carry a cursor just before
    // a replaced space past it).
    const QTextCursor reader = cursor();
    int anchor = reader.anchor();
    int position = reader.position();
    QTextCursor cursor(m_document);
    ++m_own;
    cursor.joinPreviousEditBlock();
    const QList<int> joined =
        mendSplitClusters(cursor, splitClusters(m_document->findBlock(from), m_document->findBlock(to)));
    const auto mended = [&joined](int at) {
        return at - int(std::count_if(joined.cbegin(), joined.cend(), [at](int j) { return j < at; }));
    };
    const QList<int> between = SoftBreaks::breakLong(cursor, mended(from), mended(to), Within::anywhere);
    cursor.endEditBlock();
    --m_own;
    const auto moved = [&between](int at) {
        return at + int(std::count_if(between.cbegin(), between.cend(), [at](int b) { return b < at; }));
    };
    anchor = moved(mended(anchor));
    position = moved(mended(position));
    const QTextCursor now = this->cursor();
    if (now.position() != position || now.anchor() != anchor) {
        QTextCursor kept(m_document);
        kept.setPosition(anchor);
        kept.setPosition(position, QTextCursor::KeepAnchor);
        if (m_rich)
            m_rich->setTextCursor(kept);
        else
            m_plain->setTextCursor(kept);
    }
}
