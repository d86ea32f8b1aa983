#include "softbreaks.h"

#include "clusters.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <optional>

namespace SoftBreaks {

namespace {

Limits& heldLimits()
{
    static Limits held;
    return held;
}

// The block format property holding the character a soft break replaced.
constexpr int replacedProperty = QTextFormat::UserProperty + 0x50f7;

// How much text around a place is read to judge it, and how far past the
// length of a run's block a line-break opportunity is looked for before any
// boundary between two clusters is taken.
constexpr qsizetype context = 32;

// Asked of every character of a long paragraph: most answered by one
// comparison.
bool breakable(QChar c)
{
    const char16_t u = c.unicode();
    if (u > u' ' && u < u'\u3000')
        return false;
    return u == u' ' || u == u'\t' || u == u'\u3000';
}

// Whether a break may stand in place of the space at `at`: not where a mark
// or a joiner after it makes one cluster of the two.
bool spaceBreak(QStringView line, qsizetype at)
{
    if (!breakable(line[at]))
        return false;
    if (at + 1 >= line.size())
        return true;
    const QChar next = line[at + 1];
    const auto category = next.category();
    return category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining &&
           category != QChar::Mark_Enclosing && next != QChar(0x200c) && next != QChar(0x200d);
}

struct Break {
    qsizetype at = 0;
    bool replaces = false; // stands for the character at `at`
};

// The text of `line` around `from` to `to` (with `context` on each side, as a
// boundary depends only on the characters near it), and where it starts.
struct Around {
    qsizetype start = 0;
    QString part;
};
// Whether a regional indicator (half of a flag) begins at `at`.
bool regional(QStringView line, qsizetype at)
{
    return at >= 0 && at + 1 < line.size() && line[at] == QChar(0xd83c) && line[at + 1] >= QChar(0xdde6) &&
           line[at + 1] <= QChar(0xddff);
}

Around around(QStringView line, qsizetype from, qsizetype to)
{
    qsizetype start = qMax<qsizetype>(0, from - context);
    if (start > 0 && line[start].isLowSurrogate())
        --start;
    // Regional indicators pair into flags counted from where their run
    // begins (or `line` does, always between two clusters): the text read
    // starts at the first of a pair.
    if (regional(line, start)) {
        qsizetype before = 0;
        for (qsizetype k = start - 2; regional(line, k); k -= 2)
            ++before;
        if (before % 2 == 1)
            start -= 2;
    }
    const qsizetype last = qMin(line.size(), to + context);
    return {start, line.sliced(start, last - start).toString()};
}

// The first boundary of `type` at or after `from` and before `stop` that is
// also a boundary between two clusters, if any.
std::optional<qsizetype> firstIn(QStringView line, QTextBoundaryFinder::BoundaryType type, qsizetype from, qsizetype stop)
{
    const Around text = around(line, from, stop);
    if (type == QTextBoundaryFinder::Grapheme) {
        // Unicode's own rules (Clusters): Qt's split an emoji in some scripts.
        const qsizetype p = Clusters::next(text.part, qMax<qsizetype>(0, from - text.start - 1));
        const qsizetype at = text.start + p;
        if (at >= from && at < stop && p < text.part.size())
            return at;
        return std::nullopt;
    }
    QTextBoundaryFinder finder(type, text.part);
    finder.setPosition(int(from - text.start - 1));
    for (qsizetype p = finder.toNextBoundary(); p >= 0; p = finder.toNextBoundary()) {
        const qsizetype at = text.start + p;
        if (at >= stop)
            break;
        if (at >= from && Clusters::isBoundary(text.part, p))
            return at;
    }
    return std::nullopt;
}

// The first boundary between two clusters at or after `from` and before
// `end`. A cluster may be long (a letter under many marks): looked for until
// one ends.
std::optional<qsizetype> firstClusterEnd(QStringView line, qsizetype from, qsizetype end)
{
    for (qsizetype reach = limits().window;; reach *= 4) {
        if (const auto at = firstIn(line, QTextBoundaryFinder::Grapheme, from, qMin(end, from + reach)))
            return at;
        if (from + reach >= end)
            return std::nullopt;
    }
}

// The first place at or after `from` and before `end` in `line` to break a
// run without spaces: a line-break opportunity within `window`, else the
// first boundary between two clusters. Never at the line's start, and never
// inside a cluster (an emoji sequence, a letter and its marks, a surrogate
// pair).
std::optional<qsizetype> nextBetween(QStringView line, qsizetype from, qsizetype end)
{
    from = qMax<qsizetype>(1, from);
    if (from >= end)
        return std::nullopt;
    if (const auto at = firstIn(line, QTextBoundaryFinder::Line, from, qMin(end, from + limits().window)))
        return at;
    return firstClusterEnd(line, from, end);
}

// Whether `text` is only ASCII letters and digits: between two of them is
// never a line-break opportunity and always the end of a cluster, so a token
// of them (a key, a hash) is cut anywhere without asking Unicode's rules,
// which cost more than the rest of breaking it.
bool lettersAndDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
    });
}

