#pragma once

// The questions and alerts of the main window, which show over the splash as
// well as over the split view: the erase question, how a sign-in ended (with
// a retry after a failure), whether to follow a sign-in link while signed in,
// and a newer build found by the update check made when the window is first
// shown, with what to do when the browser does not take its download link.
// Every box shows its texts as plain text.

#include "appupdate.h"
#include "common/linkopener.h"
#include "trouble.h"

#include <QCoroTask>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

class EraseConfirmation;
class QWidget;
class ReaderPowersHolder;
class StoryStore;

class RootAlerts final : public QObject {
    Q_OBJECT
public:
    struct Args {
        // Opens a link in the browser.
        LinkOpener openUrl = {};
        // The update check; none: no check.
        std::function<QCoro::Task<AppUpdate::State>()> checkForUpdate = {};
        // What relative download links are resolved against.
        QUrl productSite = {};
    };

    struct SignInNotice {
        // None: the sign-in succeeded.
        std::optional<Store::Trouble> failure;
        // "failure-" + message + suggestion, or "success": a notice with the
        // id of the one shown is the same alert.
        QString id() const;
    };
    // The message and the suggestion, two line breaks between them.
    static QString signInAlertText(const Store::Trouble& trouble);
    // The "Signed in" message, naming the account's e-mail when known.
    static QString signedInText(const QString& email);
    // The switch question's message, naming the account signed in now when known.
    static QString switchText(const QString& email);
    // "Quillmere 2.4, build 61, is available."
    static QString updateText(const AppUpdate::Release& release);

    RootAlerts(StoryStore& store, ReaderPowersHolder& powers, Args args, QWidget* host);

    // Runs the update check once; a newer build opens the update alert.
    void startUpdateCheck();

    const std::optional<SignInNotice>& signInNotice() const { return m_notice; }
    const std::optional<AppUpdate::Release>& availableUpdate() const { return m_update; }
    void setAvailableUpdate(std::optional<AppUpdate::Release> release);

    EraseConfirmation& erase() const { return *m_erase; }
    QMessageBox* signInBox() const { return m_signInBox; }
    QMessageBox* switchBox() const { return m_switchBox; }
    QMessageBox* updateBox() const { return m_updateBox; }
    // Says that the browser did not take the download link, and offers it to copy.
    QMessageBox* linkNotOpenedBox() const { return m_linkBox; }
    // Says why a download link that is not secure was not opened, and offers it to copy.
    QMessageBox* linkRefusedBox() const { return m_refusedBox; }

private:
    void followSignInState();
    void setSignInNotice(std::optional<SignInNotice> notice);
    void followSwitch();
    void presentUpdate();
    QCoro::Task<> checkForUpdate();
    QCoro::Task<> openDownload(QUrl link);
    void presentLinkNotOpened(const QUrl& link);
    void presentLinkRefused(const QString& link);

    StoryStore& m_store;
    ReaderPowersHolder& m_powers;
    Args m_args;
    QPointer<QWidget> m_host;
    EraseConfirmation* m_erase;
    std::optional<SignInNotice> m_notice;
    std::optional<AppUpdate::Release> m_update;
    QPointer<QMessageBox> m_signInBox;
    QPointer<QMessageBox> m_switchBox;
    QPointer<QMessageBox> m_updateBox;
    QPointer<QMessageBox> m_linkBox;
    QPointer<QMessageBox> m_refusedBox;
    bool m_checked = false;
    // The e-mail of the last sign-in that succeeded.
    QString m_signedInAs;
};
