#pragma once

// The signed-in reader's plan at a glance: the plan's name ("Free" without
// one), the address (selectable, to copy), this month's usage and the renewal
// when the account has them, and a notice while writing is paused for everyone.

#include "accountbilling.h"
#include "smallcontrols.h"

class AccountSummary final : public Panel {
    Q_OBJECT
public:
    // The plan's display name, or "Free".
    static QString displayName(const AccountBilling::Status& status);

    explicit AccountSummary(const AccountBilling::Status& status, QWidget* parent = nullptr);
};
