/*
 * Turns prose into speech requests by splitting it into sentences, splitting oversized sentences
 * at spaces, and packing the results greedily up to a byte limit. Separately, it picks a voice
 * from the characters a passage changes, and searches a story from its last turn backwards for a
 * quotation on a line that names a character. Name matching works on folded text but checks word
 * edges in the original. The functions share no state and pass sizes or source ranges along with
 * the text.
 */
#include "media/narration.h"

#include <QTextBoundaryFinder>

#include <vector>

// Cutting prose into speech pieces, choosing its voice and finding a sample
// line. Sizes are counted once per sentence and carried along, so a long
// passage is never re-encoded while its pieces grow.

namespace {

struct Sized {
    QString text;
    qsizetype bytes = 0;
};

std::vector<Sized> sizedSentences(const QString& text)
{
    std::vector<Sized> out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Sentence, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        // A boundary that does not advance would yield an empty sentence.
        if (end <= start)
            continue;
        const QString sentence = text.mid(start, end - start);
        out.push_back({sentence, Narration::utf8Size(sentence)});
        start = end;
    }
    // Text after the last reported boundary is kept, so joining the sentences gives back the
    // input.
    if (start < text.size()) {
        const QString rest = text.mid(start);
        out.push_back({rest, Narration::utf8Size(rest)});
    }
    // Empty text gives one empty sentence, so the result has at least one entry.
    if (out.empty())
        out.push_back({text, Narration::utf8Size(text)});
    return out;
}

// Grows a chunk word by word and closes it when a space and the next word would pass the limit.
// With limit 6, "ab cd ef" reaches "ab cd" at 5 bytes; adding "ef" would make 8, so "ab cd " is
// closed with its space and "ef" starts the next chunk. A single word above the limit stays whole.
std::vector<Sized> sizedFit(const Sized& sentence, qsizetype limit)
{
    if (sentence.bytes <= limit)
        return {sentence};
    std::vector<Sized> chunks;
    QString chunk;
    qsizetype chunkBytes = 0;
    const QStringView whole(sentence.text);
    qsizetype from = 0;
    while (true) {
        const qsizetype space = whole.indexOf(u' ', from);
        const QStringView word = whole.mid(from, space < 0 ? whole.size() - from : space - from);
        const qsizetype wordBytes = Narration::utf8Size(word);
        if (chunk.isEmpty()) {
            chunk = word.toString();
            chunkBytes = wordBytes;
        } else if (chunkBytes + 1 + wordBytes > limit) {
            chunk.append(u' ');
            chunks.push_back({std::move(chunk), chunkBytes + 1});
            chunk = word.toString();
            chunkBytes = wordBytes;
        } else {
            chunk.append(u' ');
            chunk.append(word);
            chunkBytes += 1 + wordBytes;
        }
        if (space < 0)
            break;
        from = space + 1;
    }
    // Empty when the sentence ended in a space that already went to the chunk before.
    if (!chunk.isEmpty())
        chunks.push_back({std::move(chunk), chunkBytes});
    return chunks;
}

// The number of grapheme clusters of `text`.
qsizetype graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1 && finder.position() > 0)
        ++count;
    return count;
}

// The first `limit` grapheme clusters of `text`.
QString firstGraphemes(const QString& text, qsizetype limit)
{
    if (limit <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) {
        if (finder.position() == 0)
            continue;
        if (++count == limit)
            return text.left(finder.position());
    }
    return text;
}

// The code point at `i` (a lone surrogate stands for itself).
char32_t codePointAt(QStringView text, qsizetype i)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[i + 1]);
    return c.unicode();
}

// The code point that ends just before `i`.
char32_t codePointBefore(QStringView text, qsizetype i)
{
    // Needs i to be at least 1.
    const QChar c = text[i - 1];
    if (c.isLowSurrogate() && i >= 2 && text[i - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[i - 2], c);
    return c.unicode();
}

qsizetype codePointLength(char32_t cp)
{
    return QChar::requiresSurrogates(cp) ? 2 : 1;
}

// A folded copy for matching without regard to case or accents, with the
// original range of every folded unit.
struct Folded {
    QString text;
    std::vector<qsizetype> from;  // original start of each unit
    std::vector<qsizetype> to;    // original end of each unit
};

// Decomposes each code point, drops its nonspacing marks and folds the case of what remains. An
// "É" stored as one unit at index 3 becomes "e" with the range 3 to 4. Folding can change the
// length, so a match in the folded text must go through these ranges to find its place in the
// original.
Folded fold(QStringView text)
{
    Folded out;
    qsizetype i = 0;
    while (i < text.size()) {
        const char32_t cp = codePointAt(text, i);
        const qsizetype length = codePointLength(cp);
        const QString decomposed =
            QString::fromUcs4(&cp, 1).normalized(QString::NormalizationForm_D);
        QString kept;
        for (qsizetype k = 0; k < decomposed.size();) {
            const char32_t part = codePointAt(decomposed, k);
            k += codePointLength(part);
            // A combining mark standing alone in the source folds to nothing, so it gets no entry
            // in the ranges either.
            if (QChar::category(part) == QChar::Mark_NonSpacing)
                continue;
            kept.append(QString::fromUcs4(&part, 1));
        }
        const QString folded = kept.toCaseFolded();
        for (qsizetype k = 0; k < folded.size(); ++k) {
            out.from.push_back(i);
            out.to.push_back(i + length);
        }
        out.text.append(folded);
        i += length;
    }
    return out;
}

bool isNewline(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x000A && u <= 0x000D) || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

bool isQuotationMark(QChar c)
{
    // Opening and closing marks count alike; the caller pairs them by order.
    return c == u'\u201C' || c == u'\u201D' || c == u'"';
}

QString trimmedOfSpacesAndTabs(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start);
}

} // namespace

