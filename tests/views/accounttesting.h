#pragma once

// An account sheet over a StoreHarness: the stand-in host counts as the
// production host, links "open" into a list, the activation watch is driven by
// hand, and a clock counts the confirmation's 2-second pauses.

#include "account/accountview.h"
#include "windowtesting.h"
#include "common/activationwatch.h"
#include "emberbutton.h"
#include "hoststate.h"
#include "storeharness.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QUrl>

#include <memory>

namespace accounttesting {

// The harness's virtual clock, counting the pauses of 2 seconds asked of it.
class CountingClock final : public Clock {
public:
    explicit CountingClock(VirtualClock& inner) : m_inner(inner) {}
    QDateTime now() const override { return m_inner.now(); }
    qint64 elapsedMs() const override { return m_inner.elapsedMs(); }
    ClockTimer after(qint64 delayMs, QObject* context, std::function<void()> fn) override
    {
        if (delayMs == 2000)
            ++pauses;
        return m_inner.after(delayMs, context, std::move(fn));
    }
    int pauses = 0;

private:
    VirtualClock& m_inner;
};

struct AccountSheet {
    explicit AccountSheet(testsupport::StoreHarness::Options options = {}, qint64 runningBuild = 1)
        : harness(std::move(options)), clock(harness.clock()), activation(Qt::ApplicationInactive)
    {
        services.production = harness.hostEndpoint();
        services.timing.clock = &clock;
        services.openUrl = immediateOpener([this](const QUrl& url) {
            opened.append(url);
            return browserTakesLinks;
        });
        services.runningBuild = runningBuild;
        services.activation = &activation;
    }

    // Makes the sheet and shows it (its opening refresh starts).
    AccountView& open()
    {
        view = std::make_unique<AccountView>(harness.store(), AccountView::Args{.services = services,
                                                                                .dismiss = [this] { ++dismissals; }});
        view->resize(620, 1100);
        view->show();
        return *view;
    }
    // Opens the sheet and waits for its opening refresh.
    void openLoaded()
    {
        open();
        waitLoaded();
    }
    // Waits for the opening refresh, then lays the rebuilt rows out (a click needs a size).
    void waitLoaded()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!view->backend().isLoading(), 10000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    // The texts of every label shown now, in order.
    QStringList texts() const
    {
        QStringList shown;
        for (QLabel* label : view->findChildren<QLabel*>())
            if (label->isVisibleTo(view.get()) && !label->text().isEmpty())
                shown << label->text();
        return shown;
    }
    // The shown button titled `title`, or null.
    EmberButton* button(const QString& title) const
    {
        for (EmberButton* b : view->findChildren<EmberButton*>())
            if (b->isVisibleTo(view.get()) && b->text() == title)
                return b;
        return nullptr;
    }
    AccountBackend& backend() { return view->backend(); }
    storyhost::StoryHost& host() { return harness.host(); }
    storyhost::HostState::AccountAnswer& account() { return harness.host().state().account; }
    int accountReads() { return host().count("GET", "/v1/account"); }

    template <class T = QWidget>
    T* find(const QString& name) const
    {
        return testsupport::control<T>(view.get(), name);
    }

    testsupport::StoreHarness harness;
    CountingClock clock;
    ActivationWatch activation;
    AccountServices services;
    QList<QUrl> opened;
    // Whether the "browser" takes the links handed to it.
    bool browserTakesLinks = true;
    int dismissals = 0;
    std::unique_ptr<AccountView> view;
};

} // namespace accounttesting
