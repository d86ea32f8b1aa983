#include "softbreaks.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace SoftBreaks {

namespace {

// The block format property holding the character a soft break replaced.
constexpr int replacedProperty = QTextFormat::UserProperty + 0x50f7;

bool breakable(QChar c)
{
    return c == u' ' || c == u'\t' || c == QChar(0x3000);
}

// The first space at or after `from` in `line`, or -1.
qsizetype breakableFrom(QStringView line, qsizetype from)
{
    for (qsizetype i = qMax<qsizetype>(0, from); i < line.size(); ++i)
        if (breakable(line[i]))
            return i;
    return -1;
}

QTextBlockFormat soft(QTextBlockFormat format, QChar replaced)
{
    format.setProperty(replacedProperty, QString(replaced));
    return format;
}

// Inserts one line (no line break in it) at the cursor, breaking the block
// where it grows past `longest`.
void insertLine(QTextCursor& cursor, QStringView line, const QTextCharFormat& format)
{
    qsizetype at = 0;
    while (at < line.size()) {
        const qsizetype room = longest - cursor.positionInBlock();
        if (line.size() - at <= room) {
            cursor.insertText(line.sliced(at).toString(), format);
            return;
        }
        const qsizetype space = breakableFrom(line, at + qMax<qsizetype>(0, room));
        if (space < 0) {
            cursor.insertText(line.sliced(at).toString(), format);
            return;
        }
        if (space > at)
            cursor.insertText(line.sliced(at, space - at).toString(), format);
        cursor.insertBlock(soft(hard(cursor.blockFormat()), line[space]), format);
        at = space + 1;
    }
}

} // namespace

bool isSoft(const QTextBlockFormat& format)
{
    return format.hasProperty(replacedProperty);
}

QTextBlockFormat hard(QTextBlockFormat format)
{
    format.clearProperty(replacedProperty);
    return format;
}

bool any(const QTextDocument* document)
{
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
        if (isSoft(b.blockFormat()))
            return true;
    return false;
}

QString text(const QTextDocument* document, int from, int to)
{
    QString all = document->toPlainText();
    const int end = to < 0 ? int(all.size()) : qMin(to, int(all.size()));
    from = qBound(0, from, end);
    QString part = all.sliced(from, end - from);
    all = QString();
    for (QTextBlock b = document->findBlock(from + 1); b.isValid() && b.position() <= end;
         b = b.next()) {
        const QTextBlockFormat format = b.blockFormat();
        const int at = b.position() - 1 - from;
        if (at >= 0 && at < part.size() && isSoft(format)) {
            const QString replaced = format.stringProperty(replacedProperty);
            if (replaced.size() == 1)
                part[at] = replaced[0];
        }
    }
    return part;
}

QString selected(const QTextCursor& cursor)
{
    return text(cursor.document(), cursor.selectionStart(), cursor.selectionEnd());
}

QMimeData* mimeData(const QTextCursor& cursor)
{
    const QTextDocument* document = cursor.document();
    bool spansSoft = false;
    for (QTextBlock b = document->findBlock(cursor.selectionStart() + 1);
         b.isValid() && b.position() <= cursor.selectionEnd(); b = b.next()) {
        if (b.position() > cursor.selectionStart() && isSoft(b.blockFormat())) {
            spansSoft = true;
            break;
        }
    }
    if (!spansSoft)
        return nullptr;
    auto* data = new QMimeData;
    data->setText(selected(cursor));
    return data;
}

void insert(QTextCursor& cursor, const QString& text, const QTextCharFormat& format)
{
    // A line break of any kind starts a paragraph, as QTextCursor::insertText
    // reads it; a line separator stays within its paragraph.
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        const QChar c = end ? QChar() : text[i];
        if (!end && c != u'\n' && c != u'\r' && c != QChar::ParagraphSeparator)
            continue;
        insertLine(cursor, QStringView(text).sliced(start, i - start), format);
        if (end)
            break;
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        cursor.insertBlock(hard(cursor.blockFormat()), format);
        start = i + 1;
    }
}

Broken broken(const QString& text)
{
    Broken result;
    result.text.reserve(text.size());
    qsizetype blockStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator) {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            result.text += u'\n';
            blockStart = result.text.size();
            continue;
        }
        if (result.text.size() - blockStart >= longest && breakable(c)) {
            result.soft.append({int(result.text.size()), c});
            result.text += u'\n';
            blockStart = result.text.size();
            continue;
        }
        result.text += c;
    }
    return result;
}

void mark(QTextDocument* document, const Broken& broken)
{
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (const auto& [at, replaced] : broken.soft) {
        cursor.setPosition(at + 1);
        cursor.setBlockFormat(soft(hard(cursor.blockFormat()), replaced));
    }
    cursor.endEditBlock();
}

void insert(QTextCursor& cursor, const QString& text)
{
    insert(cursor, text, cursor.charFormat());
}

void breakLong(QTextCursor& cursor, int from, int to)
{
    QTextDocument* document = cursor.document();
    const QTextBlock last = document->findBlock(to);
    QList<int> breaks; // document positions of the spaces to break at
    for (QTextBlock b = document->findBlock(from); b.isValid(); b = b.next()) {
        if (b.length() - 1 > longest) {
            const QString line = b.text();
            qsizetype at = 0;
            while (line.size() - at > longest) {
                const qsizetype space = breakableFrom(line, at + longest);
                if (space < 0)
                    break;
                breaks.append(b.position() + int(space));
                at = space + 1;
            }
        }
        if (b == last)
            break;
    }
    // From the last: a break takes the place of one character, so the
    // positions before it stay as they were.
    for (auto it = breaks.crbegin(); it != breaks.crend(); ++it) {
        cursor.setPosition(*it);
        cursor.setPosition(*it + 1, QTextCursor::KeepAnchor);
        const QChar replaced = cursor.selectedText().at(0);
        const QTextCharFormat format = cursor.charFormat();
        const QTextBlockFormat block = hard(cursor.blockFormat());
        cursor.removeSelectedText();
        cursor.insertBlock(soft(block, replaced), format);
    }
}

} // namespace SoftBreaks
