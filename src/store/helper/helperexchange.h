#pragma once

// One question to the helper and its answer, as the helper chat draws it.
// Exchanges are found by their id, which never changes.

#include "helper/helperrepair.h"

#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

struct HelperExchange {
    // What the helper is doing at the moment; read only while running.
    struct Activity {
        enum class Kind { step, deciding, answering, none };
        Kind kind = Kind::none;
        QString step; // the label of `step`

        static Activity working(QString label) { return {Kind::step, std::move(label)}; }
        static Activity deciding() { return {Kind::deciding, {}}; }
        static Activity answering() { return {Kind::answering, {}}; }
        static Activity none() { return {}; }
        friend bool operator==(const Activity&, const Activity&) = default;
    };

    // How the exchange ended; anything but running never changes again.
    struct Outcome {
        enum class Kind { running, answered, stopped, failed };
        Kind kind = Kind::running;
        QString failure; // the text shown for `failed`

        static Outcome running() { return {}; }
        static Outcome answered() { return {Kind::answered, {}}; }
        static Outcome stopped() { return {Kind::stopped, {}}; }
        static Outcome failed(QString text) { return {Kind::failed, std::move(text)}; }
        friend bool operator==(const Outcome&, const Outcome&) = default;
    };

    QUuid id;
    QString question;  // as sent, trimmed
    QStringList steps; // in arrival order
    Activity liveActivity;
    QString answer;     // as shown
    QString wireAnswer; // exactly as the host streamed it
    Outcome outcome;
    std::optional<HelperRepair> repair;

    bool isRunning() const { return outcome.kind == Outcome::Kind::running; }

    friend bool operator==(const HelperExchange&, const HelperExchange&) = default;
};
