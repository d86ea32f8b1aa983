/*
 * Draws a push button in a filled or a raised style, both with the same geometry. paintEvent()
 * takes its colours from look(), which works them out afresh from the style, the scheme and the
 * enabled, pressed and busy states, so a setter that changes only the looks just stores its value
 * and asks for a repaint. The busy state is not kept here: ClickGuard holds it, and the
 * constructor puts the button under its guard.
 */
#include "emberbutton.h"

#include "clickguard.h"
#include "fonts.h"
#include "kit.h"
#include "symbols.h"
#include "theme.h"

#include <QPainter>
#include <QtMath>

EmberButton::EmberButton(const QString& text, EmberButtonStyle style, QWidget* parent)
    : QAbstractButton(parent), m_style(style)
{
    setText(text);
    setFont(Fonts::ui(TypeScale::emphasis, Fonts::Weight::medium));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
    ClickGuard::guard(this);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

namespace {

EmberButton* withRole(const QString& text, EmberButtonStyle style, QWidget* parent,
                      const QString& identifier)
{
    auto* button = new EmberButton(text, style, parent);
    if (!identifier.isEmpty())
        button->setObjectName(identifier);
    return button;
}

} // namespace

EmberButton* EmberButton::primary(const QString& text, QWidget* parent, const QString& identifier)
{
    return withRole(text, {.filled = true}, parent, identifier);
}

EmberButton* EmberButton::quiet(const QString& text, QWidget* parent, const QString& identifier)
{
    return withRole(text, {.tint = Ink::proseDim, .filled = false}, parent, identifier);
}

void EmberButton::setBusy(bool busy)
{
    if (busy == isBusy())
        return;
    ClickGuard::setBusy(this, busy);
    update();
}

bool EmberButton::isBusy() const
{
    return ClickGuard::isBusy(this);
}

void EmberButton::setText(const QString& text)
{
    // The comparison must come before the base class takes the new title, since it asks whether
    // the accessible name still equals the old one. A name the caller chose differs from it and
    // stays.
    if (accessibleName() == QAbstractButton::text())
        setAccessibleName(text);
    QAbstractButton::setText(text);
}

void EmberButton::setButtonStyle(EmberButtonStyle style)
{
    m_style = style;
    update();
}

EmberButton::Look EmberButton::look() const
{
    const bool dark = Theme::instance().isDark();
    const QColor on = m_style.tint.value_or(Theme::paletteFor(this).base).resolve(dark);
    Look look;
    const bool enabled = isEnabled() && !isBusy();
    if (m_style.filled) {
        // A disabled filled button stays a filled shape, faded, so it never
        // looks like an enabled quiet one.
        look.text = enabled ? Ink::page.resolve(dark) : Kit::withOpacity(on, 0.7);
        look.fill = on;
        // Unavailable wins over pressed: a busy filled button held down is drawn at 0.16, not
        // 0.78. A quiet button has no pressed look.
        look.fillOpacity = !enabled ? 0.16 : isDown() ? 0.78 : 1.0;
        look.outline = Ink::clear.resolve(dark);
        return look;
    }
    look.text = enabled ? on : Ink::faint.resolve(dark);
    look.fill = Ink::raised.resolve(dark);
    look.fillOpacity = enabled ? 1.0 : 0.6;
    look.outline = (enabled ? Ink::hairlineLit : Ink::hairline).resolve(dark);
    return look;
}

void EmberButton::setLeadingSymbol(std::optional<QString> symbol)
{
    m_symbol = std::move(symbol);
    // The symbol adds 21 to sizeHint(), so the layout has to measure again; a new alignment
    // changes no size and only repaints.
    updateGeometry();
    update();
}

void EmberButton::setContentAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

namespace {
const int kSymbolSize = 14;
const int kSymbolGap = 7;
}

QSize EmberButton::sizeHint() const
{
    // Rounded up, so the title drawn at fractional widths is never cut.
    const QFontMetricsF fm(font());
    const int symbol = m_symbol ? kSymbolSize + kSymbolGap : 0;
    // The 32 is paintEvent()'s inset of 16 at each side. A title 60.3 wide with a symbol asks for
    // 61 + 1 + 21 + 32 = 115.
    return {qCeil(fm.horizontalAdvance(text())) + 1 + symbol + 32, qMax(32, qCeil(fm.height()))};
}

QSize EmberButton::minimumSizeHint() const
{
    return sizeHint();
}

void EmberButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const Look l = look();
    const QRectF r = rect();
    Kit::fillRounded(p, r, 8, Kit::withOpacity(l.fill, l.fillOpacity));
    Kit::strokeRounded(p, r, 8, l.outline);
    p.setFont(font());
    const QRectF inner = r.adjusted(16, 0, -16, 0);
    const QFontMetricsF fm(font());
    const qreal symbol = m_symbol ? kSymbolSize + kSymbolGap : 0;
    // Caps the title at the room left beside the symbol. In a button 115 wide, `inner` is 83 and a
    // symbol with a title of 60.3 takes 81.3, so the centred group starts 0.85 in. In a narrower
    // button no slack is left: the group starts at the left inset and the title is elided.
    const qreal textWidth = qMin(fm.horizontalAdvance(text()), inner.width() - symbol);
    const qreal start = (m_alignment & Qt::AlignLeft) ? inner.left()
                                                      : inner.left() + qMax(0.0, (inner.width() - symbol - textWidth) / 2);
    if (m_symbol) {
        p.setRenderHint(QPainter::Antialiasing);
        Symbols::paint(&p, QRectF(start, r.center().y() - kSymbolSize / 2.0, kSymbolSize, kSymbolSize), *m_symbol,
                       l.text);
    }
    p.setPen(l.text);
    const QRectF textBox(start + symbol, inner.top(), qMax(0.0, inner.right() - start - symbol), inner.height());
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               fm.elidedText(text(), Qt::ElideRight, textBox.width()));
}
