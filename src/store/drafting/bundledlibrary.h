#pragma once

// The built-in voice archetypes: named ways of speaking drawn from
// public-domain literary traditions, read once at start-up from the bundled
// resource "public-domain-voices", grouped for the studio's picker and blended
// into a character's voice.

#include "characterseed.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

struct VoiceArchetype {
    QString id;
    QString name;
    QString tradition;  // its first word names the archetype's group
    QList<QString> publicDomainBasis;
    Domain::VoiceProfile voice;

    friend bool operator==(const VoiceArchetype& a, const VoiceArchetype& b) = default;
};

struct ArchetypeGroup {
    QString id;  // the group's name, also its title
    QList<VoiceArchetype> entries;

    friend bool operator==(const ArchetypeGroup& a, const ArchetypeGroup& b) = default;
};

class BundledLibrary final : public QObject {
    Q_OBJECT
public:
    explicit BundledLibrary(QObject* parent = nullptr);

    // The folder of the application's own resources.
    static QString applicationResources();

    const QList<VoiceArchetype>& archetypes() const { return m_archetypes; }

    // Reads "public-domain-voices.json" of `resources` (a folder); a missing or
    // unreadable file leaves the library empty, without a message.
    void load(const QString& resources = applicationResources());

    // The archetypes whose name, tradition or id hold the trimmed, lower-cased
    // query, grouped by the first word of their tradition, in file order.
    QList<ArchetypeGroup> groups(const QString& matching) const;
    std::optional<VoiceArchetype> archetype(const QString& id) const;
    // The names of the archetypes with those ids, in their order; unknown ids are skipped.
    QStringList names(const QStringList& ids) const;
    // The chosen archetypes blended in order, with the character's own voice laid over.
    Domain::VoiceProfile composedVoice(const QStringList& archetypeIDs, const Domain::VoiceProfile& custom) const;

signals:
    void archetypesChanged();

private:
    void setArchetypes(const QList<VoiceArchetype>& archetypes);

    QList<VoiceArchetype> m_archetypes;
};