// Where a piece of a run starting at `piece` ends. Qt lays out each line of a
// stretch with nowhere to end a line (one long token) by reading on to the
// end of its block, so such a stretch is held in shorter pieces, `tokenRun`
// characters: where the text around that length offers no line-break
// opportunity, the piece ends there, between two clusters. Otherwise it ends
// `shortRun` characters on, as `nextBetween` finds.
std::optional<qsizetype> pieceEnd(QStringView line, qsizetype piece, qsizetype end)
{
    // Judged on the text from the piece's start on, the start of a cluster.
    const QStringView rest = line.sliced(piece);
    end -= piece;
    std::optional<qsizetype> at;
    const qsizetype early = limits().tokenRun;
    if (early < end) {
        const qsizetype stop = qMin(end, early + limits().window);
        if (lettersAndDigits(rest.sliced(early - 1, stop - early + 1)))
            at = early;
        else if (!firstIn(rest, QTextBoundaryFinder::Line, early, stop))
            at = firstClusterEnd(rest, early, end);
    }
    if (!at)
        at = nextBetween(rest, limits().shortRun, end);
    if (at)
        *at += piece;
    return at;
}

// Where the first run without spaces longer than `longestRun` at or after
// `from` begins; -1 when there is none. Prose has a space within a few
// characters of any place: looked for back from the end of the longest run
// allowed, so a megabyte is passed over with a few looks every `longestRun`
// characters.
qsizetype longRunFrom(QStringView line, qsizetype from)
{
    const QChar* const data = line.data();
    while (line.size() - from > limits().longestRun) {
        qsizetype space = from + limits().longestRun;
        while (space >= from && !breakable(data[space]))
            --space;
        if (space < from)
            return from;
        from = space + 1;
    }
    return -1;
}

// Where the runs without spaces of `line` longer than `longestRun` are broken
// between two characters, in order: every `shortRun` characters or a little
// more (`tokenRun` in a stretch with nowhere to end a line), the last piece
// of a run never longer than `longestRun`, so a block held so is never
// broken again.
QList<qsizetype> runBreaks(QStringView line)
{
    QList<qsizetype> breaks;
    const QChar* const data = line.data();
    const qsizetype size = line.size();
    for (qsizetype runStart = longRunFrom(line, 0); runStart >= 0; ) {
        qsizetype end = runStart + limits().longestRun + 1;
        while (end < size && !breakable(data[end]))
            ++end;
        qsizetype piece = runStart;
        while (end - piece > limits().longestRun) {
            const auto at = pieceEnd(line, piece, end);
            if (!at)
                break;
            breaks.append(*at);
            piece = *at;
        }
        runStart = longRunFrom(line, end + 1);
    }
    return breaks;
}

// The places to break `line`: between two characters in a long run without
// spaces (where the document allows it), and at the first space past
// `longest` from the start of each block.
QList<Break> breaksOf(QStringView line, Within within)
{
    if (line.size() <= (within == Within::spaces ? limits().longest : qMin(limits().longest, limits().longestRun)))
        return {};
    const QList<qsizetype> between = within == Within::anywhere ? runBreaks(line) : QList<qsizetype>{};
    QList<Break> breaks;
    qsizetype block = 0;
    for (qsizetype k = 0; k <= between.size(); ++k) {
        const qsizetype end = k < between.size() ? between[k] : line.size();
        while (end - block > limits().longest) {
            qsizetype at = block + limits().longest;
            while (at < end && !spaceBreak(line, at))
                ++at;
            if (at >= end)
                break;
            breaks.append({at, true});
            block = at + 1;
        }
        if (k < between.size()) {
            breaks.append({end, false});
            block = end;
        }
    }
    return breaks;
}

// Inserts one line (no line break in it) at the cursor, breaking the block
// at the first space past `longest`.
void insertLine(QTextCursor& cursor, QStringView line, const QTextCharFormat& format)
{
    qsizetype at = 0;
    while (at < line.size()) {
        const qsizetype room = limits().longest - cursor.positionInBlock();
        qsizetype place = at + qMax<qsizetype>(room, 0);
        while (place < line.size() && !spaceBreak(line, place))
            ++place;
        if (place >= line.size()) {
            cursor.insertText(line.sliced(at).toString(), format);
            return;
        }
        if (place > at)
            cursor.insertText(line.sliced(at, place - at).toString(), format);
        cursor.insertBlock(soft(hard(cursor.blockFormat()), QString(line[place])), format);
        at = place + 1;
    }
}

