#pragma once

// The host's catalog of speaking voices, as the narrator keeps it, and its
// arrangement for the voice picker: a suggested shelf for the role being
// cast, then the host's shelves in a fixed order, each sorted by name.

#include "characterseed.h"
#include "media/voicecasting.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct VoiceShelf {
    QString title;
    QList<Domain::SpokenVoice> voices;

    friend bool operator==(const VoiceShelf&, const VoiceShelf&) = default;
};

struct VoiceCatalog {
    bool isEnabled = false;
    QString reason;
    QList<Domain::SpokenVoice> voices;
    bool isLoaded = false;

    // Not enabled, no reason, no voices, not loaded.
    static VoiceCatalog empty() { return {}; }
    // The host's shelf names in display order.
    static const QStringList& shelfOrder();

    // The first voice with exactly this id; none for an empty id.
    std::optional<Domain::SpokenVoice> voice(const QString& id) const;
    // The picker's shelves for a role and a query; none when no voice matches.
    QList<VoiceShelf> shelves(VoiceCasting casting, const QString& query) const;

    // ---- The steps, public for their tests ----
    // Stably sorted by name, case-insensitively in the reader's locale.
    static QList<Domain::SpokenVoice> byName(QList<Domain::SpokenVoice> voices);
    // Stably sorted by the role's preference for their names.
    static QList<Domain::SpokenVoice> inSuggestionOrder(QList<Domain::SpokenVoice> voices, VoiceCasting casting);
    // Shelf names in `shelfOrder`, unknown names after, in their given order.
    static QStringList order(QStringList shelves);

    friend bool operator==(const VoiceCatalog& a, const VoiceCatalog& b);
};
