/*
 * Draws and runs an icon button whose state lives in a few fields; the setters change them and ask
 * for a repaint. Painting asks look() what to show, so spinner, glyph colour and highlight follow
 * in one place from busy, enabled, hover, tint and theme. Mouse and key presses pass through
 * hitButton and keyPressEvent, which both turn them away while busy, and a click comes out as
 * triggered() after a last check. A click leaves the checked position alone; setOn sets it.
 */
#include "glyphbutton.h"

#include "clickguard.h"
#include "compactfit.h"
#include "fonts.h"
#include "kit.h"
#include "symbols.h"
#include "theme.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>

namespace {
constexpr int symbolSize = 17; // a 15 pt symbol's box
constexpr int spinnerSize = 16;
}

GlyphButton::GlyphButton(const QString& systemImage, const QString& name, std::optional<QString> caption,
                         AdaptiveColor tint, QWidget* parent)
    : QAbstractButton(parent), m_symbol(systemImage), m_caption(std::move(caption)), m_tint(tint),
      m_ticker(new SpinTicker(this))
{
    setAttribute(Qt::WA_Hover);
    setAccessibleName(name);
    setToolTip(Kit::plainToolTip(name));
    // A caption other than the name is read too, so what is spoken still
    // covers the word the eye reads under the symbol ("Helper", then "Ask").
    if (m_caption && !name.contains(*m_caption, Qt::CaseInsensitive))
        setAccessibleDescription(*m_caption);
    setFont(Fonts::ui(9.5, Fonts::Weight::medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    ClickGuard::guard(this);
    // Qt can still emit clicked while busy, from click() or from a space bar pressed before the
    // work began and released after, so the state is checked once more here.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_busy && isEnabled())
            emit triggered();
    });
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void GlyphButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    ClickGuard::setBusy(this, busy);
    m_ticker->setSpinning(busy);
    update();
}

void GlyphButton::setTint(AdaptiveColor tint)
{
    m_tint = tint;
    update();
}

void GlyphButton::setSymbol(const QString& systemImage)
{
    if (systemImage == m_symbol)
        return;
    m_symbol = systemImage;
    update();
}

void GlyphButton::setOn(bool on)
{
    // QAbstractButton ignores setChecked(true) until the button is checkable, so this comes first.
    setCheckable(true);
    setChecked(on);
}

void GlyphButton::setName(const QString& name)
{
    if (name == accessibleName())
        return;
    setAccessibleName(name);
    setToolTip(Kit::plainToolTip(name));
}

GlyphButton::Look GlyphButton::look() const
{
    const bool dark = Theme::instance().isDark();
    // m_hovering is kept while disabled and only the highlight is withheld: enabled again under
    // the pointer, the button lights up without a new enter event.
    return {m_busy, isEnabled() ? m_tint.resolve(dark) : Ink::faint.resolve(dark),
            (m_hovering && isEnabled()) ? 1.0 : 0.0};
}

void GlyphButton::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    // The size policy is fixed, so a layout takes the width from sizeHint and must be told to ask
    // for it again.
    updateGeometry();
    update();
}

QSize GlyphButton::sizeHint() const
{
    int width = qMax(symbolSize, spinnerSize);
    // A caption 30 wide asks for 40, or 34 when compact; less the insets paintEvent takes (4 or 2
    // a side), 32 or 30 remain for the text.
    if (m_caption)
        width = qMax(width, QFontMetrics(font()).horizontalAdvance(*m_caption) + (m_compact ? 4 : 10));
    return {qMax(m_compact ? CompactFit::leastTarget : 32, width), 32};
}

bool GlyphButton::hitButton(const QPoint& pos) const
{
    return !m_busy && rect().contains(pos);
}

void GlyphButton::keyPressEvent(QKeyEvent* event)
{
    if (m_busy) {
        // Ignored rather than swallowed, so the key goes on to the parent widget.
        event->ignore();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void GlyphButton::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void GlyphButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void GlyphButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

void GlyphButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::instance().isDark();
    const Look l = look();
    if (l.highlightOpacity > 0)
        Kit::fillRounded(p, rect(), 8, Ink::hairline.resolve(dark));

    const QFontMetricsF fm(font());
    const qreal cellHeight = m_caption ? 19 : 32;
    const qreal captionHeight = m_caption ? fm.height() : 0;
    // Symbol cell, a gap of 1 and the caption are centred as one block: at height 32 a caption 10
    // high makes a block of 30, which starts at 1. Without a caption the cell fills all 32 and
    // starts at 0.
    const qreal top = (height() - (cellHeight + (m_caption ? 1 + captionHeight : 0))) / 2;
    const QRectF cell(0, top, width(), cellHeight);
    if (l.showsSpinner) {
        const QRectF box(cell.center().x() - spinnerSize / 2.0, cell.center().y() - spinnerSize / 2.0, spinnerSize, spinnerSize);
        Kit::paintSpinner(p, box, l.glyph);
    } else {
        const QRectF box(cell.center().x() - symbolSize / 2.0, cell.center().y() - symbolSize / 2.0, symbolSize, symbolSize);
        Symbols::paint(&p, box, m_symbol, l.glyph);
    }
    if (m_caption) {
        p.setPen(Ink::faint.resolve(dark));
        p.setFont(font());
        const qreal inset = m_compact ? 2 : 4;
        const QRectF captionRect(inset, cell.bottom() + 1, width() - 2 * inset, captionHeight);
        p.drawText(captionRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                   fm.elidedText(*m_caption, Qt::ElideRight, captionRect.width()));
    }
}
