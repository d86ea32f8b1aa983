#pragma once

// The whole application on the stand-in host, as the program makes it: a
// signed-in reader (the host's test key in an in-memory secret store), the
// host as production, a virtual clock and a sandbox for settings and drafts.

#include "appservices.h"
#include "jsonsettings.h"
#include "keychain.h"
#include "stories.h"
#include "testsupport.h"

#include <QSettings>
#include <QTemporaryDir>

#include <memory>

namespace apptesting {

inline AppServices signedInServices(testsupport::RunningHost& host, VirtualClock& clock,
                                    const QTemporaryDir& sandbox)
{
    AppServices services;
    services.settings = std::make_unique<QSettings>(
        sandbox.filePath(QStringLiteral("defaults.json")), JsonSettings::format());
    auto secrets = std::make_unique<MemorySecretStore>();
    secrets->set(QString::fromLatin1(storyhost::kTestAccessKey), Keychain::accessKeyAccount());
    services.secrets = std::move(secrets);
    services.production = HostEndpoint::make(host.baseUrl());
    services.timing.clock = &clock;
    services.openUrl = immediateOpener([](const QUrl&) { return true; });
    services.draftFolder = sandbox.filePath(QStringLiteral("drafts"));
    return services;
}

} // namespace apptesting
