/*
 * Settles the backend variable, keeping a value already set, and returns the result.
 */
#include "media/mediabackend.h"

#include <QtGlobal>

namespace Store {

QByteArray chooseMediaBackend()
{
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", QByteArrayLiteral("ffmpeg"));
    return qgetenv("QT_MEDIA_BACKEND");
}

} // namespace Store
