#pragma once

// The account sheet: who is signed in, the plan and its usage, the plans on
// offer (bought in the browser and confirmed on the way back), the billing
// portal, player memory, signing out, and whether a newer build is out. A
// signed-out reader is offered signing in, and still sees the plans and the
// update section. It always talks to the production host, whatever host the
// store uses for stories. Its rows are rebuilt from AccountBackend's state at
// each change; "Done" closes it at any time.

#include "account/accountbackend.h"
#include "account/accountservices.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class StatusAnnouncer;
class QVBoxLayout;
class ScrollPane;
class SheetBar;
class StoryStore;

class AccountView final : public QWidget {
    Q_OBJECT
public:
    struct Args {
        AccountServices services = {};
        // Closes the sheet.
        std::function<void()> dismiss = {};
        // False: no opening refresh (previews set the state themselves).
        bool refreshes = true;
    };
    AccountView(StoryStore& store, Args args, QWidget* parent = nullptr);
    ~AccountView() override;

    // "Quillmere 2.4, build 311, is available."
    static QString availabilityText(const AppUpdate::Release& release);

    AccountBackend& backend() const { return *m_backend; }
    QDialog* signInSheet() const { return m_signIn; }
    QDialog* playerMemorySheet() const { return m_playerMemory; }

    QSize sizeHint() const override { return {620, 560}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void rebuild();
    void tellNewTroubles(const QWidget* body);
    QWidget* header(QWidget* parent) const;
    QWidget* billingNote(AccountBackend::BillingNote note, QWidget* parent);
    void addSignedInBody(QVBoxLayout* column, QWidget* parent);
    void addSignedOutBody(QVBoxLayout* column, QWidget* parent);
    QWidget* planList(const QString& heading, QWidget* parent);
    QWidget* updateSection(QWidget* parent);
    void presentSignIn();
    void presentPlayerMemory();
    void renewPlayerMemory();

    StoryStore& m_store;
    Args m_args;
    AccountBackend* m_backend;
    ScrollPane* m_scroll;
    SheetBar* m_bar;
    QVBoxLayout* m_column;
    QPointer<QWidget> m_body;
    QPointer<QDialog> m_signIn;
    QPointer<QDialog> m_playerMemory;
    std::optional<QUrl> m_revealedLink;
    std::optional<QString> m_revealedRefusal;
    std::optional<AccountBackend::BillingNote> m_revealedNote;
    // The words of the trouble notices on the sheet, each told once as it
    // comes: the notices are made again on every change, the sheet stays.
    QStringList m_toldTroubles;
    std::unique_ptr<StatusAnnouncer> m_troubleVoice;
};
