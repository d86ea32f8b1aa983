/*
 * Decodes the voice archetypes from JSON into one list, and answers searches, lookups and voice
 * blends from it. Loading replaces the whole list, so until then every query finds nothing. A
 * composed voice takes two steps: the chosen archetypes are folded together one by one, then the
 * character's own profile is laid over the result. Both steps walk the same two tables of member
 * pointers, one for single texts and one for lists.
 */
#include "drafting/bundledlibrary.h"

#include "observed.h"
#include "wirecodec.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace {
// The keys of an archetype besides its voice, which sits flat beside them.
struct ArchetypeHead {
    QString id;
    QString name;
    QString tradition;
    QList<QString> publicDomainBasis;

    static constexpr auto wireFields()
    {
        using T = ArchetypeHead;
        return std::tuple{wire::tolerant("id", &T::id), wire::tolerant("name", &T::name),
                          wire::tolerant("tradition", &T::tradition),
                          wire::tolerant("publicDomainBasis", &T::publicDomainBasis)};
    }
};
} // namespace

// Has to stand before the first code that decodes an archetype: C++ does not allow a
// specialization after the template was already instantiated for that type.
template <>
struct wire::Codec<VoiceArchetype> {
    static VoiceArchetype read(const Json& j)
    {
        // The same JSON object is read twice, once for the head and once for the voice, since both
        // sets of keys lie on one level.
        const auto head = wire::read<ArchetypeHead>(j);
        return VoiceArchetype{head.id, head.name, head.tradition, head.publicDomainBasis,
                              wire::read<Domain::VoiceProfile>(j)};
    }
};

namespace {
struct VoiceArchetypeFile {
    qint64 version = 0;
    QList<VoiceArchetype> archetypes;

    static constexpr auto wireFields()
    {
        using T = VoiceArchetypeFile;
        return std::tuple{wire::tolerant("version", &T::version), wire::tolerant("archetypes", &T::archetypes)};
    }
};

// An empty side adds no separator: "slow" and "" give "slow", while "slow" and "clipped" give
// "slow; clipped".
QString merge(const QString& a, const QString& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return a + QStringLiteral("; ") + b;
}

// Compares without regard to case but keeps the first spelling and the order: "Nods", "", "nods",
// "Sighs" become "Nods", "Sighs".
QList<QString> dedupe(const QList<QString>& list)
{
    QList<QString> out;
    QSet<QString> seen;
    for (const QString& entry : list) {
        if (entry.isEmpty())
            continue;
        const QString key = entry.toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        out.append(entry);
    }
    return out;
}

using Domain::VoiceProfile;
// Blending copies only the fields named in these two tables. A profile field listed in neither
// would come out at its default in every composed voice.
constexpr QString VoiceProfile::*textFields[] = {
    &VoiceProfile::cadence, &VoiceProfile::diction, &VoiceProfile::figurativeLanguage,
    &VoiceProfile::humor, &VoiceProfile::emotionalLeakage, &VoiceProfile::conflictStyle};
constexpr QList<QString> VoiceProfile::*listFields[] = {
    &VoiceProfile::physicalTells, &VoiceProfile::signatureMoves, &VoiceProfile::avoid,
    &VoiceProfile::inventedSampleLines};

// Neither side wins here: texts are strung together and lists united, with the entries of `a`
// first.
VoiceProfile join(const VoiceProfile& a, const VoiceProfile& b)
{
    VoiceProfile out;
    for (auto field : textFields)
        out.*field = merge(a.*field, b.*field);
    for (auto field : listFields)
        out.*field = dedupe(a.*field + b.*field);
    return out;
}

// A text of the character's own replaces the blended one entirely, while lists keep both sides.
// The custom entries come first, so their spelling survives when the blend repeats one.
VoiceProfile overlay(const VoiceProfile& custom, const VoiceProfile& blend)
{
    VoiceProfile out;
    for (auto field : textFields)
        out.*field = (custom.*field).isEmpty() ? blend.*field : custom.*field;
    for (auto field : listFields)
        out.*field = dedupe(custom.*field + blend.*field);
    return out;
}
} // namespace

