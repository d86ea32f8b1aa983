#pragma once

// What the store holds of a new story being drafted: the identity its
// drafts are kept under, the studio's draft and its recovery copy, the world
// themes the host offers and the idea it was started from, and the fields
// the host is filling in.

#include "creation/starteridea.h"
#include "drafting/storydraft.h"
#include "draftcontracts.h"
#include "drafting/storydraftrecovery.h"
#include "hostendpoint.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <optional>

namespace Store {

class DraftingState final : public QObject {
    Q_OBJECT
public:
    // ---- Observed ----
    QString draftIdentity;
    bool isCreatingStory = false;
    QSet<QString> draftingFields;
    QPointer<StoryDraft> creationDraft;
    std::optional<StoryDraftRecovery> creationRecovery;
    std::optional<StarterIdea> creationIdea;
    // Loaded once a session (creation/worldthemes.cpp).
    QList<HostAPI::WorldTheme> worldThemes;

    // ---- Plain ----
    // The world-theme request under way, shared by every caller of the same
    // session and host; a request of an ended session is shared by no one.
    struct WorldThemesRequest {
        quint64 session = 0;
        HostEndpoint endpoint;
    };
    std::optional<WorldThemesRequest> worldThemesRequest;
    // The last creation gave no story but may have made one all the same.
    bool creationLeftOpen = false;
    // Stories whose direction copy holds a direction handed back and not yet
    // seen written: each read of such a story checks it again.
    QSet<QString> directionsHandedBack;

signals:
    void draftIdentityChanged();
    void isCreatingStoryChanged();
    void worldThemesChanged();
    void draftingFieldsChanged();
    void creationDraftChanged();
    void creationRecoveryChanged();
    void creationIdeaChanged();
};

} // namespace Store
