#pragma once

// What the tests of a page or sheet shown in a window share: letting what was
// just shown lay itself out, and finding its controls as a reader's assistive
// tools do: by object name (the accessibility identifier), else by accessible name.

#include <QAbstractButton>
#include <QCoreApplication>
#include <QString>
#include <QTest>
#include <QWidget>

#include <type_traits>

namespace testsupport {

// Lets widgets just shown or changed lay themselves out and run what they
// posted: a few turns of the event loop, then a moment for short timers. It
// proves nothing happened: a claim of that waits for a barrier instead.
inline void settleWindow(int ms = 10)
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QTest::qWait(ms);
}

// The control under `root` whose object name is `name`, else the first whose
// accessible name is; none when there is neither. The one way tests find controls.
template <class T = QWidget> T* control(const QWidget* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (T* named = root->findChild<T*>(name))
        return named;
    if constexpr (std::is_base_of_v<QWidget, T>) {
        for (T* candidate : root->findChildren<T*>())
            if (!name.isEmpty() && candidate->accessibleName() == name)
                return candidate;
    }
    return nullptr;
}

// As `control`, for a control the test cannot go on without: its absence ends the test run.
template <class T = QWidget> T* need(const QWidget* root, const QString& name)
{
    T* found = control<T>(root, name);
    if (!found)
        qFatal("No control %s", qPrintable(name));
    return found;
}

// The control named `name` under `root`, if there is one (a button unless said).
template <class T = QAbstractButton> T* findIn(const QWidget* root, const QString& name)
{
    return control<T>(root, name);
}

} // namespace testsupport
