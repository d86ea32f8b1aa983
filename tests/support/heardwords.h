#pragma once

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QStringList>

namespace testsupport {

// What a screen reader is told while it lives: the words of every status
// element it follows, in order, from any window, taken as each is told new
// words (the offscreen platform has no accessibility bridge to listen on).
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
            if (QAccessibleInterface* read = QAccessible::queryAccessibleInterface(watched))
                texts << read->text(QAccessible::Name);
        }
        return false;
    }
};

} // namespace testsupport