BundledLibrary::BundledLibrary(QObject* parent)
    : QObject(parent)
{
}

QString BundledLibrary::applicationResources()
{
    return QStringLiteral(":/");
}

void BundledLibrary::setArchetypes(const QList<VoiceArchetype>& archetypes)
{
    assignObserved(this, m_archetypes, archetypes, &BundledLibrary::archetypesChanged);
}

void BundledLibrary::load(const QString& resources)
{
    QFile file(QDir(resources).filePath(QStringLiteral("public-domain-voices.json")));
    if (!file.open(QIODevice::ReadOnly)) {
        setArchetypes({});
        return;
    }
    QList<VoiceArchetype> kept;
    try {
        const auto decoded = JsonDecoder::quorlin().decode<VoiceArchetypeFile>(file.readAll());
        for (const VoiceArchetype& archetype : decoded.archetypes) {
            // An entry lacking its id or name is dropped alone; the rest of the file still loads.
            if (!archetype.id.isEmpty() && !archetype.name.isEmpty())
                kept.append(archetype);
        }
    } catch (const std::exception&) {
        // A file that fails to decode counts as an empty one, and the list loaded earlier is
        // replaced all the same.
        kept.clear();
    }
    setArchetypes(kept);
}

QList<ArchetypeGroup> BundledLibrary::groups(const QString& matching) const
{
    const QString query = matching.trimmed().toLower();
    QList<ArchetypeGroup> groups;
    for (const VoiceArchetype& archetype : m_archetypes) {
        // A blank query lets every archetype take part, which gives the picker its full list.
        const bool takesPart = query.isEmpty() || archetype.name.toLower().contains(query)
            || archetype.tradition.toLower().contains(query) || archetype.id.contains(query);
        if (!takesPart)
            continue;
        const QStringList words = archetype.tradition.split(u' ', Qt::SkipEmptyParts);
        // "Gothic novel" falls under "Gothic"; a tradition that is empty or only spaces goes to
        // "Other".
        const QString key = words.isEmpty() ? QStringLiteral("Other") : words.first();
        // Searching the groups made so far keeps them in order of first appearance, even when
        // archetypes of one group lie apart in the file.
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const ArchetypeGroup& g) { return g.id == key; });
        if (group == groups.end()) {
            groups.append(ArchetypeGroup{key, {}});
            // Appending may move the list's storage, which leaves the old iterator invalid, so it
            // is taken again.
            group = std::prev(groups.end());
        }
        group->entries.append(archetype);
    }
    return groups;
}

// Hands back a copy, which stays valid after a reload; if two archetypes share an id, the first
// one answers.
std::optional<VoiceArchetype> BundledLibrary::archetype(const QString& id) const
{
    for (const VoiceArchetype& archetype : m_archetypes) {
        if (archetype.id == id)
            return archetype;
    }
    return std::nullopt;
}

QStringList BundledLibrary::names(const QStringList& ids) const
{
    QStringList out;
    for (const QString& id : ids) {
        if (const auto found = archetype(id))
            out.append(found->name);
    }
    return out;
}

Domain::VoiceProfile BundledLibrary::composedVoice(const QStringList& archetypeIDs,
                                                   const Domain::VoiceProfile& custom) const
{
    // Starts from an empty profile, which adds nothing to the first join. With cadences "slow" and
    // "clipped" chosen, the blend holds "slow; clipped"; a custom cadence "lilting" then replaces
    // both. With no known id, the custom voice remains, its lists rid of blanks and repeats.
    VoiceProfile blend;
    for (const QString& id : archetypeIDs) {
        if (const auto found = archetype(id))
            blend = join(blend, found->voice);
    }
    return overlay(custom, blend);
}
