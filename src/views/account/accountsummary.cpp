/*
 * Lays out one account status as a column of labels inside a Panel, all of it in the constructor.
 * Nothing is updated afterwards, so a changed status needs a new panel, which AccountView makes at
 * each rebuild. Usage and renewal are optional rows: without a text, no row and no gap is left for
 * them.
 */
#include "account/accountsummary.h"

#include "fonts.h"
#include "inklabel.h"
#include "notice.h"
#include "spacing.h"

#include <QVBoxLayout>

QString AccountSummary::displayName(const AccountBilling::Status& status)
{
    return status.planName.isEmpty() ? QStringLiteral("Free") : status.planName;
}

AccountSummary::AccountSummary(const AccountBilling::Status& status, QWidget* parent)
    : Panel(16, Ink::raised, nullptr, parent)
{
    QVBoxLayout* column = contentLayout();
    column->setSpacing(Spacing::row);

    // Name and address have a layout of their own, so that 3 pixels part them while the panel's
    // rows keep Spacing::row.
    auto* who = new QVBoxLayout;
    who->setSpacing(3);
    who->addWidget(wrapped(new InkLabel(displayName(status),
                                        Fonts::prose(TypeScale::title, Fonts::Weight::semibold),
                                        Ink::prose, this)));
    auto* email = wrapped(new InkLabel(status.email, Fonts::ui(12.5), Ink::muted, this));
    email->setTextInteractionFlags(Qt::TextSelectableByMouse);
    email->setCursor(Qt::IBeamCursor);
    who->addWidget(email);
    column->addLayout(who);

    if (const auto usage = status.usageText())
        column->addWidget(
            wrapped(new InkLabel(*usage, Fonts::ui(TypeScale::body), Ink::proseDim, this)));
    // The free plan renews nothing, whatever date the host sends with it.
    const bool free = status.plan == QLatin1String("free") || status.status == QLatin1String("free");
    // Either field is enough: plan "pro" with status "free" counts as free here. "canceled" does
    // not, unlike in AccountBackend::needsPlan, so such an account still shows its renewal text if
    // it has one.
    const auto renewal = free ? std::nullopt : status.renewalText();
    if (renewal)
        column->addWidget(
            wrapped(new InkLabel(*renewal, Fonts::ui(TypeScale::note), Ink::muted, this)));
    if (status.paused)
        column->addWidget(new Notice({.kind = Notice::Kind::info,
                                      .message = QStringLiteral("Writing is paused for everyone just now."),
                                      .detail = QStringLiteral("Your account and stories are safe.")},
                                     this));
}
