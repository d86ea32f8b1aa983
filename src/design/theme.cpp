#include "theme.h"
#include "compositing.h"

#include "dialogdress.h"
#include "kit.h"
#include "tint.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QEvent>
#include <QHash>
#include <QIcon>
#include <QIconEngine>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <QStyleFactory>
#include <QToolTip>
#include <QWidget>

#include <functional>
#include <optional>

QColor colorFromHex(quint32 rgb)
{
    return QColor::fromRgb(QRgb(0xFF000000u | (rgb & 0xFFFFFFu)));
}

QColor AdaptiveColor::resolve(bool dark) const
{
    QColor c = colorFromHex(dark ? m_dark : m_light);
    c.setAlphaF(float(qBound(0.0, dark ? m_darkAlpha : m_lightAlpha, 1.0)));
    return c;
}

QColor AdaptiveColor::resolve() const
{
    return resolve(Theme::instance().isDark());
}

namespace {

// An icon read from its files only when first drawn or measured. The menu bar
// asks the style for its overflow button's icon as it is made, and reading
// those pictures (with every image plugin the reader looks through) would
// hold up the window's first paint for a button that is rarely shown.
class DeferredIconEngine final : public QIconEngine {
public:
    explicit DeferredIconEngine(std::function<QIcon()> make) : m_make(std::move(make)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

private:
    QIcon& icon()
    {
        if (!m_icon)
            m_icon = m_make();
        return *m_icon;
    }

    std::function<QIcon()> m_make;
    std::optional<QIcon> m_icon;
};

// Fusion, with the kit's own frames for the stock line edits and menus:
// rounded sunken boxes and raised panels with hairline outlines, which stay
// visible in the dark scheme where Fusion's darkened outlines vanish.
class KitStyle final : public QProxyStyle {
public:
    KitStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        const bool dark = Theme::instance().isDark();
        switch (element) {
        case PE_PanelLineEdit: {
            const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
            if (frame && frame->lineWidth <= 0)
                return; // frameless: the kit draws its own box
            const QRectF r = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(r, 6, 6);
            painter->fillPath(path, Ink::sunken.resolve(dark));
            // Focus shows as the kit's focus ring, not as a change of outline.
            painter->setPen(QPen(Ink::hairlineLit.resolve(dark), 1));
            painter->drawPath(path);
            painter->restore();
            return;
        }
        case PE_FrameLineEdit:
            return; // drawn with the panel
        case PE_FrameFocusRect:
            return; // the kit's focus ring marks focus
        case PE_PanelTipLabel:
            // A tooltip is one of the kit's pop-ups, not the stock box whose
            // edge is the text's colour (black in light, white in dark).
            Kit::paintPopupSurface(*painter, option->rect, Compositing::isRounded(widget));
            return;
        case PE_FrameMenu:
        case PE_PanelMenu: {
            if (Kit::isDressedMenu(widget)) {
                // A dressed menu (Kit::dressMenu): the picker list's raised ground and lit edge.
                if (element == PE_FrameMenu)
                    return; // its edge is drawn with the ground
                Kit::paintPopupSurface(*painter, option->rect, Compositing::isRounded(widget));
                return;
            }
            painter->save();
            painter->fillRect(option->rect, Ink::raised.resolve(dark));
            painter->setPen(QPen(Ink::hairlineLit.resolve(dark), 1));
            painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
            painter->restore();
            return;
        }
        default:
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
    }

    // Qt reads its own icons from their image files, every size at once, each
    // time one is asked for, and a file chooser asks for a dozen as it opens:
    // each is read once. What an icon depends on (the direction, the icon
    // theme) is in the key; an icon made for an option is not kept. The menu
    // bar's overflow icon is read only when drawn, not as the window is built.
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
            return QIcon(new DeferredIconEngine([base = QPointer<QStyle>(baseStyle()), which] {
                return base ? base->standardIcon(which) : QIcon();
            }));
        if (option)
            return QProxyStyle::standardIcon(which, option, widget);
        const Qt::LayoutDirection direction = widget ? widget->layoutDirection() : QGuiApplication::layoutDirection();
        const QString key = QString::number(int(which)) + u'/' + QString::number(int(direction)) + u'/' +
                            QString::number(int(QGuiApplication::layoutDirection())) + u'/' + QIcon::themeName();
        if (const auto known = m_icons.constFind(key); known != m_icons.constEnd())
            return *known;
        const QIcon icon = QProxyStyle::standardIcon(which, option, widget);
        m_icons.insert(key, icon);
        return icon;
    }

