/*
 * Turns the three address macros of the build into QString values, fixed at compile time.
 */
#include "buildsettings.h"

namespace BuildSettings {

QString hostUrl()
{
    return QStringLiteral(QUILLMERE_HOST_URL);
}

QString accountHost()
{
    return QStringLiteral(QUILLMERE_ACCOUNT_HOST);
}

QString paymentDomain()
{
    return QStringLiteral(QUILLMERE_PAYMENT_DOMAIN);
}

} // namespace BuildSettings
