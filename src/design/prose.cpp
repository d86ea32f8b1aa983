#include "prose.h"

#include "fonts.h"
#include "softbreaks.h"

#include <QCache>
#include <QMutex>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <limits>
#include <optional>

namespace Prose {
namespace {

constexpr qsizetype none = std::numeric_limits<qsizetype>::max();

// The text cut into user-perceived characters (extended grapheme clusters);
// every position below counts these. What the span search asks of each
// position is worked out once, from the end backwards, so that text full of
// asterisks (it comes from the host) costs linear time, not cubic.
struct Clusters {
    QString text;
    QList<qsizetype> starts; // start offset of each cluster, plus the end
    QList<bool> asterisk;
    QList<bool> whitespace;
    QList<char32_t> scalar; // the first scalar of each cluster
    QList<qsizetype> nextBlank; // first blank line (two line feeds in a row) at or after i
    QList<qsizetype> nextSingleCloser; // first "*" at or after i not preceded by whitespace
    QList<qsizetype> nextPair; // first "**" at or after i
    QList<qsizetype> pairCloserFrom; // the first "**" not preceded by whitespace met by a
                                     // search that starts at i and steps past each one passed over

    explicit Clusters(const QString& source)
        : text(source)
    {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        starts.append(0);
        while (finder.toNextBoundary() != -1) {
            const qsizetype at = finder.position();
            if (at > starts.last())
                starts.append(at);
        }
        if (starts.last() != text.size())
            starts.append(text.size());

        const qsizetype n = count();
        asterisk.resize(n);
        whitespace.resize(n);
        scalar.resize(n);
        QList<bool> lineFeed(n);
        for (qsizetype i = 0; i < n; ++i) {
            const QStringView piece = at(i);
            asterisk[i] = piece == u"*";
            lineFeed[i] = piece == u"\n";
            const QChar first = piece.front();
            scalar[i] = first.isHighSurrogate() && piece.size() > 1 && piece[1].isLowSurrogate()
                ? QChar::surrogateToUcs4(first, piece[1])
                : first.unicode();
            whitespace[i] = QChar::isSpace(scalar[i]);
        }
        nextBlank.fill(none, n + 1);
        nextSingleCloser.fill(none, n + 1);
        nextPair.fill(none, n + 1);
        pairCloserFrom.fill(none, n + 2);
        for (qsizetype i = n - 1; i >= 0; --i) {
            const bool pair = asterisk[i] && i + 1 < n && asterisk[i + 1];
            nextBlank[i] = lineFeed[i] && i + 1 < n && lineFeed[i + 1] ? i : nextBlank[i + 1];
            nextSingleCloser[i] = asterisk[i] && i > 0 && !whitespace[i - 1] ? i : nextSingleCloser[i + 1];
            nextPair[i] = pair ? i : nextPair[i + 1];
            const qsizetype o = nextPair[i];
            pairCloserFrom[i] = o == none ? none : (o > 0 && !whitespace[o - 1]) ? o : pairCloserFrom[o + 2];
        }
    }
    qsizetype count() const { return starts.size() - 1; }
    QStringView at(qsizetype i) const { return QStringView(text).mid(starts[i], starts[i + 1] - starts[i]); }
    QString slice(qsizetype from, qsizetype to) const
    {
        return text.mid(starts[from], starts[to] - starts[from]);
    }
    bool isAsterisk(qsizetype i) const { return asterisk[i]; }
    char32_t firstScalar(qsizetype i) const { return scalar[i]; }
    bool isWhitespace(qsizetype i) const { return whitespace[i]; }
    // Whether the characters from `from` up to `to` hold a blank line.
    bool hasBlankLine(qsizetype from, qsizetype to) const
    {
        return nextBlank[from] != none && nextBlank[from] + 1 < to;
    }
};

struct Mark {
    qsizetype start;
    qsizetype end;
    qsizetype contentStart;
    qsizetype contentEnd;
    bool isBold;
};

struct Opener {
    qsizetype start;
    qsizetype contentStart;
    bool isBold;
};

std::optional<qsizetype> firstAsterisk(const Clusters& c, qsizetype from, qsizetype end)
{
    for (qsizetype i = from; i < end; ++i)
        if (c.isAsterisk(i))
            return i;
    return std::nullopt;
}

// The closer of an opener whose content starts at `contentStart`: the first
// delimiter after it whose content is not empty and does not end in
// whitespace. Delimiters passed over are skipped whole, so a "**" search steps
// two characters past each. A blank line before the closer rules it out, and
// with it every later one.
qsizetype closerOf(const Clusters& c, qsizetype contentStart, bool bold, qsizetype end)
{
    qsizetype closer;
    if (!bold)
        closer = c.nextSingleCloser[contentStart]; // never the content start: that would have made the opener bold
    else if (c.nextPair[contentStart] == contentStart)
        closer = c.pairCloserFrom[contentStart + 2]; // empty content: passed over
    else
        closer = c.pairCloserFrom[contentStart];
    const qsizetype width = bold ? 2 : 1;
    if (closer == none || closer + width > end || c.hasBlankLine(contentStart, closer))
        return none;
    return closer;
}

std::optional<Mark> nextMark(const Clusters& c, qsizetype begin, qsizetype end)
{
    qsizetype search = begin;
    while (search < end) {
        const auto opener = firstAsterisk(c, search, end);
        if (!opener)
            return std::nullopt;
        const qsizetype after = *opener + 1;
        const bool bold = after < end && c.isAsterisk(after);
        const qsizetype width = bold ? 2 : 1;
        const qsizetype contentStart = *opener + width;
        if (contentStart >= end)
            return std::nullopt;
        if (!c.isWhitespace(contentStart)) {
            if (const qsizetype closer = closerOf(c, contentStart, bold, end); closer != none)
                return Mark{*opener, closer + width, contentStart, closer, bold};
        }
        search = after;
    }
    return std::nullopt;
}

bool mayOpenLive(char32_t scalar)
{
    switch (scalar) {
    case 0x201C: case 0x2018: case 0x0022: case 0x0027: case 0x2014: case 0x2013:
        return true;
    default:
        return QChar::isLetter(scalar) || QChar::isNumber(scalar);
    }
}

std::optional<Opener> unclosedMark(const Clusters& c, qsizetype begin, qsizetype end)
{
    qsizetype search = begin;
    while (search < end) {
        const auto opener = firstAsterisk(c, search, end);
        if (!opener)
            return std::nullopt;
        const bool bold = *opener + 1 < end && c.isAsterisk(*opener + 1);
        const qsizetype contentStart = *opener + (bold ? 2 : 1);
        if (contentStart >= end)
            return std::nullopt;
        if (!mayOpenLive(c.firstScalar(contentStart)) || c.hasBlankLine(contentStart, end)) {
            search = *opener + 1;
            continue;
        }
        return Opener{*opener, contentStart, bold};
    }
    return std::nullopt;
}

void append(Runs& runs, QString text, Intent intent)
{
    if (text.isEmpty())
        return;
    if (!runs.isEmpty() && runs.last().intent == intent)
        runs.last().text += text;
    else
        runs.append(Run{std::move(text), intent});
}

Runs parseClusters(const Clusters& c, qsizetype begin, qsizetype end, bool live)
{
    Runs runs;
    qsizetype rest = begin;
    while (const auto mark = nextMark(c, rest, end)) {
        append(runs, c.slice(rest, mark->start), Intent::plain);
        append(runs, c.slice(mark->contentStart, mark->contentEnd),
               mark->isBold ? Intent::stronglyEmphasized : Intent::emphasized);
        rest = mark->end;
    }
    if (live) {
        if (const auto opener = unclosedMark(c, rest, end)) {
            append(runs, c.slice(rest, opener->start), Intent::plain);
            append(runs, c.slice(opener->contentStart, end),
                   opener->isBold ? Intent::stronglyEmphasized : Intent::emphasized);
            return runs;
        }
    }
    append(runs, c.slice(rest, end), Intent::plain);
    return runs;
}

struct Cache {
    QMutex mutex;
    QCache<QString, Runs> entries{cacheCharacterBudget};
};

Cache& cache()
{
    static Cache instance;
    return instance;
}

// Text without an asterisk has nothing to style.
std::optional<Runs> unmarked(const QString& text)
{
    if (text.contains(u'*'))
        return std::nullopt;
    return text.isEmpty() ? Runs{} : Runs{Run{text, Intent::plain}};
}

} // namespace

Runs parse(const QString& text, bool live)
{
    if (auto plain = unmarked(text))
        return *plain;
    const Clusters clusters(text);
    return parseClusters(clusters, 0, clusters.count(), live);
}

Runs attributed(const QString& text)
{
    Cache& c = cache();
    {
        QMutexLocker lock(&c.mutex);
        if (const Runs* hit = c.entries.object(text))
            return *hit;
    }
    Runs result = parse(text, false);
    QMutexLocker lock(&c.mutex);
    // A text larger than the whole budget is simply not kept.
    c.entries.insert(text, new Runs(result), qMax<qsizetype>(1, text.size()));
    return result;
}

Runs streaming(const QString& text)
{
    if (auto plain = unmarked(text))
        return *plain;
    const Clusters clusters(text);
    qsizetype end = clusters.count();
    while (end > 0 && clusters.isAsterisk(end - 1))
        --end;
    return parseClusters(clusters, 0, end, true);
}

int cachedCount()
{
    Cache& c = cache();
    QMutexLocker lock(&c.mutex);
    return int(c.entries.count());
}

bool isCached(const QString& text)
{
    Cache& c = cache();
    QMutexLocker lock(&c.mutex);
    return c.entries.contains(text);
}

qsizetype unsettledFrom(QStringView text, qsizetype from)
{
    // A line feed after a carriage return is one character with it, not a line feed of its own.
    for (qsizetype i = text.size() - 1; i >= std::max<qsizetype>(from, 1); --i) {
        if (text[i] == u'\n' && text[i - 1] == u'\n' && (i < 2 || text[i - 2] != u'\r'))
            return i + 1;
    }
    return from;
}

void insert(QTextCursor& cursor, const Runs& runs)
{
    const int from = cursor.position();
    for (const Run& run : runs) {
        QTextCharFormat format;
        if (run.intent == Intent::emphasized)
            format.setFontItalic(true);
        else if (run.intent == Intent::stronglyEmphasized)
            format.setFontWeight(QFont::Bold);
        // Long paragraphs go in as blocks Qt lays out quickly. Their pieces
        // take their paragraph's direction once all runs are in: aligned
        // after each run, a long paragraph was read again from its start
        // for every emphasised word in it.
        SoftBreaks::insert(cursor, run.text, format, SoftBreaks::Within::spaces, SoftBreaks::Align::byCaller);
    }
    SoftBreaks::alignDirections(cursor, from, cursor.position());
}

void fill(QTextDocument* document, const Runs& runs, const std::function<void(QTextCursor&)>& then)
{
    // Clearing a document also drops its paragraph format, the line spacing
    // of the prose type among it: the text goes back in with that format.
    const QTextBlockFormat paragraph = document->begin().blockFormat();
    document->clear();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.setBlockFormat(paragraph);
    insert(cursor, runs);
    if (then)
        then(cursor);
    cursor.endEditBlock();
}

QFont proseFont(qreal size, qreal scale)
{
    return Fonts::prose(size * scale);
}

void applyProseType(QTextDocument* document, qreal size, qreal scale)
{
    document->setDefaultFont(proseFont(size, scale));
    QTextCursor cursor(document);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat block;
    block.setLineHeight(9.0 * scale, QTextBlockFormat::LineDistanceHeight);
    cursor.mergeBlockFormat(block);
}

} // namespace Prose
