#include "accountbilling.h"

#include "buildsettings.h"
#include "hostendpoint.h"
#include "hostrequest.h"
#include "storyclient.h"
#include "wirecodec.h"

#include <QLocale>
#include <QRegularExpression>
#include <QUrlQuery>

namespace AccountBilling {

namespace {

// The platform's abbreviated date style ("Dec 12, 2026" in US English): the
// locale's long date without the weekday and with the short month name.
QString abbreviatedDateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression leadingWeekday(QStringLiteral("^\\s*dddd[^dMy]*"));
    static const QRegularExpression innerWeekday(QStringLiteral("[^dMy]*dddd"));
    if (leadingWeekday.match(format).hasMatch())
        format.remove(leadingWeekday);
    else
        format.remove(innerWeekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format.trimmed();
}

// Whether the authority part of `text` (between "//" and the first "/", "?" or
// "#") holds an "@" or a backslash, whatever the URL parser made of it.
bool hasUserInfoMarks(const QString& text)
{
    const qsizetype start = text.indexOf(QStringLiteral("//"));
    if (start < 0)
        return false;
    for (qsizetype i = start + 2; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'/' || c == u'?' || c == u'#')
            break;
        if (c == u'@' || c == u'\\')
            return true;
    }
    return false;
}

} // namespace

std::optional<QString> Status::usageText() const
{
    if (turnsIncluded < 1)
        return std::nullopt;
    const QLocale locale;
    return locale.toString(turnsUsed) + QStringLiteral(" of ") + locale.toString(turnsIncluded)
           + QStringLiteral(" passages this month");
}

std::optional<QString> Status::renewalText() const
{
    const QDateTime when = wire::rfc3339::parse(renewsAt);
    if (!when.isValid())
        return std::nullopt;
    const QLocale locale;
    const QString date = locale.toString(when.toLocalTime().date(), abbreviatedDateFormat(locale));
    return (endsAtPeriodEnd ? QStringLiteral("Available until ") : QStringLiteral("Renews ")) + date;
}

QString Plan::priceText() const
{
    // The C locale names no place: money is then written as at the dollar's home.
    const QLocale reader;
    const QLocale locale =
        reader.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : reader;
    // Dollars always, whatever the region: the locale's own symbol only where
    // its currency is the US dollar.
    const QString symbol = locale.currencySymbol(QLocale::CurrencyIsoCode) == QLatin1String("USD")
                               ? locale.currencySymbol(QLocale::CurrencySymbol)
                               : QStringLiteral("US$");
    // Whole cents, as the dollar is always written. The cents are split off
    // first: any integer from the host converts without losing them.
    const double amount = double(priceCents / 100) + double(priceCents % 100) / 100.0;
    return locale.toCurrencyString(amount, symbol, 2);
}

std::optional<QUrl> trustedDestination(const QString& text, const QString& paymentDomain)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https"))
        return std::nullopt;
    // User info is refused outright: a legitimate billing page never carries it,
    // and a browser may split "https://a\\@b" at another place than we do.
    if (!url.userInfo(QUrl::FullyEncoded).isEmpty() || hasUserInfoMarks(text))
        return std::nullopt;
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    const QString domain = paymentDomain.toLower();
    if (host.isEmpty() || domain.isEmpty())
        return std::nullopt;
    if (host != domain && !host.endsWith(u'.' + domain))
        return std::nullopt;
    return url;
}

QUrl Link::trustedURL() const
{
    if (auto destination = trustedDestination(url, BuildSettings::paymentDomain()))
        return *destination;
    throw StoryClientError::unreadable(QStringLiteral("The billing host returned an unsafe destination."));
}

std::optional<Return> checkoutReturn(const QUrl& url)
{
    return checkoutReturn(url, HostEndpoint::production().baseURL().host(), BuildSettings::accountHost());
}

std::optional<Return> checkoutReturn(const QUrl& url, const QString& productionHost, const QString& accountHost)
{
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    // Any user info counts, also an empty user with an empty password (":@")
    // and an empty user alone ("@").
    if (hasUserInfo(url) || url.port() != -1)
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    const QString host = url.host().toLower();
    if (scheme == QLatin1String("quillmere")) {
        if (host != QLatin1String("checkout") || !url.path(QUrl::FullyEncoded).isEmpty())
            return std::nullopt;
    } else if (scheme == QLatin1String("https")) {
        if (host.isEmpty() || (host != productionHost.toLower() && host != accountHost.toLower()))
            return std::nullopt;
        // Compared as written: an encoded "/" or NUL is not the same path.
        if (url.path(QUrl::FullyEncoded) != QLatin1String("/checkout/done"))
            return std::nullopt;
    } else {
        return std::nullopt;
    }

    QString word;
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (const auto& [name, value] : items) {
        if (name == QLatin1String("result")) {
            word = value;
            break;
        }
    }
    return wire::fromRaw<Return>(word).value_or(Return::done);
}

} // namespace AccountBilling

namespace {

struct CheckoutBody {
    QString plan;
    QString client;
    static constexpr auto wireFields()
    {
        return std::tuple{wire::required("plan", &CheckoutBody::plan), wire::required("client", &CheckoutBody::client)};
    }
};

struct PortalBody {
    QString client;
    static constexpr auto wireFields() { return std::tuple{wire::required("client", &PortalBody::client)}; }
};

} // namespace

QCoro::Task<QUrl> StoryClient::checkout(QString planID, CancelToken cancel) const
{
    HostRequest built = sessionRequest("POST", QStringLiteral("billing/checkout"), CheckoutBody{planID, QStringLiteral("app")});
    const auto link = co_await send<AccountBilling::Link>(std::move(built), std::move(cancel));
    co_return link.trustedURL();
}

QCoro::Task<AccountBilling::Status> StoryClient::account(CancelToken cancel) const
{
    HostRequest built = sessionRequest("GET", QStringLiteral("account"));
    co_return co_await send<AccountBilling::Status>(std::move(built), std::move(cancel));
}

QCoro::Task<AccountBilling::Plans> StoryClient::plans(CancelToken cancel) const
{
    HostRequest built = sessionRequest("GET", QStringLiteral("plans"));
    co_return co_await send<AccountBilling::Plans>(std::move(built), std::move(cancel));
}

QCoro::Task<QUrl> StoryClient::billingPortal(CancelToken cancel) const
{
    HostRequest built = sessionRequest("POST", QStringLiteral("billing/portal"), PortalBody{QStringLiteral("app")});
    const auto link = co_await send<AccountBilling::Link>(std::move(built), std::move(cancel));
    co_return link.trustedURL();
}
