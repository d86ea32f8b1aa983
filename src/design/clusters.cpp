#include "clusters.h"

#include <QString>

#include <unicode/ubrk.h>
#include <unicode/utypes.h>

#include <memory>

namespace {

struct IteratorClose {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};

// One iterator a thread, given each text in turn: opening one reads its
// rules anew, many times what judging a boundary costs.
UBreakIterator* iteratorFor(QStringView text)
{
    thread_local std::unique_ptr<UBreakIterator, IteratorClose> iterator;
    UErrorCode status = U_ZERO_ERROR;
    if (!iterator) {
        iterator.reset(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
        if (U_FAILURE(status)) {
            iterator.reset();
            return nullptr;
        }
    }
    status = U_ZERO_ERROR;
    ubrk_setText(iterator.get(), reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()), &status);
    return U_SUCCESS(status) ? iterator.get() : nullptr;
}

// Without ICU's rules (never expected): at least never inside a surrogate pair.
bool pairBoundary(QStringView text, qsizetype position)
{
    return position <= 0 || position >= text.size() ||
           !(text[position - 1].isHighSurrogate() && text[position].isLowSurrogate());
}

} // namespace

namespace Clusters {

bool isBoundary(QStringView text, qsizetype position)
{
    if (position <= 0 || position >= text.size())
        return true;
    UBreakIterator* iterator = iteratorFor(text);
    if (!iterator)
        return pairBoundary(text, position);
    return ubrk_isBoundary(iterator, int32_t(position)) != 0;
}

qsizetype previous(QStringView text, qsizetype position)
{
    if (position <= 0)
        return 0;
    position = qMin(position, text.size());
    UBreakIterator* iterator = iteratorFor(text);
    if (!iterator) {
        --position;
        return pairBoundary(text, position) ? position : position - 1;
    }
    // ICU moves a position inside a surrogate pair back to the pair's start
    // first, and answers the boundary before that: the boundaries after it
    // are walked on to the last one before `position`.
    int32_t at = ubrk_preceding(iterator, int32_t(position));
    if (at == UBRK_DONE)
        at = 0;
    for (int32_t on = ubrk_following(iterator, at); on != UBRK_DONE && on < position;
         on = ubrk_following(iterator, on))
        at = on;
    return at;
}

qsizetype next(QStringView text, qsizetype position)
{
    if (position >= text.size())
        return text.size();
    position = qMax<qsizetype>(position, 0);
    UBreakIterator* iterator = iteratorFor(text);
    if (!iterator) {
        ++position;
        return pairBoundary(text, position) ? position : position + 1;
    }
    const int32_t at = ubrk_following(iterator, int32_t(position));
    return at == UBRK_DONE ? text.size() : at;
}

namespace {

// Whether the unit at `i` is half of a character with the other half missing.
bool loneAt(QStringView text, qsizetype i)
{
    const QChar c = text[i];
    if (c.isHighSurrogate())
        return i + 1 >= text.size() || !text[i + 1].isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !text[i - 1].isHighSurrogate();
    return false;
}

} // namespace

bool hasLoneSurrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i].isSurrogate() && loneAt(text, i))
            return true;
    return false;
}

QString withoutLoneSurrogates(QStringView text)
{
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!text[i].isSurrogate() || !loneAt(text, i))
            kept += text[i];
    return kept;
}

void dropLoneSurrogates(QString& text)
{
    // Read through once as it is (most texts have none); rewritten only
    // where one is found.
    if (hasLoneSurrogate(text))
        text = withoutLoneSurrogates(text);
}

} // namespace Clusters
