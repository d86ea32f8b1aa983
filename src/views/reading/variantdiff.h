#pragma once

// The word difference of two written versions of one passage: each side's
// styled text with the words the other lacks washed, and how many words
// differ. Built synchronously from the texts alone; nothing is cached.
//
// Words are runs of grapheme clusters whose first scalar is not white space,
// compared under canonical equivalence (case and touching punctuation count).
// The matching is the classic longest-common-subsequence table, filled from
// the end, walked forward giving up the first text's word on a tie: the tie
// rule decides which words are washed, so it is kept exactly.

#include "ink.h"
#include "prose.h"

#include <QList>
#include <QString>

class QTextDocument;

class VariantDiff {
public:
    // A washed span: UTF-16 offsets into the side's styled text, end exclusive.
    struct Span {
        qsizetype start = 0;
        qsizetype end = 0;
        friend bool operator==(const Span&, const Span&) = default;
    };
    struct Side {
        // The styled text as Prose styles it; emphasis marks are not in it.
        Prose::Runs runs;
        QList<Span> washes;
        // The runs' characters, joined.
        QString text() const;
        // The washed parts of the text, in order.
        QStringList washedTexts() const;
    };

    // Past this many words on either side nothing is matched.
    static constexpr int wordCap = 1200;

    VariantDiff(const QString& dropping, const QString& adding);

    const Side& dropped() const { return m_dropped; }
    const Side& added() const { return m_added; }
    int changedWords() const { return m_changedWords; }

    // Resolved when drawn, so a change of scheme applies.
    static AdaptiveColor droppedWash() { return Ink::blood.withOpacity(0.17); }
    static AdaptiveColor addedWash() { return Ink::moss.withOpacity(0.22); }

    // Writes a side into `document`: its runs as Prose writes them, each
    // washed span with `wash` as its background.
    static void fill(QTextDocument* document, const Side& side, const QColor& wash);

    // The words' ranges in a text (exposed for tests).
    static QList<Span> words(const QString& text);

private:
    Side m_dropped;
    Side m_added;
    int m_changedWords = 0;
};