    // A tooltip's window is made clear outside its rounding where the window
    // system composites, before it is first shown.
    void polish(QWidget* widget) override
    {
        QProxyStyle::polish(widget);
        if (widget->inherits("QTipLabel"))
            Compositing::dressRounded(widget);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        // The room round a tooltip's text, as round a menu's rows.
        if (metric == PM_ToolTipLabelFrameWidth)
            return 5;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override
    {
        // Tooltips are as opaque as the kit's other pop-ups.
        if (hint == SH_ToolTipLabel_Opacity)
            return 255;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

    // Stock push buttons (in dialogs) stand as tall as the kit's buttons.
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override
    {
        QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (type == CT_PushButton && button && !(button->features & QStyleOptionButton::Flat))
            size.setHeight(qMax(size.height(), 32));
        return size;
    }

    // Stock push buttons (in dialogs) drawn as the kit's buttons: the default
    // one filled with the accent, a destructive one in the danger tint.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_MenuItem) {
            drawMenuItem(option, painter, widget);
            return;
        }
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (!button || (element != CE_PushButtonBevel && element != CE_PushButtonLabel) ||
            (button->features & QStyleOptionButton::Flat)) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        const bool dark = Theme::instance().isDark();
        const bool enabled = option->state & State_Enabled;
        const bool destructive = DialogDress::isDestructive(qobject_cast<const QAbstractButton*>(widget));
        const bool filled = button->features & QStyleOptionButton::DefaultButton;
        const QColor tint = (destructive ? Tint::danger : Theme::paletteFor(widget).base).resolve(dark);
        if (element == CE_PushButtonBevel) {
            const QRectF r = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(r, 8, 8);
            QColor fill = filled ? tint : Ink::raised.resolve(dark);
            if (!enabled)
                fill.setAlphaF(filled ? 0.16f : 0.6f);
            else if (option->state & State_Sunken)
                fill.setAlphaF(0.78f);
            painter->fillPath(path, fill);
            if (!filled)
                painter->strokePath(path, QPen(destructive ? Kit::withOpacity(tint, 0.55)
                                                           : Ink::hairlineLit.resolve(dark),
                                               1));
            painter->restore();
            return;
        }
        QStyleOptionButton label(*button);
        const QColor text = !enabled ? (filled ? Kit::withOpacity(tint, 0.7) : Ink::faint.resolve(dark))
                            : filled ? Ink::page.resolve(dark)
                            : destructive ? tint
                                          : Ink::prose.resolve(dark);
        label.palette.setColor(QPalette::ButtonText, text);
        QProxyStyle::drawControl(element, &label, painter, widget);
    }

private:
    // A menu row (a menu's, a picker list's) marks the row under the pointer
    // or the keys with a rounded highlight inset in the panel, which the
    // panel's rounding would cut a square one short of.
    void drawMenuItem(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        const bool marked = item && (item->state & State_Selected) && (item->state & State_Enabled) &&
                            item->menuItemType != QStyleOptionMenuItem::Separator;
        if (!marked) {
            QProxyStyle::drawControl(CE_MenuItem, option, painter, widget);
            return;
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(item->rect).adjusted(2, 1, -2, -1), Kit::popupRowRadius, Kit::popupRowRadius);
        painter->fillPath(path, item->palette.color(QPalette::Highlight));
        painter->restore();
        QStyleOptionMenuItem row(*item);
        row.state &= ~State_Selected;
        row.palette.setColor(QPalette::Text, item->palette.color(QPalette::HighlightedText));
        row.palette.setColor(QPalette::ButtonText, item->palette.color(QPalette::HighlightedText));
        QProxyStyle::drawControl(CE_MenuItem, &row, painter, widget);
    }

    mutable QHash<QString, QIcon> m_icons;
};

} // namespace

Theme& Theme::instance()
{
    static Theme* theme = new Theme; // lives as long as the process
    return *theme;
}

Theme::Theme()
{
    // The platform's palette is read before the tokens' palette replaces it.
    m_systemDark = paletteLooksDark(QGuiApplication::palette());
}

void Theme::attach(QApplication& app)
{
    if (m_applied)
        return;
    QApplication::setStyle(new KitStyle);
    app.installEventFilter(this);
    m_applied = true;
    apply();
}

bool Theme::isDark() const
{
    return m_preferred.value_or(m_systemDark);
}

void Theme::setPreferredDark(std::optional<bool> dark)
{
    if (dark == m_preferred)
        return;
    const bool before = isDark();
    m_preferred = dark;
    if (isDark() != before) {
        apply();
        emit changed();
    }
}

