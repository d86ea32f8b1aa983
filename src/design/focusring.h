#pragma once

// The one visible mark of keyboard focus: a 2-pixel ring in the focus tint
// (Tint::focus), drawn just outside the focused control with a 1-pixel gap,
// following its rounded shape. It is neither the accent of a selection nor
// the gold of "current", so the three never look alike.
//
// Once the kit is installed (Kit::install) the ring follows the focus across
// the whole application: every control that takes focus shows it, with no
// code of its own. It shows while the reader works with the keyboard (the last input was
// a key) and always around a text entry, where the caret is typed into; a
// mouse click on a button shows none, as in any desktop toolkit.
//
// A control whose visible shape is another widget (an entry inside its field
// box) names that frame; a control that marks focus inside itself (a list
// that rings its current item) opts out; item views draw the ring with
// `FocusRing::paint`.

#include <QPointer>
#include <QWidget>

class QApplication;

class FocusRing final : public QWidget
{
    Q_OBJECT
public:
    // A ring around `target` (or around its frame), placed in the nearest
    // ancestor with room for it and kept on the control's edges while it (or
    // anything between) moves, resizes or hides.
    explicit FocusRing(QWidget* target);

    QWidget* target() const { return m_target; }
    // The widget the ring surrounds: the target's frame, else the target.
    QWidget* framed() const { return m_framed; }
    void setTarget(QWidget* target);

    // The widget the ring surrounds when `control` has the focus.
    static void setFrame(QWidget* control, QWidget* frame);
    // `frame` rings whenever the focus is on anything inside it (a field box
    // around its entry and buttons).
    static void setFramesFocusWithin(QWidget* frame);
    // The corner radius of a control's shape (8 unless set).
    static void setRadius(QWidget* control, qreal radius);
    static qreal radius(const QWidget* control);
    // The control marks its own focus inside itself; no ring goes around it.
    static void setDrawsOwnFocus(QWidget* control, bool own = true);
    static bool drawsOwnFocus(const QWidget* control);

    // The ring the application shows now, or null (none shown, or no
    // QApplication). Its target is the focused control.
    static FocusRing* shown();
    // Starts following the focus in `app` (Kit::install calls it once).
    static void followFocus(QApplication& app);

    // Draws the ring around `shape` (a control's outline) with `radius`, for
    // items that a widget draws itself.
    static void paint(QPainter& painter, const QRectF& shape, qreal radius);

    // How far the ring reaches outside the control's edges.
    static constexpr int reach = 3;

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    static QWidget* hostFor(QWidget* framed);
    void watch(const QList<QWidget*>& widgets);

    QPointer<QWidget> m_target;
    QPointer<QWidget> m_framed;
    QList<QPointer<QWidget>> m_watched;
    bool m_placing = false;
};
