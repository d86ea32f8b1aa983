#pragma once

// What the whole-app benchmarks share: the services of an app signed in to
// the stand-in host at `baseUrl`, keeping its settings and drafts in
// `sandbox`, running a build newer than any the host offers.

#include "appservices.h"
#include "common/linkopener.h"
#include "jsonsettings.h"
#include "keychain.h"
#include "stories.h"

#include <QDir>
#include <QSettings>

#include <memory>
#include <string>

namespace benchapp {

inline AppServices signedInServices(const QDir& sandbox, const std::string& baseUrl)
{
    AppServices services;
    services.settings =
        std::make_unique<QSettings>(sandbox.filePath(QStringLiteral("defaults.json")), JsonSettings::format());
    auto secrets = std::make_unique<MemorySecretStore>();
    secrets->set(QString::fromLatin1(storyhost::kTestAccessKey), Keychain::accessKeyAccount());
    services.secrets = std::move(secrets);
    services.production = HostEndpoint::make(QUrl(QString::fromStdString(baseUrl)));
    services.openUrl = immediateOpener([](const QUrl&) { return true; });
    services.draftFolder = sandbox.filePath(QStringLiteral("drafts"));
    // The newest build: the host offers no update, so no alert takes the
    // keyboard or draws over what is measured.
    services.runningBuild = 1'000'000;
    return services;
}

} // namespace benchapp
