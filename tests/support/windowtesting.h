#pragma once

// What the tests of a page or sheet shown in a window share: letting what was
// just shown lay itself out, and finding its controls by object name.

#include <QAbstractButton>
#include <QCoreApplication>
#include <QString>
#include <QTest>
#include <QWidget>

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

// The control named `name` under `root`, if there is one.
template <class T = QAbstractButton> T* findIn(const QWidget* root, const QString& name)
{
    return root ? root->findChild<T*>(name) : nullptr;
}

} // namespace testsupport
