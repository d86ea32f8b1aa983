#pragma once

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QStringList>
#include <QVariant>

namespace testsupport {

// What a screen reader is told while it lives: the words of every status
// element it follows, in order, from any window, taken as each is told
// (the offscreen platform has no accessibility bridge to listen on). The
// words are taken and then cleared from the element, as a screen reader has
// spoken them, so the same words told again count again.
struct HeardWords : QObject {
    QStringList texts;
    HeardWords() { qApp->installEventFilter(this); }
    ~HeardWords() override { qApp->removeEventFilter(this); }
    HeardWords(const HeardWords&) = delete;
    HeardWords& operator=(const HeardWords&) = delete;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::DynamicPropertyChange && watched->isWidgetType()
            && watched->objectName() == QLatin1String("announcer.status")) {
            // Only the property that carries the words: a style sheet sets
            // properties of its own on the element as it polishes it.
            const QByteArray name = static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName();
            QAccessibleInterface* read = QAccessible::queryAccessibleInterface(watched);
            const QString now = read ? read->text(QAccessible::Name) : QString();
            if (!now.isEmpty() && watched->property(name.constData()).toString() == now) {
                texts << now;
                watched->setProperty(name.constData(), QVariant());
            }
        }
        return false;
    }
};

} // namespace testsupport
