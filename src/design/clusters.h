#pragma once

// What a reader sees as one character (a grapheme cluster: a letter and its
// marks, a syllable's parts, an emoji sequence, a flag), found by Unicode's
// rules as ICU's break iterator applies them. Qt's own finder splits the two
// halves of a character outside the basic plane (an emoji) in a run of
// Devanagari, Thai, Khmer, Myanmar or Tibetan text, and a flag after an
// emoji, so the editors' keys and the soft breaks ask here instead.
//
// Positions are UTF-16 units of `text`; the start and the end of `text` are
// always boundaries (so a piece of a longer text is judged as if it began
// and ended there).

#include <QStringView>

namespace Clusters {

// Whether a cluster ends (and the next begins) at `position`.
bool isBoundary(QStringView text, qsizetype position);
// The boundary before `position` (0 at the start), and the one after it
// (the text's length at the end).
qsizetype previous(QStringView text, qsizetype position);
qsizetype next(QStringView text, qsizetype position);

// Whether `text` holds half of a character outside the basic plane: a high
// surrogate not followed by a low one, or a low one not after a high one.
bool hasLoneSurrogate(QStringView text);
// `text` without such halves: each is taken out (an edit that left one took
// the rest of its character already).
QString withoutLoneSurrogates(QStringView text);
// Takes them out of `text` in place, touching nothing where there are none.
void dropLoneSurrogates(QString& text);

} // namespace Clusters
