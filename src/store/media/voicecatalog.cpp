/*
 * Looks up voices in the catalog and arranges them into titled shelves for one role and one query.
 * The query first narrows the voices through VoiceSearch; the remaining ones are split into
 * suggested voices and the rest, which are grouped by shelf name, and then shelves and voices are
 * sorted. The sorting steps work on their own copies and are stable, so ties keep the order in
 * which the voices came.
 */
#include "media/voicecatalog.h"

#include "media/voicesearch.h"

#include <QCollator>
#include <QLocale>
#include <QSet>

#include <algorithm>

// Written by hand because the voices are compared through wire::equal; a new field must be added
// here too, or catalogs that differ only in it compare equal.
bool operator==(const VoiceCatalog& a, const VoiceCatalog& b)
{
    return a.isEnabled == b.isEnabled && a.reason == b.reason && a.isLoaded == b.isLoaded &&
           wire::equal(a.voices, b.voices);
}

const QStringList& VoiceCatalog::shelfOrder()
{
    static const QStringList order{QStringLiteral("Narrators"), QStringLiteral("Women"),
                                   QStringLiteral("Men"),       QStringLiteral("Elders"),
                                   QStringLiteral("Menace"),    QStringLiteral("Otherworldly"),
                                   QStringLiteral("Neutral")};
    return order;
}

std::optional<Domain::SpokenVoice> VoiceCatalog::voice(const QString& id) const
{
    if (id.isEmpty())
        return std::nullopt;
    for (const Domain::SpokenVoice& v : voices) {
        if (v.id == id)
            return v;
    }
    return std::nullopt;
}

QList<Domain::SpokenVoice> VoiceCatalog::byName(QList<Domain::SpokenVoice> voices)
{
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(voices.begin(), voices.end(), [&](const Domain::SpokenVoice& a, const Domain::SpokenVoice& b) {
        return collator.compare(a.displayName(), b.displayName()) < 0;
    });
    return voices;
}

QList<Domain::SpokenVoice> VoiceCatalog::inSuggestionOrder(QList<Domain::SpokenVoice> voices, VoiceCasting casting)
{
    const QStringList& preferred = VoiceCastings::preferredNames(casting);
    // The rank is the index in the preferred names, or their count for a name not among them. For
    // a female lead, Sarah gets 0, Lily 1 and anyone else 2.
    const auto rank = [&](const Domain::SpokenVoice& voice) {
        const QString name = voice.displayName().toLower();
        for (qsizetype i = 0; i < preferred.size(); ++i) {
            if (preferred[i].toLower() == name)
                return i;
        }
        return preferred.size();
    };
    std::stable_sort(voices.begin(), voices.end(),
                     [&](const Domain::SpokenVoice& a, const Domain::SpokenVoice& b) { return rank(a) < rank(b); });
    return voices;
}

QStringList VoiceCatalog::order(QStringList shelves)
{
    // Names must match exactly, case included; an unlisted one gets the position just past the
    // last, and the stable sort keeps several such names in their given order.
    const auto position = [](const QString& name) {
        const qsizetype at = shelfOrder().indexOf(name);
        return at < 0 ? shelfOrder().size() : at;
    };
    std::stable_sort(shelves.begin(), shelves.end(),
                     [&](const QString& a, const QString& b) { return position(a) < position(b); });
    return shelves;
}

QList<VoiceShelf> VoiceCatalog::shelves(VoiceCasting casting, const QString& query) const
{
    // A query without usable terms, such as a blank one or a single letter, leaves the whole
    // catalog in place.
    const VoiceSearch search(query);
    const QList<Domain::SpokenVoice> candidates = search.terms().isEmpty() ? voices : search.closest(voices);
    if (candidates.isEmpty())
        return {};

    // Each preferred name suggests only the first candidate that bears it; a second voice of that
    // name but with another id stays on its ordinary shelf.
    QSet<QString> suggestedIDs;
    for (const QString& name : VoiceCastings::preferredNames(casting)) {
        for (const Domain::SpokenVoice& voice : candidates) {
            if (voice.displayName().compare(name, Qt::CaseInsensitive) == 0) {
                suggestedIDs.insert(voice.id);
                break;
            }
        }
    }

    QList<Domain::SpokenVoice> suggested;
    // The hash has no order of its own, so the names are recorded as they first appear; `order`
    // relies on that for shelves it does not know.
    QStringList names;
    QHash<QString, QList<Domain::SpokenVoice>> shelved;
    for (const Domain::SpokenVoice& voice : candidates) {
        if (suggestedIDs.contains(voice.id)) {
            suggested.append(voice);
            continue;
        }
        // This title is not in `shelfOrder`, so the voices without a shelf come after the known
        // shelves.
        const QString name = voice.shelf.isEmpty() ? QStringLiteral("All voices") : voice.shelf;
        if (!shelved.contains(name))
            names.append(name);
        shelved[name].append(voice);
    }

    QList<VoiceShelf> out;
    if (!suggested.isEmpty())
        out.append({QStringLiteral("Suggested"), inSuggestionOrder(suggested, casting)});
    for (const QString& name : order(names))
        out.append({name, byName(shelved.value(name))});
    return out;
}