// Calls `each(line, last)` for every line of `text`: the pieces between its
// paragraph breaks ("\r\n" is one), `last` for the one after the last break.
template <typename Each>
void forEachLine(QStringView text, Each&& each)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isParagraphBreak(text[i]))
            continue;
        each(text.sliced(start, i - start), false);
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    each(text.sliced(start), true);
}

} // namespace

const Limits& limits()
{
    return heldLimits();
}

Limits setLimits(const Limits& limits)
{
    Limits& held = heldLimits();
    const Limits was = held;
    held = limits;
    return was;
}

bool overlong(QStringView line, Within within)
{
    // Asked of every long block an edit touches, a megabyte's blocks after a
    // paste: answered with a few looks and nothing made.
    if (line.size() <= (within == Within::spaces ? limits().longest : qMin(limits().longest, limits().longestRun)))
        return false;
    // A run broken between two characters: Unicode's rules decide where.
    if (within == Within::anywhere && longRunFrom(line, 0) >= 0)
        return !breaksOf(line, within).isEmpty();
    // Otherwise only at a space past `longest`, as breaksOf finds one.
    for (qsizetype at = limits().longest; at < line.size(); ++at)
        if (spaceBreak(line, at))
            return true;
    return false;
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
    // A paragraph of the reader's finds its direction from its own text.
    format.clearProperty(replacedProperty);
    format.clearProperty(QTextFormat::LayoutDirection);
    return format;
}

std::optional<Qt::LayoutDirection> strongDirection(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        switch (QChar::direction(c)) {
        case QChar::DirL:
            return Qt::LeftToRight;
        case QChar::DirR:
        case QChar::DirAL:
            return Qt::RightToLeft;
        default:
            break;
        }
    }
    return std::nullopt;
}

bool any(const QTextDocument* document)
{
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
        if (isSoft(b.blockFormat()))
            return true;
    return false;
}

namespace {

// The whole text in one copy: the document's own store of it, where every
// block ends in a paragraph separator, each separator then read as the break
// it is. Read on every change of a field someone listens to, so a megabyte
// is copied once, not block by block and again into the whole. None when a
// break stands for more than one character (never made here).
std::optional<QString> wholeText(const QTextDocument* document)
{
    QString whole = document->toRawText();
    const int last = document->characterCount() - 1;
    if (whole.size() != last)
        return std::nullopt;
    QChar* data = whole.data();
    // Where the breaks standing for nothing were, in order.
    QList<qsizetype> gone;
    // Each block's start counted on from the one before: asked of the
    // document, a start costs a walk of its tree.
    QTextBlock b = document->firstBlock();
    qsizetype start = b.length();
    for (b = b.next(); b.isValid(); start += b.length(), b = b.next()) {
        const qsizetype separator = start - 1;
        const QTextBlockFormat format = b.blockFormat();
        if (!isSoft(format)) {
            data[separator] = u'\n';
            continue;
        }
        const QString stands = replaced(format);
        if (stands.size() > 1)
            return std::nullopt;
        if (stands.isEmpty())
            gone.append(separator);
        else
            data[separator] = stands.front();
    }
    if (gone.isEmpty())
        return whole;
    qsizetype to = gone.front();
    for (qsizetype i = 0; i < gone.size(); ++i) {
        const qsizetype from = gone[i] + 1;
        const qsizetype until = i + 1 < gone.size() ? gone[i + 1] : whole.size();
        std::copy(data + from, data + until, data + to);
        to += until - from;
    }
    whole.truncate(to);
    return whole;
}

} // namespace

