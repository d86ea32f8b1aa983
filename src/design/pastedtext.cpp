#include "pastedtext.h"

#include "kit.h"
#include "softbreakkeeper.h"

#include <QGuiApplication>
#include <QAction>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QMimeData>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolTip>

#include <algorithm>

namespace {

// A document that fetches nothing: HTML read from outside may name local
// files (pictures, style sheets) that must never be opened to read its words.
class NoResources : public QTextDocument
{
protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

// The clipboard's mode whose data `source` is, if it is one.
std::optional<QClipboard::Mode> clipboardModeOf(const QMimeData* source)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (const QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
        if (clipboard->mimeData(mode) == source)
            return mode;
    }
    return std::nullopt;
}

// The links of a "text/uri-list" as they were written, one a line (its
// comment lines left out).
QString linksAsGiven(const QByteArray& list)
{
    QStringList links;
    for (QByteArray line : list.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        links.append(QString::fromUtf8(line));
    }
    return links.join(u'\n');
}

// The text `source` carries as given. Without plain text of its own, Qt reads
// its links as text shown to a reader: percent-decoded, so a dropped link
// whose "%20" turned into a space would lead elsewhere, and a file's name
// would go in with raw spaces. Such links go in as they were dragged.
QString givenText(const QMimeData* source)
{
    static const QString plain = QStringLiteral("text/plain");
    static const QString links = QStringLiteral("text/uri-list");
    if (!source->hasFormat(plain) && source->hasFormat(links)) {
        const QString given = linksAsGiven(source->data(links));
        if (!given.isEmpty())
            return given;
    }
    return source->text();
}

} // namespace

namespace PastedText {

QString plainOfHtml(const QString& html)
{
    NoResources provider;
    QString text = QTextDocumentFragment::fromHtml(html, &provider).toPlainText();
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

QString fromClipboard(QClipboard::Mode mode)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard->mimeData(mode);
    if (!data)
        return {};
    const QString text = givenText(data);
    if (!text.isEmpty())
        return text;
    // Asked afresh: the first object may be gone by now.
    data = clipboard->mimeData(mode);
    if (!data)
        return {};
    const QString html = data->html();
    return html.isEmpty() ? QString() : plainOfHtml(html);
}

QString from(const QMimeData* source)
{
    if (!source)
        return {};
    if (const auto mode = clipboardModeOf(source))
        return fromClipboard(*mode);
    const QString text = givenText(source);
    if (!text.isEmpty())
        return text;
    const QString html = source->html();
    return html.isEmpty() ? QString() : plainOfHtml(html);
}

bool namesText(const QMimeData* source)
{
    if (!source)
        return false;
    // The clipboard's own data is asked afresh, as it is read.
    if (const auto mode = clipboardModeOf(source)) {
        source = QGuiApplication::clipboard()->mimeData(*mode);
        if (!source)
            return false;
    }
    const QStringList formats = source->formats();
    return std::any_of(formats.cbegin(), formats.cend(), [](const QString& format) {
        return format.startsWith(QLatin1String("text/plain")) || format == QLatin1String("text/html") ||
               format == QLatin1String("text/uri-list");
    });
}

QString nothingPastedMessage()
{
    return QStringLiteral("Nothing was pasted: the clipboard did not hand over its text. Copy it again, then paste.");
}

void tellNothingPasted(QWidget* editor, QPoint caret)
{
    const QString message = nothingPastedMessage();
    // A tip, which assistive technology reads out as it shows.
    QToolTip::showText(editor->mapToGlobal(caret), Kit::plainToolTip(message), editor);
}

bool offersText(const QMimeData* source)
{
    if (!source)
        return false;
    // The clipboard's own data is read when pasted, not asked about first.
    if (clipboardModeOf(source))
        return true;
    return source->hasText() || source->hasHtml();
}

} // namespace PastedText

PlainTextEditor::PlainTextEditor(QWidget* parent)
    : GuardedPaste<QPlainTextEdit>(parent), m_keeper(new SoftBreakKeeper(this))
{
}

QString PlainTextEditor::text() const
{
    return m_keeper->text();
}

