// The quillmere program: one running instance per user; a second launch hands
// its links (sign-in and checkout-return links given as arguments) to the
// running one and ends.

#include "appservices.h"
#include "clock.h"
#include "linkinbox.h"
#include "media/mediabackend.h"
#include "quillmereapp.h"
#include "singleinstance.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Qt Multimedia fixes its backend at first use.
    Store::chooseMediaBackend();
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillmere"));
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setDesktopFileName(QStringLiteral("quillmere"));
    // The main window ends the application itself: an open settings window
    // must not keep it running.
    QApplication::setQuitOnLastWindowClosed(false);

    const QList<QUrl> links = linksFromArguments(QApplication::arguments().mid(1));

    // Before any window, keychain read or request.
    SingleInstance instance(Clock::system());
    if (instance.claim(SingleInstance::socketPath(), links) == SingleInstance::Claim::forwarded)
        return 0;

    QuillmereApp app(AppServices::standard());
    app.takeLaunchesFrom(instance);
    QObject::connect(&app, &QuillmereApp::quitRequested, &application, &QApplication::quit, Qt::QueuedConnection);
    app.deliver(links);
    app.show();
    return application.exec();
}
