/*
 * Styles both texts, splits each into word ranges, gives equal words the same integer id, and
 * matches the two id lists by longest common subsequence. The words left unmatched become the
 * washes and the change count, all within the constructor. Word and wash offsets index the joined
 * run text, not the marked-up input, so splitting, comparing and painting must all work from that
 * same text. Filling a document only replays the stored runs and washes.
 */
#include "variantdiff.h"

#include <QHash>
#include <QTextBoundaryFinder>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The Unicode White_Space property.
bool isWhiteSpace(char32_t c)
{
    // No-break spaces (0xA0, 0x202F) split words like ordinary ones, while the zero width space
    // 0x200B lies just past the 0x2000 range and does not.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

QString joined(const Prose::Runs& runs)
{
    QString text;
    for (const Prose::Run& run : runs)
        text += run.text;
    return text;
}

// Which words of each list belong to the common sequence.
struct Shared {
    std::vector<bool> leading;
    std::vector<bool> trailing;
};

Shared shared(const std::vector<int>& old, const std::vector<int>& fresh)
{
    const size_t n = old.size();
    const size_t m = fresh.size();
    Shared flags{std::vector<bool>(n, false), std::vector<bool>(m, false)};
    // With a side empty or over the cap every flag stays false, so all words on both sides count
    // as changed and each non-empty side gets one wash from its first word to its last.
    if (m == 0 || n == 0 || n > size_t(VariantDiff::wordCap) || m > size_t(VariantDiff::wordCap))
        return flags;
    // L[i][j]: the length of the common sequence of old[i..] and fresh[j..].
    const size_t width = m + 1;
    // The extra row and column stay zero and are the base the backward fill reads from. No length
    // can exceed the cap of 1200, so 16 bits are enough; at the cap the table takes 1201 × 1201
    // entries, about 2.9 MB.
    std::vector<uint16_t> table((n + 1) * width, 0);
    auto at = [&](size_t i, size_t j) -> uint16_t& { return table[i * width + j]; };
    for (size_t i = n; i-- > 0;) {
        for (size_t j = m; j-- > 0;) {
            if (old[i] == fresh[j])
                at(i, j) = uint16_t(at(i + 1, j + 1) + 1);
            else
                at(i, j) = std::max(at(i + 1, j), at(i, j + 1));
        }
    }
    size_t i = 0;
    size_t j = 0;
    // Old "a b" against new "b a": at (0,0) the words differ and both neighbours hold 1, so the
    // tie drops the old "a"; then "b" matches "b". The walk ends there, and the new "a" keeps its
    // false flag, as do any words left over when one list runs out.
    while (i < n && j < m) {
        if (old[i] == fresh[j]) {
            flags.leading[i] = true;
            flags.trailing[j] = true;
            ++i;
            ++j;
        } else if (at(i + 1, j) >= at(i, j + 1)) {
            ++i; // on a tie the old word is given up first
        } else {
            ++j;
        }
    }
    return flags;
}

// Unmatched runs, bridging one or two matched words when an unmatched one follows.
QList<VariantDiff::Span> runsOf(const QList<VariantDiff::Span>& words, const std::vector<bool>& flags)
{
    QList<VariantDiff::Span> spans;
    const qsizetype c = words.size();
    qsizetype i = 0;
    while (i < c) {
        if (flags[size_t(i)]) {
            ++i;
            continue;
        }
        // With U unmatched and M matched, U M M U gives one span over all four words, while U M M
        // M U gives two spans of one word each. The bridged words are washed but still count as
        // unchanged, since the count is taken from the flags.
        VariantDiff::Span span{words[i].start, words[i].end};
        ++i;
        while (i < c) {
            if (!flags[size_t(i)]) {
                span.end = words[i].end;
                ++i;
            } else if (i + 1 < c && !flags[size_t(i + 1)]) {
                // Lands on the next unmatched word without moving the span's end; the next pass
                // extends it. The end therefore never rests on a matched word.
                i += 1;
            } else if (i + 2 < c && !flags[size_t(i + 2)]) {
                i += 2;
            } else {
                break;
            }
        }
        spans.append(span);
    }
    return spans;
}

} // namespace

