#pragma once

// What the store holds of the open story's media: the host's picture
// powers, the scene pictures being made and their bytes, the cast's visual
// references and portraits (with the polls that follow the ones still being
// drawn). The store's media files (media/) are the ones that change it;
// opening another story forgets it.

#include "imagecontracts.h"
#include "taskhandle.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace Store {

class MediaState final : public QObject {
    Q_OBJECT
public:
    // ---- Observed ----
    HostAPI::ImageCapabilitiesResponse imageCapabilities = HostAPI::ImageCapabilitiesResponse::empty();
    QList<Domain::ImageJob> imageJobs;
    // Where each job id first stands in `imageJobs`, for the list as it was
    // at `imageJobsIndexed` (its data and size): one assigned since is indexed anew.
    QHash<QString, qsizetype> imageJobAt;
    std::pair<const void*, qsizetype> imageJobsIndexed{nullptr, -1};
    std::optional<HostAPI::VisualDirectorResponse> lastDirectorResult;
    QMap<QString, Domain::VisualBible> visualBibles;
    QMap<QString, Domain::CharacterPortrait> portraits;
    bool portraitsAvailable = false;
    QSet<QString> portraitsPending;
    std::optional<QString> drawingPortrait;

    // ---- Plain ----
    std::optional<TaskHandle> jobPollTask;
    std::optional<TaskHandle> portraitPollTask;
    QHash<QString, QByteArray> portraitBytes;
    // Scene pictures by image id, at most 24, dropped in the
    // order they were stored (an id stored twice stands there twice).
    QHash<QString, QByteArray> imageBytes;
    QStringList imageOrder;

signals:
    void imageCapabilitiesChanged();
    void imageJobsChanged();
    void lastDirectorResultChanged();
    void visualBiblesChanged();
    void portraitsChanged();
    void portraitsAvailableChanged();
    void portraitsPendingChanged();
    void drawingPortraitChanged();
};

} // namespace Store
