#pragma once

// What the whole store shows of its work: the activities in flight (`busy`,
// held by BusyScope) and the last trouble reported to the reader
// (`lastFailure`, the banner at the foot of the reading screen), which
// `report` and the passage road set.

#include "busy.h"
#include "trouble.h"

#include <QObject>

#include <optional>

namespace Store {

class StatusState final : public QObject {
    Q_OBJECT
public:
    BusySet busy;
    std::optional<Trouble> lastFailure;

signals:
    void busyChanged();
    void lastFailureChanged();
};

} // namespace Store
