/*
 * Draws a combo box, its popup and its accessible description in the kit's look while QComboBox
 * keeps the items, the selection and the popup's behaviour. Painting takes its colours from
 * look(), which depends on theme, hover and enabled state, so a change of theme or hover only asks
 * for a repaint. The popup is dressed once, just before it first opens through showPopup(). A
 * factory installed by the first picker gives assistive technology a PickerAccessible for each
 * one.
 */
#include "picker.h"

#include "compositing.h"
#include "focusring.h"
#include "fonts.h"
#include "kit.h"
#include "symbols.h"
#include "theme.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>
#include <QtMath>

namespace {
// sizeHint(), minimumSizeHint() and paintEvent() all add up these same widths; a part added to the
// drawing must be added to the hints too, or the text gets less room than was measured for it.
constexpr int kPickerPad = 12, kPickerChevron = 14, kPickerGap = 8, kPickerHeight = 32;

// Paints the open list's window as the kit's raised surface, rounded as the
// picker is, instead of the stock square frame.
class PopupSurface final : public QObject
{
public:
    // The popup is both parent and watched object, so the filter lives exactly as long as it is
    // needed and nobody has to delete it.
    explicit PopupSurface(QWidget* popup) : QObject(popup) { popup->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return QObject::eventFilter(watched, event);
        auto* popup = static_cast<QWidget*>(watched);
        QPainter p(popup);
        Kit::paintPopupSurface(p, popup->rect(), Compositing::isRounded(popup));
        return true; // the stock frame is not drawn
    }
};

// What assistive technology reads: a combo box named by its label (the
// accessible name its screen gives it), its value the chosen option. Qt's
// own reading on Linux names it by the chosen option, so "Kind" would be
// heard as "Note".
class PickerAccessible final : public QAccessibleWidget {
public:
    explicit PickerAccessible(QComboBox* picker) : QAccessibleWidget(picker, QAccessible::ComboBox) {}

    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(picker()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Compares the objects behind the interfaces, so any interface that stands for the list is
        // recognised as child 0, matching child().
        return child && child->object() == picker()->view() ? 0 : -1;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return picker()->currentText();
        // Only a picker without an accessible name falls back to its chosen option, so that it is
        // not left nameless.
        if (t == QAccessible::Name && picker()->accessibleName().isEmpty())
            return picker()->currentText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        // The list is visible only while the popup is open, so its visibility serves as the
        // expanded state and no separate flag has to be kept in step.
        const bool open = picker()->view()->isVisible();
        s.expanded = open;
        s.collapsed = !open;
        return s;
    }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& name) override
    {
        if ((name == showMenuAction() || name == pressAction()) && picker()->isEnabled())
            picker()->showPopup();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    QComboBox* picker() const { return static_cast<QComboBox*>(widget()); }
};

void installPickerAccessibility()
{
    // The static's initialiser runs once however many pickers are made, so the factory is
    // registered a single time.
    static const bool installed = [] {
        QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
            if (auto* picker = qobject_cast<Picker*>(object))
                return new PickerAccessible(picker);
            // Null leaves other objects to Qt's remaining factories.
            return nullptr;
        });
        return true;
    }();
    Q_UNUSED(installed);
}
} // namespace

