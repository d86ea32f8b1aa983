#pragma once

// What the tests of a blinking caret share: a tally of every paint in one
// window, by widget, and one blink of a focused entry's caret given by the
// caret's own timer (no waiting for it), found among the timers of the
// entry's text control by its period, half the flash time.

#include <QAbstractEventDispatcher>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QHash>
#include <QPaintEvent>
#include <QRegion>
#include <QStyleHints>
#include <QTest>
#include <QTimerEvent>
#include <QWidget>

#include <utility>

namespace testsupport {

class PaintTally : public QObject {
public:
    explicit PaintTally(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }
    ~PaintTally() override { qApp->removeEventFilter(this); }

    QHash<QWidget*, QRegion> painted;

    // The widgets painted, by class and name, for a message.
    static QString namesOf(const QHash<QWidget*, QRegion>& painted)
    {
        QStringList all;
        for (auto it = painted.cbegin(); it != painted.cend(); ++it)
            all.append(QString::fromLatin1(it.key()->metaObject()->className()) + u' ' + it.key()->objectName());
        return all.join(QStringLiteral(", "));
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* w = qobject_cast<QWidget*>(object);
            if (w && w->window() == m_window)
                painted[w] += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }

private:
    QWidget* m_window;
};

// The widget an entry draws its text and caret on.
inline QWidget* caretCanvas(QWidget* entry)
{
    if (auto* area = qobject_cast<QAbstractScrollArea*>(entry))
        return area->viewport();
    return entry;
}

// The caret's timer of a focused entry: its text control's timer that runs
// at half the flash time.
inline std::pair<QObject*, int> caretTimer(QWidget* entry)
{
    const int half = QGuiApplication::styleHints()->cursorFlashTime() / 2;
    QList<QObject*> candidates{entry};
    candidates += entry->findChildren<QObject*>();
    for (QObject* object : std::as_const(candidates))
        for (const auto& timer : QAbstractEventDispatcher::instance()->registeredTimers(object))
            if (timer.interval == half)
                return {object, timer.timerId};
    return {nullptr, 0};
}

// One blink of the caret of the focused `entry`; false when it has none.
inline bool blinkCaret(QWidget* entry)
{
    const auto [control, id] = caretTimer(entry);
    if (!control)
        return false;
    QTimerEvent tick(id);
    QCoreApplication::sendEvent(control, &tick);
    return true;
}

// Paints of one blink of the caret of the focused `entry` in `window`, after
// a first blink has taken whatever was still to be drawn with it. Qt draws a
// window's dirty widgets in one pass: once the caret is drawn, all that the
// blink repainted has been.
inline bool paintsOfABlink(QWidget* window, QWidget* entry, QHash<QWidget*, QRegion>& painted)
{
    PaintTally tally(window);
    QWidget* canvas = caretCanvas(entry);
    if (!blinkCaret(entry) || !QTest::qWaitFor([&] { return tally.painted.contains(canvas); }, 60000))
        return false;
    // Deliver what the window still had queued when the caret was drawn (the
    // focus ring placed after the focus moved, the layout pass and repaint it
    // asks for), so the blink measured below is not charged with it.
    QCoreApplication::sendPostedEvents();
    tally.painted.clear();
    if (!blinkCaret(entry) || !QTest::qWaitFor([&] { return tally.painted.contains(canvas); }, 60000))
        return false;
    painted = tally.painted;
    return true;
}

// Whether the paints of a blink were the caret's rectangle in the entry
// alone: its canvas, at most a line high and wide, and what lies on the
// canvas inside that rectangle (a placeholder under the caret). Else why not.
// What else the same pass drew away from the caret (an animation elsewhere in
// the window) is not the blink's.
inline QString caretAloneOrWhyNot(QWidget* entry, const QHash<QWidget*, QRegion>& painted)
{
    QWidget* canvas = caretCanvas(entry);
    const QRect caret = painted.value(canvas).boundingRect();
    const int line = QFontMetrics(entry->font()).height();
    if (caret.isEmpty() || caret.width() > line || caret.height() > 2 * line)
        return QStringLiteral("the blink repainted %1 x %2 of the entry").arg(caret.width()).arg(caret.height());
    QWidget* window = canvas->window();
    const QRect caretInWindow(canvas->mapTo(window, caret.topLeft()), caret.size());
    for (auto it = painted.cbegin(); it != painted.cend(); ++it) {
        if (it.key() == canvas)
            continue;
        const QRect paintedInWindow(it.key()->mapTo(window, it.value().boundingRect().topLeft()),
                                    it.value().boundingRect().size());
        if (!paintedInWindow.intersects(caretInWindow))
            continue;
        const QString what = QString::fromLatin1(it.key()->metaObject()->className()) + u' ' + it.key()->objectName();
        if (!canvas->isAncestorOf(it.key()))
            return QStringLiteral("the blink also repainted ") + what;
        const QRect inCanvas(it.key()->mapTo(canvas, it.value().boundingRect().topLeft()),
                             it.value().boundingRect().size());
        if (!caret.contains(inCanvas))
            return QStringLiteral("the blink repainted more of ") + what;
    }
    return QString();
}

} // namespace testsupport
