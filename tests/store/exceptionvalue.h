#pragma once

// A failure carried in the store tests' data tables and signal spies. Tests
// compiled into one program may declare a type to Qt only once, so each
// includes this rather than declaring it itself.

#include <QMetaType>

#include <exception>

Q_DECLARE_METATYPE(std::exception_ptr)
