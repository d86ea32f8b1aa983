#pragma once

// The story memory as the host keeps it is one plain text. The memory view
// cuts it into titled sections at its level-one and level-two headings (code
// fences hide headings), and the editor writes one edited section back into
// exactly the lines it came from. Lines are the stretches between line feeds;
// no other character splits them, and joining them with "\n" gives the
// document back byte for byte.

#include <QList>
#include <QString>
#include <QStringList>

// A half-open range of line indices of the memory document.
struct SectionLines {
    int start = 0;
    int end = 0;
    friend bool operator==(const SectionLines&, const SectionLines&) = default;
};

struct MemorySection {
    // The position among the headings found (the leading "Story so far" counts,
    // and so do sections left out): unique and ascending, not always consecutive.
    int id = 0;
    QString title;
    // From the heading line (included) to the next heading or the end.
    SectionLines range;
    // The lines after the heading, joined and trimmed.
    QString body;

    friend bool operator==(const MemorySection&, const MemorySection&) = default;

    static QList<MemorySection> sections(const QString& document);
};

// The document's lines: split at every "\n" only.
QStringList memoryLines(const QString& document);
// The lines of `range` joined with "\n", heading included, nothing trimmed.
QString sectionText(const QString& document, SectionLines range);
// `document` with the lines of `range` replaced by the lines of
// `replacement` (no lines at all for ""), joined with "\n".
QString spliceSection(const QString& document, SectionLines range, const QString& replacement);
