#include "appservices.h"

#include "jsonsettings.h"

#ifndef QUILLMERE_BUILD
#define QUILLMERE_BUILD "0"
#endif

AppServices AppServices::standard()
{
    AppServices services;
    services.settings = std::make_unique<QSettings>(JsonSettings::format(), QSettings::UserScope,
                                                    QStringLiteral("Quillmere"), QStringLiteral("Quillmere"));
    services.secrets = std::make_unique<SystemKeychain>();
    // Checked to be a whole number when the build is configured.
    services.runningBuild = AppUpdate::parseBuild(QStringLiteral(QUILLMERE_BUILD));
    return services;
}
