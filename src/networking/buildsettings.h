#pragma once

// The fixed addresses of this build, supplied as CMake cache values
// (QUILLMERE_HOST_URL, QUILLMERE_ACCOUNT_HOST, QUILLMERE_PAYMENT_DOMAIN).

#include <QString>

namespace BuildSettings {
// The story host's base URL, path "/v1".
QString hostUrl();
// The web host of the sign-in and checkout-return pages.
QString accountHost();
// The payment processor's domain.
QString paymentDomain();
} // namespace BuildSettings
