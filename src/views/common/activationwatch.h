#pragma once

// Tells when the application becomes active again: one `becameActive` per
// change of the application state to active, never for the state it had when
// the watch was made. The application reconnects on it; the account sheet
// re-reads its checkout on it.

#include <QObject>

class ActivationWatch final : public QObject {
    Q_OBJECT
public:
    // Follows the application's state changes from the state it has now.
    explicit ActivationWatch(QObject* parent = nullptr);
    // Follows only what `observe` is given, from `initial` (for tests).
    explicit ActivationWatch(Qt::ApplicationState initial, QObject* parent = nullptr);

    void observe(Qt::ApplicationState state);

signals:
    void becameActive();

private:
    Qt::ApplicationState m_last;
};
