#include "pastedtext.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextDocument>
#include <QTextDocumentFragment>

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
    const QString text = data->text();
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
    const QString text = source->text();
    if (!text.isEmpty())
        return text;
    const QString html = source->html();
    return html.isEmpty() ? QString() : plainOfHtml(html);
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

PlainTextEditor::PlainTextEditor(QWidget* parent) : GuardedPaste<QPlainTextEdit>(parent) {}

PlainLineEdit::PlainLineEdit(QWidget* parent) : QLineEdit(parent) {}

PlainLineEdit::PlainLineEdit(const QString& text, QWidget* parent) : QLineEdit(text, parent) {}

void PlainLineEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste) && !isReadOnly()) {
        const QString text = PastedText::fromClipboard();
        if (!text.isEmpty() || hasSelectedText())
            insert(text);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