Picker::Picker(QWidget* parent) : QComboBox(parent)
{
    installPickerAccessibility();
    setFont(Fonts::ui(TypeScale::body));
    setCursor(Qt::PointingHandCursor);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    view()->setFont(font());
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

// Hover strengthens the outline only on an enabled picker; a disabled one is instead painted whole
// at 0.4 opacity.
Picker::Look Picker::look() const
{
    const bool dark = Theme::instance().isDark();
    return {.text = Ink::prose.resolve(dark),
            .fill = Ink::raised.resolve(dark),
            .outline =
                (m_hovering && isEnabled() ? Ink::hairlineLit.withOpacity(1.6) : Ink::hairlineLit)
                    .resolve(dark),
            .chevron = Ink::muted.resolve(dark),
            .opacity = isEnabled() ? 1.0 : 0.4};
}

// Measures the placeholder and every item, not just the current one, so the width does not jump
// when the choice changes. A widest text of 50.2 gives 12 + 51 + 1 + 8 + 14 + 12 = 98; the spare 1
// keeps rounding from eliding the longest option. The height is at least 32 and grows once the
// font is taller than 20.
QSize Picker::sizeHint() const
{
    const QFontMetricsF fm(font());
    qreal widest = fm.horizontalAdvance(placeholderText());
    for (int i = 0; i < count(); ++i)
        widest = qMax(widest, fm.horizontalAdvance(itemText(i)));
    return {kPickerPad + qCeil(widest) + 1 + kPickerGap + kPickerChevron + kPickerPad,
            qMax(kPickerHeight, qCeil(fm.height()) + 12)};
}

// Under the Fixed policy set by the constructor the picker never shrinks below its full hint. A
// screen that sets another horizontal policy lets it narrow to 24 + 8 + 14 + 40 = 86, and longer
// text is then elided.
QSize Picker::minimumSizeHint() const
{
    return sizePolicy().horizontalPolicy() == QSizePolicy::Fixed
               ? sizeHint()
               : QSize(kPickerPad * 2 + kPickerGap + kPickerChevron + 40, sizeHint().height());
}

void Picker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Look l = look();
    p.setOpacity(l.opacity);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    Kit::fillRounded(p, box, 8, l.fill);
    Kit::strokeRounded(p, box, 8, l.outline);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Right-to-left layout mirrors the two parts. At width 200 the chevron starts at 174 and the
    // text runs from 12 to 166; mirrored, the chevron starts at 12 and the text runs from 34 to
    // 188.
    const QRectF chevron(rtl ? kPickerPad : width() - kPickerPad - kPickerChevron, (height() - kPickerChevron) / 2.0,
                         kPickerChevron, kPickerChevron);
    Symbols::paint(&p, chevron, QStringLiteral("chevron.up.chevron.down"), l.chevron);
    const QRectF textBox(rtl ? kPickerPad + kPickerChevron + kPickerGap : kPickerPad, 0,
                         width() - 2 * kPickerPad - kPickerChevron - kPickerGap, height());
    // With no current item the index is -1, and the placeholder is shown in the chevron's muted
    // colour.
    const QString shown = currentIndex() >= 0 ? currentText() : placeholderText();
    p.setFont(font());
    p.setPen(currentIndex() >= 0 ? l.text : l.chevron);
    p.drawText(textBox,
               Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine,
               QFontMetricsF(font()).elidedText(shown, Qt::ElideRight, textBox.width()));
}

void Picker::showPopup()
{
    // Must come before the base call, which shows the window: its transparency has to be settled
    // by then.
    dressPopup();
    QComboBox::showPopup();
}

void Picker::dressPopup()
{
    if (m_popupDressed)
        return;
    // Set before the parent is looked up, so dressing is tried once only; a second run would
    // install another PopupSurface on the same window.
    m_popupDressed = true;
    QAbstractItemView* list = view();
    QWidget* popup = list->parentWidget();
    if (!popup)
        return;
    // Rounded corners need a window that is clear outside them, set before
    // the window is first made, and a window system that composites it.
    Compositing::dressRounded(popup);
    new PopupSurface(popup);
    // The list lies inside the rounded edge, on the surface it is drawn on.
    list->setFrameShape(QFrame::NoFrame);
    // The list, its viewport and its base colour must all let the surface through; any one of them
    // left opaque would cover what PopupSurface painted with a square block.
    list->setAutoFillBackground(false);
    list->viewport()->setAutoFillBackground(false);
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    list->setPalette(palette);
    // The list marks its current row itself; no ring around it in the popup.
    FocusRing::setDrawsOwnFocus(list);
}

void Picker::enterEvent(QEnterEvent* event)
{
    // look() reads this flag at the next paint, so it is set before the repaint is asked for.
    m_hovering = true;
    update();
    QComboBox::enterEvent(event);
}

void Picker::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QComboBox::leaveEvent(event);
}
