#pragma once

// A derived value that drives a handler: the first value seeds it silently,
// later values report a change only when they differ from the last one.

#include <optional>
#include <utility>

template <class T>
class ChangeWatch {
public:
    // True when `next` differs from a value seen before (never for the first).
    bool update(T next)
    {
        if (!m_value) {
            m_value = std::move(next);
            return false;
        }
        if (*m_value == next)
            return false;
        m_value = std::move(next);
        return true;
    }
    const std::optional<T>& value() const { return m_value; }

private:
    std::optional<T> m_value;
};
