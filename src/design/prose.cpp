#include "prose.h"

#include "fonts.h"

#include <QCache>
#include <QMutex>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>

#include <optional>

namespace Prose {
namespace {

// The text cut into user-perceived characters (extended grapheme clusters);
// every position below counts these.
struct Clusters {
    QString text;
    QList<qsizetype> starts; // start offset of each cluster, plus the end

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
    }
    qsizetype count() const { return starts.size() - 1; }
    QStringView at(qsizetype i) const { return QStringView(text).mid(starts[i], starts[i + 1] - starts[i]); }
    QString slice(qsizetype from, qsizetype to) const
    {
        return text.mid(starts[from], starts[to] - starts[from]);
    }
    bool isAsterisk(qsizetype i) const { return at(i) == u"*"; }
    bool isLineFeed(qsizetype i) const { return at(i) == u"\n"; }
    char32_t firstScalar(qsizetype i) const
    {
        const auto ucs = at(i).toUcs4();
        return ucs.isEmpty() ? 0 : ucs.first();
    }
    bool isWhitespace(qsizetype i) const { return QChar::isSpace(firstScalar(i)); }
    bool hasBlankLine(qsizetype from, qsizetype to) const
    {
        for (qsizetype i = from; i + 1 < to; ++i)
            if (isLineFeed(i) && isLineFeed(i + 1))
                return true;
        return false;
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
        if (c.isWhitespace(contentStart)) {
            search = after;
            continue;
        }
        qsizetype cursor = contentStart;
        bool rejected = false;
        while (true) {
            // The first occurrence of the delimiter at or after the cursor.
            std::optional<qsizetype> closer;
            for (qsizetype i = cursor; i + width <= end; ++i) {
                if (c.isAsterisk(i) && (width == 1 || c.isAsterisk(i + 1))) {
                    closer = i;
                    break;
                }
            }
            if (!closer || c.hasBlankLine(contentStart, *closer)) {
                rejected = true;
                break;
            }
            if (*closer > contentStart && !c.isWhitespace(*closer - 1))
                return Mark{*opener, *closer + width, contentStart, *closer, bold};
            cursor = *closer + width;
            if (cursor >= end) {
                rejected = true;
                break;
            }
        }
        if (rejected)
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

} // namespace

Runs parse(const QString& text, bool live)
{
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

void fill(QTextDocument* document, const Runs& runs)
{
    document->clear();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (const Run& run : runs) {
        QTextCharFormat format;
        if (run.intent == Intent::emphasized)
            format.setFontItalic(true);
        else if (run.intent == Intent::stronglyEmphasized)
            format.setFontWeight(QFont::Bold);
        cursor.insertText(run.text, format);
    }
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
