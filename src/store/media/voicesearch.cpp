/*
 * Matches a typed query against the words that describe each voice. The constructor cuts the query
 * into words and turns each into a term, a list of alternative forms of which one is enough.
 * Voices are cut into words by the same splitter, so both sides are lower-case and comparable. A
 * voice scores one point for each term it meets; `closest` keeps the best scorers, and
 * `isApproximate` tells whether that best falls short of what the voices could meet between them.
 */
#include "media/voicesearch.h"

#include <algorithm>

VoiceSearch::VoiceSearch(const QString& query)
{
    for (const QString& word : words(query)) {
        // Drops one-letter words, so "a british woman" yields two terms, "british" and "female".
        if (word.size() < 2)
            continue;
        const auto spelled = spellings().constFind(word);
        m_terms.append(spelled != spellings().cend() ? *spelled : QStringList{word});
    }
}

// Keys must be single lower-case words as `words` produces them, or no lookup finds them. The
// forms are prefixes: "narrat" meets both "narrator" and "narration".
const QMap<QString, QStringList>& VoiceSearch::spellings()
{
    static const QMap<QString, QStringList> map = [] {
        QMap<QString, QStringList> m;
        const auto add = [&m](std::initializer_list<const char*> queryWords, QStringList forms) {
            for (const char* w : queryWords)
                m.insert(QString::fromLatin1(w), forms);
        };
        add({"woman", "women", "girl", "lady", "feminine", "she"}, {QStringLiteral("female")});
        add({"man", "men", "guy", "boy", "masculine", "he"}, {QStringLiteral("male")});
        add({"older", "elderly", "ancient"}, {QStringLiteral("old")});
        add({"elder", "elders"}, {QStringLiteral("old"), QStringLiteral("elders")});
        add({"younger", "youthful"}, {QStringLiteral("young")});
        add({"midlife"}, {QStringLiteral("middle")});
        add({"british", "english", "britain", "england", "brit", "uk"}, {QStringLiteral("british")});
        add({"america", "us", "usa"}, {QStringLiteral("american")});
        add({"narrator", "narrators", "narration"}, {QStringLiteral("narrat")});
        add({"audiobook"}, {QStringLiteral("narrat"), QStringLiteral("audiobook")});
        add({"villain", "villainous", "evil", "scary", "sinister", "creepy"}, {QStringLiteral("menace")});
        add({"robot", "android"}, {QStringLiteral("otherworldly"), QStringLiteral("robot")});
        add({"alien"}, {QStringLiteral("otherworldly")});
        add({"monster"}, {QStringLiteral("otherworldly"), QStringLiteral("creature")});
        return m;
    }();
    return map;
}

QStringList VoiceSearch::words(const QString& text)
{
    const QString lower = text.toLower();
    QStringList out;
    QString run;
    const auto flush = [&] {
        if (!run.isEmpty())
            out.append(std::exchange(run, QString()));
    };
    for (qsizetype i = 0; i < lower.size();) {
        char32_t cp = lower[i].unicode();
        qsizetype length = 1;
        // A surrogate pair is judged and copied as one character, so letters outside the basic
        // plane do not break a word apart.
        if (lower[i].isHighSurrogate() && i + 1 < lower.size() && lower[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(lower[i], lower[i + 1]);
            length = 2;
        }
        if (QChar::isLetterOrNumber(cp))
            run.append(QStringView(lower).mid(i, length));
        else
            flush();
        i += length;
    }
    // Text that ends in a letter or digit still has its last word in `run`.
    flush();
    return out;
}

QStringList VoiceSearch::words(const Domain::SpokenVoice& voice)
{
    QStringList parts{voice.name, voice.description, voice.shelf, voice.soundsLike()};
    // Only these labels are searched; text under another key cannot produce a match.
    for (const char* key : {"gender", "age", "accent", "use_case", "descriptive"})
        parts.append(voice.labels.value(QString::fromLatin1(key)));
    return words(parts.join(u' '));
}

// Comparing only the start of a word keeps "male" from matching "female", which a substring search
// would allow.
bool VoiceSearch::matches(const QStringList& term, const QStringList& words)
{
    for (const QString& form : term) {
        for (const QString& word : words) {
            if (word.startsWith(form))
                return true;
        }
    }
    return false;
}

int VoiceSearch::score(const QStringList& voiceWords) const
{
    return int(std::count_if(m_terms.cbegin(), m_terms.cend(),
                             [&](const QStringList& term) { return matches(term, voiceWords); }));
}

// Keeps all voices that share the best score, in their given order. For "british woman", a British
// woman scores 2 and shuts out a British man with 1; without her, he ties with an American woman
// and both are returned.
QList<Domain::SpokenVoice> VoiceSearch::closest(const QList<Domain::SpokenVoice>& voices) const
{
    if (m_terms.isEmpty())
        return voices;
    QList<int> scores;
    int best = 0;
    for (const Domain::SpokenVoice& voice : voices) {
        scores.append(score(words(voice)));
        best = std::max(best, scores.last());
    }
    if (best < 1)
        return {};
    QList<Domain::SpokenVoice> out;
    for (qsizetype i = 0; i < voices.size(); ++i) {
        if (scores[i] == best)
            out.append(voices[i]);
    }
    return out;
}

// True when no single voice meets all the terms that are met by some voice. With a British man and
// an American woman, "british woman" has a best score of 1 but 2 reachable terms, so the result is
// approximate. A term that no voice meets is not counted and cannot make it so.
bool VoiceSearch::isApproximate(const QList<Domain::SpokenVoice>& voices) const
{
    if (m_terms.isEmpty() || voices.isEmpty())
        return false;
    QList<QStringList> voiceWords;
    int best = 0;
    for (const Domain::SpokenVoice& voice : voices) {
        voiceWords.append(words(voice));
        best = std::max(best, score(voiceWords.last()));
    }
    if (best < 1)
        return false;
    int reachable = 0;
    for (const QStringList& term : m_terms) {
        if (std::any_of(voiceWords.cbegin(), voiceWords.cend(),
                        [&](const QStringList& w) { return matches(term, w); }))
            ++reachable;
    }
    return best < reachable;
}
