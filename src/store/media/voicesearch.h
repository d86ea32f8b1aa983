#pragma once

// A free-text search over the host's voices: each word of the query (two
// characters or more) becomes a term with the word forms that stand for it
// ("woman" is searched as "female"); a term matches a voice when one of its
// forms begins one of the voice's words.

#include "characterseed.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class VoiceSearch {
public:
    explicit VoiceSearch(const QString& query);

    // One entry per usable query word: the forms searched for it.
    const QList<QStringList>& terms() const { return m_terms; }

    // The voices that match the most terms, in their order; all of them
    // without terms, none when no voice matches a term.
    QList<Domain::SpokenVoice> closest(const QList<Domain::SpokenVoice>& voices) const;
    // Every query word is found in the catalog, but no single voice has them all.
    bool isApproximate(const QList<Domain::SpokenVoice>& voices) const;

    // The fixed spellings: a query word and the forms searched instead.
    static const QMap<QString, QStringList>& spellings();
    // The lower-cased runs of letters and numbers of `text`.
    static QStringList words(const QString& text);
    // The words a voice is searched by: its name, description, shelf, how it
    // sounds and its labels.
    static QStringList words(const Domain::SpokenVoice& voice);
    static bool matches(const QStringList& term, const QStringList& words);

private:
    int score(const QStringList& words) const;

    QList<QStringList> m_terms;
};
