#include "inspector/memorysection.h"

#include <algorithm>
#include <optional>

// Every operation walks the document once as views over its own text: a
// line is never copied on its own, so a document of many megabytes costs
// time in step with its length and allocates only what it hands back.

namespace {

// Three backticks or three tildes open or close a fence.
bool isFence(QStringView line)
{
    if (line.size() < 3)
        return false;
    const QChar mark = line[0];
    return (mark == u'`' || mark == u'~') && line[1] == mark && line[2] == mark;
}

// The heading's title, or nothing when the line is no level-one or level-two heading.
std::optional<QString> headingTitle(QStringView line)
{
    qsizetype run = 0;
    while (run < line.size() && line[run] == u'#')
        ++run;
    if (run < 1 || run > 2 || run >= line.size() || line[run] != u' ')
        return std::nullopt;
    return line.mid(run).trimmed().toString();
}

// Calls `fn(index, offset, line)` for each line in order and returns how many there are.
template <class Fn>
int forEachLine(QStringView text, Fn fn)
{
    int index = 0;
    qsizetype from = 0;
    while (true) {
        const qsizetype feed = text.indexOf(u'\n', from);
        const qsizetype end = feed < 0 ? text.size() : feed;
        fn(index, from, text.sliced(from, end - from));
        ++index;
        if (feed < 0)
            return index;
        from = feed + 1;
    }
}

// Lines [start, end) of a text, clamped to the lines there are, and where they stand in it.
struct LineSpan {
    int start = 0;
    int end = 0;
    // Whether a line follows line `end - 1`.
    bool linesAfter = false;
    // Where line `start` begins; one past the end of the text when the range
    // starts past the last line (as if one more line feed were there).
    qsizetype from = 0;
    // Where line `end - 1` ends, its line feed excluded; `from - 1` for an empty range.
    qsizetype to = 0;
};

// One walk from the first line to the end of the range or of the text;
// `passed(at)` hears of each line begun before the range, by where it begins.
template <class Passed>
LineSpan lineSpan(QStringView text, SectionLines range, Passed passed)
{
    const int wantedStart = std::max(range.start, 0);
    const int wantedEnd = std::max(range.end, wantedStart);
    LineSpan span;
    int line = 0;
    qsizetype at = 0; // where line `line` begins
    const auto nextLine = [&] {
        const qsizetype feed = text.indexOf(u'\n', at);
        if (feed < 0)
            return false;
        at = feed + 1;
        ++line;
        return true;
    };
    while (line < wantedStart) {
        if (nextLine()) {
            passed(at);
        } else {
            span.start = span.end = line + 1;
            span.from = text.size() + 1;
            span.to = text.size();
            return span;
        }
    }
    span.start = line;
    span.from = at;
    while (line < wantedEnd) {
        if (!nextLine()) {
            span.end = line + 1;
            span.to = text.size();
            return span;
        }
    }
    span.end = line;
    span.to = at - 1;
    span.linesAfter = true;
    return span;
}

} // namespace

QStringList memoryLines(const QString& document)
{
    return document.split(QLatin1Char('\n'));
}

QList<MemorySection> MemorySection::sections(const QString& document)
{
    const QStringView text(document);
    // The section being read, taken out as soon as the next heading shows
    // where it ends, while its text is still at hand.
    struct Open {
        int id = 0;
        int line = 0;
        qsizetype at = 0;     // where its heading line begins
        qsizetype bodyAt = 0; // where the lines after the heading begin
        QString title;
    };
    Open open;
    int nextID = 0;
    bool fenced = false;
    QList<MemorySection> result;
    const auto close = [&](int end, qsizetype bodyEnd) {
        // The heading line stays out of the body, and so does a first line
        // that starts with "#" without being a heading.
        const int first = open.bodyAt == open.at ? open.line : open.line + 1;
        if (first >= end)
            return;
        QString body = text.sliced(open.bodyAt, bodyEnd - open.bodyAt).trimmed().toString();
        result.append(
            {.id = open.id, .title = std::move(open.title), .range = {open.line, end}, .body = std::move(body)});
    };
    const int count = forEachLine(text, [&](int i, qsizetype at, QStringView line) {
        const bool fence = isFence(line);
        std::optional<QString> title;
        if (fence)
            fenced = !fenced;
        else if (!fenced)
            title = headingTitle(line);
        if (i == 0 && !title) {
            // Text before the first heading.
            open = {nextID++, 0, 0, line.startsWith(u'#') ? line.size() + 1 : 0, QStringLiteral("Story so far")};
            return;
        }
        if (!title)
            return;
        if (i > 0)
            close(i, at - 1);
        open = {nextID++, i, at, at + line.size() + 1, std::move(*title)};
    });
    close(count, text.size());
    return result;
}

QString sectionText(const QString& document, SectionLines range)
{
    const LineSpan span = lineSpan(document, range, [](qsizetype) {});
    if (span.start == span.end)
        return {};
    return document.sliced(span.from, span.to - span.from);
}

QString spliceSection(const QString& document, SectionLines range, const QString& replacement)
{
    const QStringView text(document);
    QString result;
    result.reserve(text.size() + replacement.size() + 1);
    // Three runs of lines, each left out when it holds no line at all, joined
    // by line feeds. The lines before the range are copied a stretch at a time
    // as they are walked, while the walk has just read them.
    constexpr qsizetype stretch = 16 * 1024;
    qsizetype copied = 0;
    const LineSpan span = lineSpan(text, range, [&](qsizetype at) {
        // Up to the line feed before `at`, everything lies before the range.
        if (at - 1 - copied >= stretch) {
            result += text.sliced(copied, at - 1 - copied);
            copied = at - 1;
        }
    });
    const bool hasBefore = span.start > 0;
    const bool hasMiddle = !replacement.isEmpty();
    const bool hasAfter = span.linesAfter;
    if (hasBefore)
        result += text.sliced(copied, span.from - 1 - copied);
    if (hasMiddle) {
        if (hasBefore)
            result += u'\n';
        result += replacement;
    }
    if (hasAfter) {
        if (hasBefore || hasMiddle)
            result += u'\n';
        result += text.sliced(span.to + 1);
    }
    return result;
}
