#pragma once

// Shared drawing of the control kit: rounded rectangles with 1-pixel hairline
// outlines, the small busy spinner, and the identifier rule.

#include "ink.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;
class QLayout;
class QMenu;
class QSplitter;
class QTimer;
class QWidget;

namespace Kit {

QColor withOpacity(QColor color, qreal opacity);
QPainterPath rounded(const QRectF& rect, qreal radius);
void fillRounded(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color);
// A 1-pixel plain outline centred on the edge of the shape.
void strokeRounded(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, qreal width = 1.0);
// The small spinner, drawn for the current moment.
void paintSpinner(QPainter& painter, const QRectF& box, const QColor& color);
// A tooltip that always shows as plain text: Qt would render text that looks
// like markup as rich text, so such text is escaped first.
QString plainToolTip(const QString& text);
// Sets `identifier` as the widget's accessibility identifier (its objectName)
// only when it is present and not empty.
void identified(QWidget* widget, const std::optional<QString>& identifier);
// Makes assistive technology read the kit's widgets as the kit means them:
// its labels by their words, and an empty box, or a label with no words, not
// at all. Every label of the kit asks for it as it is made.
void readAsTheKitDoes();
// Keeps a widget that only draws (a placeholder, a focus ring) out of what
// assistive technology reads.
void hideFromAccessibility(QWidget* widget);
// Hides a widget from assistive technology, or shows it again (a box that
// holds nothing until controls are put in it).
void setHiddenFromAccessibility(QWidget* widget, bool hidden);
// Gives every widget of a group (the choice tiles of one question) at least
// the width the widest of them asks for, so the group reads as one set.
void shareOneWidth(const QList<QWidget*>& group);
// Chains the Tab order of the controls inside `root` in the order its
// layouts hold them, depth first: top to bottom down a column, leading to
// trailing along a row. Tab then follows what the screen shows, not the
// order the widgets were made in (rows made later would come last). A
// scrolling pane comes before the controls it holds.
void orderTabsByLayout(QWidget* root);
// Puts the widgets `layout` holds (those of its own parent widget) in its
// order among that widget's children, which is the order assistive
// technology reads them in: a row made later but laid out before others
// would otherwise be read after them. Only widgets out of place move.
void orderChildrenByLayout(QLayout* layout);
// The same for a splitter's panes, in the order it shows them: Qt puts each
// pane a splitter takes first among its children, so the pane added last
// (the reading page beside the library's column, the inspector beside the
// page) would be read before the panes it stands after. Tab follows the
// split by itself (orderTabsByLayout).
void orderChildrenBySplit(QSplitter* split);
// Dresses a menu as the picker's open list is dressed: the kit's raised
// surface with its lit hairline, rounded where the window system composites
// (square where it does not, which would show the clear corners black), the
// rows inside the rounding. Called before the menu is first shown (its
// window is made clear outside the corners then).
void dressMenu(QMenu* menu);
// Whether `menu` was dressed by dressMenu.
bool isDressedMenu(const QWidget* menu);
// The corner radius of every pop-up the kit dresses.
inline constexpr qreal popupRadius = 8;
// The corner radius of a highlighted row inside a pop-up.
inline constexpr qreal popupRowRadius = 5;
// A dressed pop-up's ground (a picker's open list, a menu, a tooltip): the
// raised surface with a crisp lit hairline on its edge; with `rounded`
// (a window clear outside its corners, Compositing::dressRounded) clear
// outside the rounding, else square to the window's edge.
void paintPopupSurface(QPainter& painter, const QRect& rect, bool rounded = true);

} // namespace Kit

// Repaints a widget while its spinner turns; idle otherwise.
class SpinTicker final : public QObject {
    Q_OBJECT
public:
    explicit SpinTicker(QWidget* widget);
    void setSpinning(bool spinning);
    bool isSpinning() const { return m_spinning; }

private:
    QPointer<QWidget> m_widget;
    QTimer* m_timer;
    bool m_spinning = false;
};