bool Theme::paletteLooksDark(const QPalette& palette)
{
    return palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5;
}

void Theme::setPalette(const AccentPalette& palette)
{
    if (palette == m_palette)
        return;
    m_palette = palette;
    apply();
    emit changed();
}

namespace {

// Widgets with an accent of their own; an entry goes with its widget.
QHash<const QObject*, AccentPalette>& scopedPalettes()
{
    static QHash<const QObject*, AccentPalette> palettes;
    return palettes;
}

} // namespace

void Theme::setScopedPalette(QWidget* widget, std::optional<AccentPalette> palette)
{
    auto& palettes = scopedPalettes();
    if (!palette) {
        palettes.remove(widget);
    } else {
        if (!palettes.contains(widget))
            QObject::connect(widget, &QObject::destroyed, [](QObject* gone) { scopedPalettes().remove(gone); });
        palettes.insert(widget, *palette);
    }
    widget->update();
}

AccentPalette Theme::paletteFor(const QWidget* widget)
{
    const auto& palettes = scopedPalettes();
    if (!palettes.isEmpty()) {
        for (const QWidget* w = widget; w; w = w->parentWidget()) {
            if (const auto it = palettes.constFind(w); it != palettes.constEnd())
                return it.value();
        }
    }
    return instance().palette();
}

bool Theme::eventFilter(QObject* watched, QEvent* event)
{
    // The platform sends its theme change to every window rather than to the
    // application, so one change arrives many times: read the scheme once,
    // after the burst.
    Q_UNUSED(watched);
    // Every message box is dressed as the kit's dialog as it is shown.
    if (event->type() == QEvent::Show) {
        if (auto* box = qobject_cast<QMessageBox*>(watched))
            DialogDress::dress(box);
    }
    if (event->type() == QEvent::ThemeChange && !m_rereading && !m_rereadQueued) {
        m_rereadQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_rereadQueued = false;
                rereadSystemScheme();
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void Theme::rereadSystemScheme()
{
    // An application palette without set roles gives the platform's own back;
    // read it, then put the tokens' palette in place again.
    m_rereading = true;
    QApplication::setPalette(QPalette());
    const bool dark = paletteLooksDark(QGuiApplication::palette());
    m_rereading = false;
    const bool before = isDark();
    m_systemDark = dark;
    apply();
    if (isDark() != before)
        emit changed();
}

QPalette Theme::widgetPalette(bool dark) const
{
    const auto c = [dark](const AdaptiveColor& color) { return color.resolve(dark); };
    QPalette p;
    const QColor accent = m_palette.base.resolve(dark);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, c(Ink::surface));
        p.setColor(group, QPalette::WindowText, off ? c(Ink::muted) : c(Ink::prose));
        p.setColor(group, QPalette::Base, c(Ink::sunken));
        p.setColor(group, QPalette::AlternateBase, c(Ink::raised));
        p.setColor(group, QPalette::ToolTipBase, c(Ink::raised));
        p.setColor(group, QPalette::ToolTipText, c(Ink::prose));
        p.setColor(group, QPalette::PlaceholderText, c(Ink::muted));
        p.setColor(group, QPalette::Text, off ? c(Ink::muted) : c(Ink::prose));
        p.setColor(group, QPalette::Button, c(Ink::raised));
        p.setColor(group, QPalette::ButtonText, off ? c(Ink::muted) : c(Ink::prose));
        p.setColor(group, QPalette::BrightText, c(Ink::page));
        p.setColor(group, QPalette::Light, c(Ink::raised).lighter(120));
        p.setColor(group, QPalette::Midlight, c(Ink::raised));
        p.setColor(group, QPalette::Mid, c(Ink::muted));
        p.setColor(group, QPalette::Dark, c(Ink::sunken));
        p.setColor(group, QPalette::Shadow, QColor(0, 0, 0, 120));
        QColor highlight = accent;
        highlight.setAlphaF(0.35f);
        p.setColor(group, QPalette::Highlight, highlight);
        p.setColor(group, QPalette::HighlightedText, c(Ink::prose));
        p.setColor(group, QPalette::Link, accent);
        p.setColor(group, QPalette::LinkVisited, m_palette.lit.resolve(dark));
    }
    return p;
}

void Theme::apply()
{
    if (!m_applied)
        return;
    const QPalette p = widgetPalette(isDark());
    QApplication::setPalette(p);
    QToolTip::setPalette(p);
    // Kit controls paint from the tokens; ask every one to draw again.
    for (QWidget* w : QApplication::allWidgets())
        w->update();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            DialogDress::dress(box);
}