QString text(const QTextDocument* document, int from, int to)
{
    const int last = document->characterCount() - 1;
    const int end = to < 0 ? last : qMin(to, last);
    from = qBound(0, from, end);
    if (from == 0 && end == last && end > 0) {
        if (std::optional<QString> whole = wholeText(document))
            return *std::move(whole);
    }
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

void read(const QTextDocument* document, QString& into)
{
    const qsizetype length = document->characterCount() - 1;
    // Storage far larger than the text is let go, not kept for good.
    if (into.capacity() / 2 > length + 4096)
        into = QString();
    // Shared storage is left to its other holders: resizing takes new.
    into.resize(0);
    // Room to grow, so a reader typing on at the end is not given new
    // storage on every key.
    if (into.capacity() < length)
        into.reserve(length + length / 16 + 64);
    // The document's own store in one copy, each block's text taken from
    // it where the block stands: asked of a block, its text is found in the
    // document's tree and copied out on its own, thousands of times over in
    // a megabyte of paragraphs.
    const QString held = document->toRawText();
    const QStringView all(held);
    // What the break before a block stands for, read once per format: the
    // blocks share a handful.
    int formatIndex = -1;
    QString stands;
    QTextBlock b = document->begin();
    qsizetype start = 0;
    qsizetype blockLength = b.length() - 1;
    into += all.sliced(start, qMin(blockLength, all.size() - start));
    for (start += blockLength + 1, b = b.next(); b.isValid(); start += blockLength + 1, b = b.next()) {
        if (b.blockFormatIndex() != formatIndex) {
            formatIndex = b.blockFormatIndex();
            const QTextBlockFormat format = b.blockFormat();
            stands = isSoft(format) ? replaced(format) : QStringLiteral("\n");
        }
        into += stands;
        blockLength = b.length() - 1;
        into += all.sliced(start, qMin(blockLength, all.size() - start));
    }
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

void insert(QTextCursor& cursor, const QString& text, const QTextCharFormat& format, Within within, Align align)
{
    // A line break of any kind starts a paragraph, as QTextCursor::insertText
    // reads it; a line separator stays within its paragraph. Where a run may
    // be broken anywhere, the text goes in whole and the blocks it made or
    // joined are broken after: a run's breaks depend on all of it, the text
    // around the cursor included.
    const int from = cursor.position();
    forEachLine(text, [&](QStringView line, bool last) {
        if (within == Within::spaces)
            insertLine(cursor, line, format);
        else if (!line.isEmpty()) // the whole text shared, not copied: it may be megabytes
            cursor.insertText(line.size() == text.size() ? text : line.toString(), format);
        if (!last)
            cursor.insertBlock(hard(cursor.blockFormat()), format);
    });
    if (within == Within::anywhere) {
        const int to = cursor.position();
        const QList<int> between = breakLong(cursor, from, to, within);
        cursor.setPosition(to + int(std::count_if(between.cbegin(), between.cend(), [to](int at) { return at < to; })));
    }
    if (align == Align::now)
        alignDirections(cursor, from, cursor.position());
}

Broken broken(const QString& text, Within within)
{
    Broken result;
    result.text.reserve(text.size() + text.size() / limits().longest + 1);
    forEachLine(text, [&](QStringView line, bool last) {
        qsizetype copied = 0;
        for (const Break& place : breaksOf(line, within)) {
            result.text += line.sliced(copied, place.at - copied);
            result.soft.append({int(result.text.size()), place.replaces ? QString(line[place.at]) : QString()});
            result.text += u'\n';
            copied = place.replaces ? place.at + 1 : place.at;
        }
        result.text += line.sliced(copied);
        if (!last)
            result.text += u'\n';
    });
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
    if (!broken.soft.isEmpty())
        alignDirections(cursor, 0, document->characterCount() - 1);
    cursor.endEditBlock();
}

void alignDirections(QTextCursor& cursor, int from, int to, Join join)
{
    QTextDocument* document = cursor.document();
    QTextBlock b = document->findBlock(from);
    while (b.isValid() && b.position() > 0 && isSoft(b.blockFormat()))
        b = b.previous();
    const int end = document->findBlock(to).position();
    QList<std::pair<int, Qt::LayoutDirection>> wrong;
    // Paragraph by paragraph, from the first touched to the last.
    while (b.isValid() && b.position() <= end) {
        QTextBlock p = b.next();
        while (p.isValid() && isSoft(p.blockFormat()))
            p = p.next();
        // A paragraph held in one block has no pieces to align: its text is
        // not read (a pasted megabyte of short lines has thousands).
        if (p == b.next()) {
            b = p;
            continue;
        }
        std::optional<Qt::LayoutDirection> direction;
        for (QTextBlock q = b; q != p && !direction; q = q.next())
            direction = strongDirection(q.text());
        const Qt::LayoutDirection wanted = direction.value_or(Qt::LayoutDirectionAuto);
        for (QTextBlock k = b.next(); k != p; k = k.next()) {
            const QTextBlockFormat format = k.blockFormat();
            const Qt::LayoutDirection has = format.hasProperty(QTextFormat::LayoutDirection)
                                                ? format.layoutDirection()
                                                : Qt::LayoutDirectionAuto;
            if (has != wanted)
                wrong.append({k.position(), wanted});
        }
        b = p;
    }
    if (wrong.isEmpty())
        return;
    const int anchor = cursor.anchor();
    const int position = cursor.position();
    if (join == Join::previousStep)
        cursor.joinPreviousEditBlock();
    for (const auto& [at, direction] : wrong) {
        cursor.setPosition(at);
        QTextBlockFormat format = cursor.blockFormat();
        if (direction == Qt::LayoutDirectionAuto)
            format.clearProperty(QTextFormat::LayoutDirection);
        else
            format.setLayoutDirection(direction);
        cursor.setBlockFormat(format);
    }
    if (join == Join::previousStep)
        cursor.endEditBlock();
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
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
        if (b.length() - 1 > qMin(limits().longest, limits().longestRun)) {
            const QString line = b.text();
            for (const Break& place : breaksOf(line, within))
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
