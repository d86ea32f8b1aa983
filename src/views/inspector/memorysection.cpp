#include "inspector/memorysection.h"

#include <algorithm>
#include <optional>

namespace {

bool isFence(QStringView line)
{
    return line.startsWith(u"```") || line.startsWith(u"~~~");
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

} // namespace

QStringList memoryLines(const QString& document)
{
    return document.split(QLatin1Char('\n'));
}

QList<MemorySection> MemorySection::sections(const QString& document)
{
    const QStringList lines = memoryLines(document);
    struct Heading {
        int line;
        QString title;
    };
    QList<Heading> headings;
    bool fenced = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (isFence(line)) {
            fenced = !fenced;
            continue;
        }
        if (fenced)
            continue;
        if (std::optional<QString> title = headingTitle(line))
            headings.append({i, *title});
    }
    if (headings.isEmpty() || headings.first().line != 0)
        headings.prepend({0, QStringLiteral("Story so far")});

    QList<MemorySection> result;
    const int count = int(lines.size());
    for (int i = 0; i < headings.size(); ++i) {
        const int start = headings[i].line;
        const int end = i + 1 < headings.size() ? headings[i + 1].line : count;
        const int first = lines[start].startsWith(QLatin1Char('#')) ? start + 1 : start;
        if (first >= end)
            continue;
        const QString body = lines.mid(first, end - first).join(QLatin1Char('\n')).trimmed();
        result.append({.id = i, .title = headings[i].title, .range = {start, end}, .body = body});
    }
    return result;
}

QString sectionText(const QString& document, SectionLines range)
{
    const QStringList lines = memoryLines(document);
    const int start = std::clamp(range.start, 0, int(lines.size()));
    const int end = std::clamp(range.end, start, int(lines.size()));
    return lines.mid(start, end - start).join(QLatin1Char('\n'));
}

QString spliceSection(const QString& document, SectionLines range, const QString& replacement)
{
    QStringList lines = memoryLines(document);
    const int start = std::clamp(range.start, 0, int(lines.size()));
    const int end = std::clamp(range.end, start, int(lines.size()));
    QStringList result;
    result.reserve(lines.size());
    result.append(lines.mid(0, start));
    if (!replacement.isEmpty())
        result.append(memoryLines(replacement));
    result.append(lines.mid(end));
    return result.join(QLatin1Char('\n'));
}
