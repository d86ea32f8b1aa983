#pragma once

// The reader's account, the plans on offer, the billing destinations the host
// hands out and the link on which the browser comes back after a checkout.
// The host writes these records with snake-case keys; every key is required.

#include "wirefields.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace AccountBilling {

using wire::operator==;

// The signed-in account with its plan and this month's usage.
struct Status {
    QString id;
    QString email;
    QString createdAt;  // as the host wrote it
    bool paused = false;
    QString plan;
    QString planName;
    QString status;     // billing status word ("free", "canceled", ...)
    QString renewsAt;   // RFC 3339; read only by renewalText()
    qint64 turnsUsed = 0;
    qint64 turnsIncluded = 0;
    bool endsAtPeriodEnd = false;
    bool canWrite = false;

    // "1,234 of 2,000 passages this month" in the current locale; none when the
    // plan includes no passages.
    std::optional<QString> usageText() const;
    // "Renews Dec 12, 2026" or "Available until Dec 12, 2026" in the current
    // locale and time zone; none when renewsAt is no RFC 3339 timestamp.
    std::optional<QString> renewalText() const;

    static constexpr auto wireFields()
    {
        return std::tuple{wire::required("id", &Status::id),
                          wire::required("email", &Status::email),
                          wire::required("createdAt", &Status::createdAt),
                          wire::required("paused", &Status::paused),
                          wire::required("plan", &Status::plan),
                          wire::required("plan_name", &Status::planName),
                          wire::required("status", &Status::status),
                          wire::required("renews_at", &Status::renewsAt),
                          wire::required("turns_used", &Status::turnsUsed),
                          wire::required("turns_included", &Status::turnsIncluded),
                          wire::required("cancel_at_period_end", &Status::endsAtPeriodEnd),
                          wire::required("can_write", &Status::canWrite)};
    }
};

// One plan on offer.
struct Plan {
    QString id;
    QString name;
    QString tagline;
    qint64 priceCents = 0;  // US cents
    QString interval;
    qint64 turns = 0;
    QList<QString> features;
    bool highlight = false;

    // The price in US dollars in the current locale, with the dollar's two
    // decimals ("$10.00", "$9.50", "$9.99"); the C locale writes it as en_US does.
    QString priceText() const;

    static constexpr auto wireFields()
    {
        return std::tuple{wire::required("id", &Plan::id),
                          wire::required("name", &Plan::name),
                          wire::required("tagline", &Plan::tagline),
                          wire::required("price_cents", &Plan::priceCents),
                          wire::required("interval", &Plan::interval),
                          wire::required("turns", &Plan::turns),
                          wire::required("features", &Plan::features),
                          wire::required("highlight", &Plan::highlight)};
    }
};

struct Plans {
    QList<Plan> plans;
    static constexpr auto wireFields() { return std::tuple{wire::required("plans", &Plans::plans)}; }
};

// A billing destination as the host hands it out; not to be opened before
// trustedURL() (in the client) has accepted it.
struct Link {
    QString url;

    // The destination when it is https on the payment processor's domain (or a
    // subdomain) without user info; otherwise throws StoryClientError::unreadable
    // "The billing host returned an unsafe destination.".
    QUrl trustedURL() const;

    static constexpr auto wireFields() { return std::tuple{wire::required("url", &Link::url)}; }
};

// How the browser came back from the payment pages.
enum class Return { success, cancel, portal, done };
constexpr std::array<wire::Case<Return>, 4> wireCases(Return)
{
    using enum Return;
    return {{{success, "success"}, {cancel, "cancel"}, {portal, "portal"}, {done, "done"}}};
}

// The destination when `url` is https on `paymentDomain` or a subdomain of it
// and carries no user info; none otherwise.
std::optional<QUrl> trustedDestination(const QString& url, const QString& paymentDomain);

// The checkout return that `url` is, or none when it is no checkout return:
// "quillmere://checkout?result=..." or "https://<production or account
// host>/checkout/done?result=...". A missing or unknown result is `done`.
std::optional<Return> checkoutReturn(const QUrl& url, const QString& productionHost, const QString& accountHost);
// The same on this build's production host and account host.
std::optional<Return> checkoutReturn(const QUrl& url);

} // namespace AccountBilling
