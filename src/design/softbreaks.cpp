#include "softbreaks.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>

#include <optional>

namespace SoftBreaks {

namespace {

// The block format property holding the character a soft break replaced.
constexpr int replacedProperty = QTextFormat::UserProperty + 0x50f7;

// How far past the limit a space is looked for before a run is broken between
// two characters, and how much text around a place is read to judge it.
constexpr qsizetype reach = 1024;
constexpr qsizetype context = 32;

bool breakable(QChar c)
{
    return c == u' ' || c == u'\t' || c == QChar(0x3000);
}

struct Break {
    qsizetype at = 0;
    bool replaces = false; // stands for the character at `at`
};

// The first place at or after `from` in `line` to break it: a space (within
// `reach` when a run may be broken anywhere); else a line-break opportunity
// within reach; else the first boundary between two clusters. A break
// between characters is never at the line's start or end.
std::optional<Break> nextBreak(QStringView line, qsizetype from, Within within)
{
    from = qMax<qsizetype>(0, from);
    const qsizetype size = line.size();
    const qsizetype spaceLimit = within == Within::spaces ? size : qMin(size, from + reach);
    for (qsizetype i = from; i < spaceLimit; ++i)
        if (breakable(line[i]))
            return Break{i, true};
    if (within == Within::spaces)
        return std::nullopt;
    from = qMax<qsizetype>(1, from);
    if (from >= size)
        return std::nullopt;
    for (const auto type : {QTextBoundaryFinder::Line, QTextBoundaryFinder::Grapheme}) {
        // Judged on the text around the place: a boundary depends only on
        // the characters near it.
        const qsizetype start = qMax<qsizetype>(0, from - context);
        const qsizetype end = qMin(size, from + reach + context);
        const QString window = line.sliced(start, end - start).toString();
        QTextBoundaryFinder finder(type, window);
        finder.setPosition(int(from - start - 1));
        for (qsizetype p = finder.toNextBoundary(); p >= 0; p = finder.toNextBoundary()) {
            const qsizetype at = start + p;
            if (at >= size || (end < size && p > window.size() - context))
                break;
            if (at >= from)
                return Break{at, false};
        }
    }
    return std::nullopt;
}

// The places to break `line`, the first no nearer its start than `first`
// and each next one `longest` past the last.
QList<Break> breaksOf(QStringView line, qsizetype first, Within within)
{
    QList<Break> breaks;
    qsizetype from = first;
    while (from < line.size()) {
        const auto next = nextBreak(line, from, within);
        // Between two characters only where the run is long past the limit:
        // a block that ends a little past it (its space came late) stays whole.
        if (!next || (!next->replaces && line.size() - (from - longest) <= longest + reach))
            break;
        breaks.append(*next);
        const qsizetype resumed = next->replaces ? next->at + 1 : next->at;
        if (line.size() - resumed <= longest)
            break;
        from = resumed + longest;
    }
    return breaks;
}

// Inserts one line (no line break in it) at the cursor, breaking the block
// where it grows past `longest`.
void insertLine(QTextCursor& cursor, QStringView line, const QTextCharFormat& format, Within within)
{
    qsizetype at = 0;
    while (at < line.size()) {
        const qsizetype room = longest - cursor.positionInBlock();
        if (line.size() - at <= room) {
            cursor.insertText(line.sliced(at).toString(), format);
            return;
        }
        // Broken within what is inserted, never at its start: what comes
        // before it is not judged here.
        const auto place = nextBreak(line, at + qMax<qsizetype>(room, within == Within::anywhere ? 1 : 0), within);
        const bool shortRun = place && !place->replaces &&
                              line.size() - at + cursor.positionInBlock() <= longest + reach;
        if (!place || shortRun) {
            cursor.insertText(line.sliced(at).toString(), format);
            return;
        }
        if (place->at > at)
            cursor.insertText(line.sliced(at, place->at - at).toString(), format);
        const QString stands = place->replaces ? QString(line[place->at]) : QStringLiteral("");
        cursor.insertBlock(soft(hard(cursor.blockFormat()), stands), format);
        at = place->replaces ? place->at + 1 : place->at;
    }
}

} // namespace

bool isParagraphBreak(QChar c)
{
    // As QTextCursor::insertText reads them: each starts a block.
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xfdd0) ||
           c == QChar(0xfdd1);
}

bool isSoft(const QTextBlockFormat& format)
{
    return format.hasProperty(replacedProperty);
}

QString replaced(const QTextBlockFormat& format)
{
    return format.stringProperty(replacedProperty);
}

