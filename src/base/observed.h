#pragma once

// Stores a new value of an observed property and emits its change signal,
// only when the value really differs; an equal value is stored silently.
template <class Owner, class T>
void assignObserved(Owner* owner, T& field, const T& value, void (Owner::*changed)())
{
    if (field == value)
        return;
    field = value;
    emit(owner->*changed)();
}
