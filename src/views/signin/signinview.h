#pragma once

// The screen on which a reader signs in, or makes an account, with a six-digit
// code the host e-mails: first the address, then the code. It asks the host
// through the client it is given (always without an access key), hands the
// token and account of an accepted code to its host through `onSignedIn` and
// closes itself; it never keeps a key. It mirrors the store's own sign-in work
// (a link being redeemed, a new sign-in's library loading) with a progress row
// or a trouble notice whose "Try again" asks the store to repeat the step.
//
// One request at a time: a send or a redeem tests and sets `working` (and
// checks the store is not signing in) before it waits, so Return, a click and
// the automatic submission of a sixth digit together send one request.

#include "signin.h"
#include "storyclientapi.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class EmberButton;
class InkField;
class Notice;
class QLabel;
class QPushButton;
class StoryStore;

class SignInView final : public QWidget {
    Q_OBJECT
public:
    enum class Step { address, code };
    static constexpr int kMinimumWidth = 360;
    static constexpr int kMinimumHeight = 380;
    static constexpr int kIdealWidth = 400;
    static constexpr int kIdealHeight = 480;

    struct Args {
        // Whether the footer offers "Cancel".
        bool allowsDismiss = false;
        // Called with the access token and the account of an accepted code.
        std::function<void(QString, SignIn::Account)> onSignedIn = {};
        // Closes the presentation (the account sheet's dialog); the splash passes one that does nothing.
        std::function<void()> dismiss = {};
    };
    SignInView(StoryStore& store, std::shared_ptr<StoryClientApi> client, Args args, QWidget* parent = nullptr);

    // The first six digits of `code` (SignIn::codeDigits): the code the client sends.
    static QString codeDigits(const QString& code);

    Step step() const { return m_step; }
    bool isWorking() const { return m_working; }
    const std::optional<QString>& problem() const { return m_problem; }

    QCoro::Task<> sendCode();
    QCoro::Task<> redeemCode();

    // Never smaller than its rows need at its width, so a host that honours
    // the minimum (the account sheet's dialog, the splash) clips nothing.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    bool isBusy() const;
    void setWorking(bool working);
    void setStep(Step step);
    void focusStep();
    void setProblem(std::optional<QString> problem);
    void codeEdited(const QString& text);
    void useDifferentAddress();
    void followStore();
    void followSessionNotice();
    void refresh();

    StoryStore& m_store;
    std::shared_ptr<StoryClientApi> m_client;
    Args m_args;
    Step m_step = Step::address;
    bool m_working = false;
    std::optional<QString> m_problem;
    // The address the last code was sent to, as typed: the code step names it and redeems with it.
    QString m_sentAddress;
    bool m_dismissedForSignIn = false;

    QLabel* m_headline;
    QLabel* m_instruction;
    QWidget* m_addressBlock;
    QWidget* m_codeBlock;
    InkField* m_email;
    InkField* m_code;
    EmberButton* m_send;
    EmberButton* m_redeem;
    QLabel* m_problemLine;
    QWidget* m_storeRow;
    QWidget* m_sessionNote;
    QPointer<QWidget> m_sessionNotice;
    QWidget* m_progressRow = nullptr;
    Notice* m_handoffNotice = nullptr;
    QPushButton* m_again;
    QPushButton* m_cancel = nullptr;
};
