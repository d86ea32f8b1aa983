#pragma once

// The activities in flight. Views disable their controls while their member
// is in the store's `busy` set; each operation inserts its member when it
// starts and removes it when it ends, whatever the outcome.

#include <QtGlobal>

namespace Store {

enum class Busy {
    library,
    story,
    creating,
    erasing,
    branching,
    editing,
    settings,
    cast,
    illustrating,
    drafting,
    capabilities,
    worlds,
    imageJobs,
    directing,
    visualBible,
    transferring,
};

// A set of Busy members, compared by value.
class BusySet {
public:
    bool contains(Busy member) const { return m_bits & bit(member); }
    bool isEmpty() const { return m_bits == 0; }
    void insert(Busy member) { m_bits |= bit(member); }
    void remove(Busy member) { m_bits &= ~bit(member); }

    friend bool operator==(const BusySet&, const BusySet&) = default;

private:
    static quint32 bit(Busy member) { return quint32(1) << unsigned(member); }
    quint32 m_bits = 0;
};

} // namespace Store