void PlainTextEditor::setText(const QString& text)
{
    m_keeper->setText(text);
}

void PlainTextEditor::keyPressEvent(QKeyEvent* event)
{
    if (m_keeper->keyPress(event))
        return;
    GuardedPaste<QPlainTextEdit>::keyPressEvent(event);
}

void PlainTextEditor::inputMethodEvent(QInputMethodEvent* event)
{
    const bool committed = !event->commitString().isEmpty() || event->replacementLength() > 0;
    m_keeper->commit(*event);
    QInputMethodEvent rest(event->preeditString(), event->attributes());
    GuardedPaste<QPlainTextEdit>::inputMethodEvent(&rest);
    event->setAccepted(committed || rest.isAccepted());
}

void PlainTextEditor::dropEvent(QDropEvent* event)
{
    if (!m_keeper->drop(event, PastedText::from(event->mimeData()))) {
        GuardedPaste<QPlainTextEdit>::dropEvent(event);
        return;
    }
    // Taken: Qt ends its drag (the drop's caret, scrolling) as when a drag
    // leaves.
    QDragLeaveEvent leave;
    GuardedPaste<QPlainTextEdit>::dragLeaveEvent(&leave);
}

void PlainTextEditor::insertFromMimeData(const QMimeData* source)
{
    PastedText::insertOrTell(this, cursorRect().bottomLeft(), source, PastedText::from(source),
                             [this](const QString& text) { m_keeper->insert(text); });
}

QMimeData* PlainTextEditor::createMimeDataFromSelection() const
{
    return m_keeper->mimeData();
}

PlainLineEdit::PlainLineEdit(QWidget* parent) : QLineEdit(parent) {}

PlainLineEdit::PlainLineEdit(const QString& text, QWidget* parent) : QLineEdit(text, parent) {}

void PlainLineEdit::paste(const QString& text)
{
    if (isReadOnly())
        return;
    if (!text.isEmpty() || hasSelectedText())
        insert(text);
}

void PlainLineEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste) && !isReadOnly()) {
        const QString text = PastedText::fromClipboard();
        if (text.isEmpty() && PastedText::namesText(QGuiApplication::clipboard()->mimeData()))
            PastedText::tellNothingPasted(this, cursorRect().bottomLeft());
        paste(text);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void PlainLineEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    for (QAction* action : menu->actions()) {
        // The menu's Paste, found by what it calls.
        const bool pastes = disconnect(action, &QAction::triggered, this, &QLineEdit::paste) ||
                           disconnect(action, SIGNAL(triggered()), this, SLOT(paste())) ||
                           disconnect(action, SIGNAL(triggered(bool)), this, SLOT(paste()));
        if (!pastes)
            continue;
        action->setObjectName(QStringLiteral("edit-paste"));
        action->setEnabled(!isReadOnly() &&
                           PastedText::offersText(QGuiApplication::clipboard()->mimeData()));
        connect(action, &QAction::triggered, this, [this] { paste(PastedText::fromClipboard()); });
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

void PlainLineEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // The selection's text, as a middle-click pastes it where there is one.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection() &&
        !isReadOnly() && rect().contains(event->position().toPoint())) {
        deselect();
        setCursorPosition(cursorPositionAt(event->position().toPoint()));
        paste(PastedText::fromClipboard(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void PlainLineEdit::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
}

void PlainLineEdit::dragMoveEvent(QDragMoveEvent* event)
{
    if (isReadOnly() || !PastedText::offersText(event->mimeData())) {
        event->ignore();
        return;
    }
    if (event->source() == this) {
        QLineEdit::dragMoveEvent(event);
        return;
    }
    event->acceptProposedAction();
}

void PlainLineEdit::dropEvent(QDropEvent* event)
{
    // Moving its own selection is the line edit's own affair.
    if (event->source() == this) {
        QLineEdit::dropEvent(event);
        return;
    }
    const QString text = isReadOnly() ? QString() : PastedText::from(event->mimeData());
    if (text.isEmpty()) {
        event->ignore();
        return;
    }
    deselect();
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    insert(text);
    event->acceptProposedAction();
    setFocus(Qt::MouseFocusReason);
}
