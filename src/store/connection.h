#pragma once

// Whether the story host answers: no probe yet, a probe that announces itself
// running, ready with the host's last health answer, or unreachable with the
// trouble that explains why.

#include "healthresponse.h"
#include "trouble.h"

#include <variant>

namespace Store {

class Connection {
public:
    enum class State { idle, probing, ready, unreachable };

    Connection() = default;
    static Connection idle() { return {}; }
    static Connection probing() { return Connection(Probing{}); }
    static Connection ready(HostAPI::HealthResponse health) { return Connection(std::move(health)); }
    static Connection unreachable(Trouble why) { return Connection(std::move(why)); }

    State state() const { return State(m_value.index()); }
    bool isReady() const { return state() == State::ready; }
    bool isProbing() const { return state() == State::probing; }
    // The health answer while ready.
    const HostAPI::HealthResponse* health() const { return std::get_if<HostAPI::HealthResponse>(&m_value); }
    // The reason while unreachable.
    const Trouble* trouble() const { return std::get_if<Trouble>(&m_value); }

    friend bool operator==(const Connection&, const Connection&) = default;

private:
    struct Idle {
        friend bool operator==(const Idle&, const Idle&) = default;
    };
    struct Probing {
        friend bool operator==(const Probing&, const Probing&) = default;
    };
    template <class T>
    explicit Connection(T value) : m_value(std::move(value))
    {
    }
    // In the order of State.
    std::variant<Idle, Probing, HostAPI::HealthResponse, Trouble> m_value;
};

} // namespace Store