QTextBlockFormat soft(QTextBlockFormat format, const QString& replaced)
{
    format.setProperty(replacedProperty, replaced.isNull() ? QStringLiteral("") : replaced);
    return format;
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
    const int last = document->characterCount() - 1;
    const int end = to < 0 ? last : qMin(to, last);
    from = qBound(0, from, end);
    QString part;
    part.reserve(end - from);
    // Read block by block as held: toPlainText would turn a no-break space
    // into a space and a line separator into a line break.
    for (QTextBlock b = document->findBlock(from); b.isValid() && b.position() <= end; b = b.next()) {
        const int start = b.position();
        const int separator = start - 1;
        if (separator >= from && separator < end) {
            const QTextBlockFormat format = b.blockFormat();
            part += isSoft(format) ? replaced(format) : QStringLiteral("\n");
        }
        const QString held = b.text();
        const int s = qMax(from, start) - start;
        const int e = qMin(end, start + int(held.size())) - start;
        if (e > s)
            part += QStringView(held).sliced(s, e - s);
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

int textPosition(const QTextDocument* document, int position)
{
    int between = 0;
    for (QTextBlock b = document->findBlockByNumber(1); b.isValid() && b.position() <= position; b = b.next()) {
        const QTextBlockFormat format = b.blockFormat();
        if (isSoft(format) && replaced(format).isEmpty())
            ++between;
    }
    return position - between;
}

int documentPosition(const QTextDocument* document, int textPosition)
{
    int between = 0;
    for (QTextBlock b = document->findBlockByNumber(1); b.isValid(); b = b.next()) {
        const QTextBlockFormat format = b.blockFormat();
        if (!isSoft(format) || !replaced(format).isEmpty())
            continue;
        // The break sits at b.position() - 1 in the document.
        if (b.position() - 1 - between >= textPosition)
            break;
        ++between;
    }
    return textPosition + between;
}

void insert(QTextCursor& cursor, const QString& text, const QTextCharFormat& format, Within within)
{
    // A line break of any kind starts a paragraph, as QTextCursor::insertText
    // reads it; a line separator stays within its paragraph.
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        const QChar c = end ? QChar() : text[i];
        if (!end && !isParagraphBreak(c))
            continue;
        insertLine(cursor, QStringView(text).sliced(start, i - start), format, within);
        if (end)
            break;
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        cursor.insertBlock(hard(cursor.blockFormat()), format);
        start = i + 1;
    }
}

Broken broken(const QString& text, Within within)
{
    Broken result;
    result.text.reserve(text.size() + text.size() / longest + 1);
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        const QChar c = end ? QChar() : text[i];
        if (!end && !isParagraphBreak(c))
            continue;
        const QStringView line = QStringView(text).sliced(start, i - start);
        qsizetype copied = 0;
        if (line.size() > longest) {
            for (const Break& place : breaksOf(line, longest, within)) {
                result.text += line.sliced(copied, place.at - copied);
                result.soft.append({int(result.text.size()), place.replaces ? QString(line[place.at]) : QString()});
                result.text += u'\n';
                copied = place.replaces ? place.at + 1 : place.at;
            }
        }
        result.text += line.sliced(copied);
        if (end)
            break;
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        result.text += u'\n';
        start = i + 1;
    }
    return result;
}

void mark(QTextDocument* document, const Broken& broken)
{
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (const auto& [at, stands] : broken.soft) {
        cursor.setPosition(at + 1);
        cursor.setBlockFormat(soft(hard(cursor.blockFormat()), stands));
    }
    cursor.endEditBlock();
}

void insert(QTextCursor& cursor, const QString& text, Within within)
{
    insert(cursor, text, cursor.charFormat(), within);
}

QList<int> breakLong(QTextCursor& cursor, int from, int to, Within within)
{
    QTextDocument* document = cursor.document();
    const QTextBlock last = document->findBlock(to);
    QList<std::pair<int, bool>> breaks; // document positions, and whether each replaces a character
    for (QTextBlock b = document->findBlock(from); b.isValid(); b = b.next()) {
        if (b.length() - 1 > longest) {
            const QString line = b.text();
            for (const Break& place : breaksOf(line, longest, within))
                breaks.append({b.position() + int(place.at), place.replaces});
        }
        if (b == last)
            break;
    }
    // From the last: a break takes the place of one character, or adds one,
    // so the positions before it stay as they were.
    QList<int> between;
    for (auto it = breaks.crbegin(); it != breaks.crend(); ++it) {
        const auto [at, replaces] = *it;
        cursor.setPosition(at);
        QString stands = QStringLiteral("");
        if (replaces) {
            cursor.setPosition(at + 1, QTextCursor::KeepAnchor);
            stands = cursor.selectedText();
        }
        const QTextCharFormat format = cursor.charFormat();
        const QTextBlockFormat block = hard(cursor.blockFormat());
        if (replaces)
            cursor.removeSelectedText();
        cursor.insertBlock(soft(block, stands), format);
        if (!replaces)
            between.prepend(at);
    }
    return between;
}

} // namespace SoftBreaks
