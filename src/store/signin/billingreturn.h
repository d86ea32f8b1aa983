#pragma once

// The last checkout-return link received. Every link gets a fresh id, so two
// identical returns in a row are still two changes the account sheet sees.

#include "accountbilling.h"

#include <QUuid>

namespace Store {

struct BillingReturnEvent {
    AccountBilling::Return result = AccountBilling::Return::done;
    QUuid id;

    friend bool operator==(const BillingReturnEvent&, const BillingReturnEvent&) = default;
};

} // namespace Store