QString VariantDiff::Side::text() const
{
    return joined(runs);
}

QStringList VariantDiff::Side::washedTexts() const
{
    const QString whole = text();
    QStringList parts;
    for (const Span& span : washes)
        parts.append(whole.mid(span.start, span.end - span.start));
    return parts;
}

QList<VariantDiff::Span> VariantDiff::words(const QString& text)
{
    QList<Span> found;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    qsizetype wordStart = -1; // -1: between words
    while (start < text.size()) {
        qsizetype next = finder.toNextBoundary();
        // The finder returns -1 when it has no further boundary. Taking the rest of the text then
        // makes every pass advance, so the loop ends.
        if (next < 0 || next <= start)
            next = text.size();
        const char32_t first = QStringView(text).mid(start, next - start).toUcs4().value(0);
        if (isWhiteSpace(first)) {
            if (wordStart >= 0)
                found.append({wordStart, start});
            wordStart = -1;
        } else if (wordStart < 0) {
            wordStart = start;
        }
        start = next;
    }
    // A word that runs to the end of the text has no white space after it to close it. "ab  c"
    // gives {0,2} inside the loop and {4,5} here.
    if (wordStart >= 0)
        found.append({wordStart, text.size()});
    return found;
}

VariantDiff::VariantDiff(const QString& dropping, const QString& adding)
{
    m_dropped.runs = Prose::attributed(dropping);
    m_added.runs = Prose::attributed(adding);
    const QString oldText = m_dropped.text();
    const QString newText = m_added.text();
    const QList<Span> oldWords = words(oldText);
    const QList<Span> newWords = words(newText);

    // Each word normalised once and interned, so the table compares integers.
    QHash<QString, int> ids;
    // Both calls share the one hash; ids from separate hashes could not be compared. Only the
    // lookup key is normalised, so the spans keep their offsets into the text as written.
    auto intern = [&](const QString& text, const QList<Span>& spans) {
        std::vector<int> out;
        out.reserve(size_t(spans.size()));
        for (const Span& span : spans) {
            const QString word = text.mid(span.start, span.end - span.start).normalized(QString::NormalizationForm_C);
            const auto found = ids.constFind(word);
            if (found != ids.constEnd()) {
                out.push_back(*found);
            } else {
                const int id = int(ids.size());
                ids.insert(word, id);
                out.push_back(id);
            }
        }
        return out;
    };
    const std::vector<int> oldIDs = intern(oldText, oldWords);
    const std::vector<int> newIDs = intern(newText, newWords);
    const Shared flags = shared(oldIDs, newIDs);
    // A replaced word counts once on each side: "red fox" against "blue fox" gives 2.
    m_changedWords = int(std::count(flags.leading.begin(), flags.leading.end(), false) +
                         std::count(flags.trailing.begin(), flags.trailing.end(), false));
    m_dropped.washes = runsOf(oldWords, flags.leading);
    m_added.washes = runsOf(newWords, flags.trailing);
}

void VariantDiff::fill(QTextDocument* document, const Side& side, const QColor& wash)
{
    // Washed within the edit that writes the text: each wash on its own
    // would be an edit of its own, laying its paragraph out again.
    Prose::fill(document, side.runs, [&](QTextCursor& cursor) {
        QTextCharFormat format;
        format.setBackground(wash);
        for (const Span& span : side.washes) {
            // The first call drops the previous selection and sets the anchor, the second
            // stretches the selection to the exclusive end. Merging changes the background alone,
            // so the emphasis already written stays.
            cursor.setPosition(int(span.start));
            cursor.setPosition(int(span.end), QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(format);
        }
    });
}