qsizetype Narration::utf8Size(QStringView text)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            bytes += 1;
        } else if (u < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            // A surrogate pair is one code point of four bytes, so its second half is skipped. For
            // comparison, "aé€" with a precomposed é counts 1 + 2 + 3 = 6.
            bytes += 4;
            ++i;
        } else {
            // QString::toUtf8 writes a lone surrogate as one "?".
            bytes += QChar::isSurrogate(u) ? 1 : 3;
        }
    }
    return bytes;
}

QStringList Narration::sentences(const QString& text)
{
    QStringList out;
    for (Sized& sentence : sizedSentences(text))
        out.append(std::move(sentence.text));
    return out;
}

QStringList Narration::fit(const QString& sentence, int limit)
{
    QStringList out;
    for (Sized& chunk : sizedFit({sentence, utf8Size(sentence)}, limit))
        out.append(std::move(chunk.text));
    return out;
}

QStringList Narration::pieces(const QString& text, int byteLimit)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    // Text that fits goes out whole, without any sentence splitting.
    if (utf8Size(trimmed) <= byteLimit)
        return {trimmed};

    QStringList out;
    QString piece;
    qsizetype pieceBytes = 0;
    for (const Sized& sentence : sizedSentences(trimmed)) {
        for (Sized& chunk : sizedFit(sentence, byteLimit)) {
            // With limit 10, "Aaaa. Bbbb." splits into 6 and 5 bytes; 11 is too many, so "Aaaa."
            // is emitted and "Bbbb." starts anew. The test for an empty piece lets an oversized
            // word begin a piece without first emitting an empty one.
            if (!piece.isEmpty() && pieceBytes + chunk.bytes > byteLimit) {
                // A piece of line breaks alone would ask the host to speak nothing.
                if (const QString full = piece.trimmed(); !full.isEmpty())
                    out.append(full);
                piece.clear();
                pieceBytes = 0;
            }
            piece.append(chunk.text);
            pieceBytes += chunk.bytes;
        }
    }
    const QString last = piece.trimmed();
    if (!last.isEmpty())
        out.append(last);
    return out;
}

QString Narration::voiceID(const Domain::QuillmereVariant& variant, const Domain::StorySettings& settings)
{
    // Counts changed characters that have a voice, not distinct voices: two characters sharing one
    // voice still give the narrator's. Characters without a voice do not count.
    int collected = 0;
    QString voice;
    for (const Domain::CharacterPatch& character : variant.patch.charactersUpsert) {
        const QString cast = settings.characterVoices.value(character.id);
        if (cast.isEmpty())
            continue;
        ++collected;
        voice = cast;
    }
    return collected == 1 ? voice : settings.narratorVoiceID;
}

bool Narration::mentions(const QString& name, QStringView text)
{
    const QString needle = fold(name).text;
    // A name that folds to nothing, such as an empty one, would otherwise match everywhere.
    if (needle.isEmpty())
        return false;
    const Folded haystack = fold(text);
    qsizetype from = 0;
    while (true) {
        const qsizetype at = haystack.text.indexOf(needle, from);
        if (at < 0)
            return false;
        // The neighbours are checked in the original text. For "Ann" in "Joanna and Ann", the hit
        // at 2 has a letter before it and is refused; the search resumes at 5 and accepts the hit
        // at 11, which ends the text.
        const qsizetype start = haystack.from[size_t(at)];
        const qsizetype end = haystack.to[size_t(at + needle.size() - 1)];
        const bool letterBefore = start > 0 && QChar::isLetterOrNumber(codePointBefore(text, start));
        const bool letterAfter = end < text.size() && QChar::isLetterOrNumber(codePointAt(text, end));
        if (!letterBefore && !letterAfter)
            return true;
        from = at + needle.size();
    }
}

std::optional<QString> Narration::quotedLine(QStringView text, int limit)
{
    std::optional<qsizetype> open;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isQuotationMark(text[i]))
            continue;
        if (!open) {
            open = i + 1;
            continue;
        }
        const QString content = text.mid(*open, i - *open).toString().trimmed();
        // Cleared whether or not the quotation is long enough, so the next mark opens a new one.
        // In "No." followed by "Come with me now.", the first has 3 characters and is passed over,
        // the second has 17 and is returned, cut to the limit. A quotation left open yields
        // nothing.
        open.reset();
        if (graphemeCount(content) >= 12)
            return firstGraphemes(content, limit);
    }
    return std::nullopt;
}

QString Narration::spokenLine(const QString& name, const Domain::Story& story, int limit)
{
    const QString trimmedName = trimmedOfSpacesAndTabs(name);
    // Names shorter than two characters find no line.
    if (graphemeCount(trimmedName) < 2)
        return {};
    for (qsizetype t = story.turns.size() - 1; t >= 0; --t) {
        const std::optional<Domain::QuillmereVariant> selected = story.turns[t].selectedVariant();
        if (!selected || selected->quillmere.isEmpty())
            continue;
        // This view points into the selected variant, which must stay alive while the lines are
        // scanned.
        const QStringView prose(selected->quillmere);
        qsizetype start = 0;
        // Runs one step past the last character so that a final line without a line break is
        // examined too. A CR LF pair produces an empty line between its two units, which is
        // skipped.
        for (qsizetype i = 0; i <= prose.size(); ++i) {
            if (i < prose.size() && !isNewline(prose[i]))
                continue;
            const QStringView line = prose.mid(start, i - start);
            start = i + 1;
            if (line.isEmpty() || !mentions(trimmedName, line))
                continue;
            if (auto quoted = quotedLine(line, limit))
                return *quoted;
        }
    }
    return {};
}
