#pragma once

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace testsupport {

// Every widget the keyboard focus went to while it lives, in order (Qt
// tells assistive technology of each). The offscreen platform has no
// accessibility bridge, so the focus changes are watched where Qt makes them.
struct FocusTrail {
    QList<QPointer<QWidget>> reached;
    QMetaObject::Connection watch;
    FocusTrail()
    {
        watch = QObject::connect(qApp, &QApplication::focusChanged, qApp, [this](QWidget*, QWidget* now) {
            if (now)
                reached << now;
        });
    }
    ~FocusTrail() { QObject::disconnect(watch); }
    FocusTrail(const FocusTrail&) = delete;
    FocusTrail& operator=(const FocusTrail&) = delete;
    QList<QWidget*> widgets() const
    {
        QList<QWidget*> list;
        for (const QPointer<QWidget>& w : reached)
            if (w)
                list << w.data();
        return list;
    }
};

} // namespace testsupport
