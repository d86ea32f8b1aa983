#pragma once

// Data rows that carry a maker of one of the kit's buttons, so each row tests
// a fresh control. Tests compiled into one program may declare a type to Qt
// only once, so the tests with such rows share this declaration.

#include <QAbstractButton>
#include <QMetaType>

#include <functional>

using ButtonMaker = std::function<QAbstractButton*()>;
Q_DECLARE_METATYPE(ButtonMaker)
