#pragma once

// Keeps an editor's text exactly what the reader typed while its long
// paragraphs are held as several blocks (SoftBreaks), whatever the edit:
// typing, Return, Backspace and Delete at a break, a selection across breaks
// removed or replaced, pasting, dropping, undoing and redoing.
//
// Qt carries block formats through an edit in its own way: a new paragraph
// takes the format of the one it was split from, and removing the break after
// an empty paragraph keeps the format of the one after it. The mark of a soft
// break is a block format, so after each edit the keeper gives every block it
// touched the mark of the break that really stands before it, known from the
// breaks as they were before the edit. Undo and redo bring back marks that
// were right when they were made, and are taken as they are. A paragraph that
// grew past SoftBreaks::longest is broken after the edit, joined to it for
// undo, the reader's cursor kept where it was in the text.
//
// The editor calls it first from its own key handling, routes pastes, drops,
// copies and input methods' commits through it, and reads and sets its text
// through it.
//
// Qt makes a drop inside an edit block of its own and lays the document out
// only when that block ends: an insertion there is told after the keeper's
// own work is done, as if the reader had made it, and a cursor set there is
// shown on lines not laid out yet. A drop is therefore taken here whole, in
// a step of the keeper's own; an insertion that still comes inside another
// edit block is taken as the keeper's when it is told, and the reader's
// cursor is left where Qt carries it.

#include <QList>
#include <QObject>
#include <QString>
#include <utility>

class QDropEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMimeData;
class QPlainTextEdit;
class QTextCursor;
class QTextBlock;
class QTextDocument;
class QTextEdit;

class SoftBreakKeeper final : public QObject
{
    Q_OBJECT
public:
    explicit SoftBreakKeeper(QTextEdit* editor);
    explicit SoftBreakKeeper(QPlainTextEdit* editor);

    // The text as the reader wrote it.
    QString text() const;
    // Reads it into `into` (SoftBreaks::read).
    void read(QString& into) const;
    // Replaces the text with no history to undo into, the cursor at its start.
    void setText(const QString& text);
    // Handles a key that the editor would get wrong at a break or in a marked
    // paragraph (Return, Backspace, Delete and the arrows at a break between
    // two characters), and one after which the keeper would have to mend or
    // break the text (typing at a break or into a block that grows too long,
    // typing that turns a long paragraph's direction), and Backspace and
    // Delete with nothing selected (a whole cluster each), so that it
    // is one step to undo;
    // true when the key is handled.
    bool keyPress(QKeyEvent* event);
    // Puts plain text in place of the selection at the reader's cursor, as
    // one step to undo.
    void insert(const QString& text);
    // Puts dropped plain text at the drop's place (the editor's own
    // selection taken out first when it is moved), as one step to undo, and
    // accepts the drop; false when there is nothing to take (the editor's
    // own handling goes on then).
    bool drop(QDropEvent* event, const QString& text);
    // Puts what an input method commits in place (the selection, then the
    // stretch it replaces), as one step to undo; text being composed over a
    // selection takes the selection out first, as one step to undo. Qt's own handling marks the
    // whole paragraph changed with it, unchanged breaks included; the editor
    // hands Qt the rest of the event (the text being composed) after this.
    void commit(const QInputMethodEvent& event);
    // The selection as the clipboard gets it: the text as `text` reads it.
    QMimeData* mimeData() const;

private:
    SoftBreakKeeper(QObject* editor, QTextDocument* document);
    // `typed`: a key's text, joined to the step of the key before it when
    // that was typed here too, just before.
    void insert(const QString& text, bool typed);
    void contentsChanged(int position, int removed, int added);
    // What the break at document position `at` stands for; none for a
    // paragraph break of the reader's own.
    const QString* breakAt(int at) const;
    // Gives the block holding `position` the mark of the break before it.
    void markBlock(QTextCursor& cursor, int position);
    // Removes the cursor's selection, if any, and marks the block it leaves
    // the cursor in.
    void removeSelection(QTextCursor& cursor);
    void rememberAll();
    // Whether the soft break before `block` is inside a cluster (an edit
    // joined the characters on its two sides into one).
    bool splitsACluster(const QTextBlock& block) const;
    // The starts of the blocks from `first` to the one after `last` whose
    // soft break is inside a cluster.
    QList<int> splitClusters(const QTextBlock& first, const QTextBlock& last) const;
    // The starts of the blocks whose soft break is inside a cluster at the
    // edges of what went in from `from` to `to`.
    QList<int> splitAtEdges(int from, int to) const;
    // Takes out the breaks before the blocks starting at `split`, each giving
    // back what it stood for; returns where those standing for nothing were,
    // in order.
    QList<int> mendSplitClusters(QTextCursor& cursor, const QList<int>& split);
    // Takes out those at the edges of what went in from `from` to `to`.
    void mendEdges(int from, int to);
    // Whether the cursor is just after a soft break (at its block's start),
    // or just before one (at its block's end).
    bool breakBefore(const QTextCursor& cursor) const;
    bool breakAfter(const QTextCursor& cursor) const;
    // Where the cluster before the cursor begins (`back`), or the one after
    // it ends, within its block.
    int clusterEdge(const QTextCursor& cursor, bool back) const;
    // Whether `typed` put in at the cursor makes its block too long.
    bool outgrows(const QTextCursor& cursor, const QString& typed) const;
    // Whether `typed` put in at the cursor is the first letter with a
    // direction of a paragraph held in several blocks (its blocks then turn).
    bool turnsDirection(const QTextCursor& cursor, const QString& typed) const;
    bool overwrites() const;
    // Gives the blocks after soft breaks in the paragraphs from `from` to
    // `to` the direction of their paragraph (of its first letter that has
    // one): Qt would find each block's own from its own first letter.
    void alignDirections(int from, int to);
    void breakLater(int from, int to);
    // Does the pass breakLater asked for now, if it is still to come.
    void breakPending();
    void breakLong();

    QTextCursor cursor() const;
    void setCursor(const QTextCursor& cursor);
    // Scrolls a plain editor near a caret far below its view, so that
    // placing the caret lays out no piece above where it scrolls to.
    void leadViewTo(const QTextCursor& cursor);
    // Ends an edit of the keeper's own begun when `told` changes had been
    // told: the reader's cursor set to `cursor`, unless the edit was inside
    // another edit block (then it is told later, and laid out later).
    void finishOwn(int told, const QTextCursor& cursor);
    bool isReadOnly() const;
    // Has the layout of the paragraph holding the reader's cursor kept whole.
    void keepLayoutAtCursor();

    QTextEdit* m_rich = nullptr;
    QPlainTextEdit* m_plain = nullptr;
    QTextDocument* m_document;
    // The soft breaks: document position → what each stands for, in order.
    QList<std::pair<int, QString>> m_breaks;
    int m_commandRevision = -1;
    int m_own = 0;
    // How many changes have been told, and whether the next one told is an
    // edit of the keeper's own made inside another edit block.
    int m_told = 0;
    bool m_ownWithin = false;
    // The revision after letters typed here, and where they ended.
    int m_typedRevision = -1;
    int m_typedEnd = -1;
    int m_breakFrom = -1;
    int m_breakTo = -1;
    // Where the paragraph whose layout is kept began.
    int m_keptAt = -1;
};
