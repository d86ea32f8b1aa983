#include "selectchip.h"

#include "clickguard.h"
#include "fonts.h"
#include "kit.h"
#include "theme.h"
#include "tint.h"

#include <QPainter>

namespace {
QFont detailFont() { return Fonts::ui(11); }
constexpr int hPad = 12, vPad = 7, gap = 8, spinnerWidth = 14;
}

SelectChip::SelectChip(SelectChipArgs args, QWidget* parent)
    : QAbstractButton(parent), m_title(std::move(args.title)), m_detail(std::move(args.detail)),
      m_on(args.on), m_busy(args.busy), m_stacked(args.stacked), m_ticker(new SpinTicker(this))
{
    setCheckable(true);
    setChecked(m_on);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(m_stacked ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                       m_stacked ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(m_stacked);
    setSizePolicy(policy);
    m_ticker->setSpinning(m_busy);
    // Its spinner only tells that something runs; the chip still takes presses.
    ClickGuard::guard(this);
    refreshAccessibility();
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void SelectChip::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    setChecked(on);
    updateGeometry();
    update();
}

void SelectChip::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    m_ticker->setSpinning(busy);
    updateGeometry();
    update();
}

void SelectChip::setDetail(std::optional<QString> detail)
{
    m_detail = std::move(detail);
    refreshAccessibility();
    updateGeometry();
    update();
}

void SelectChip::refreshAccessibility()
{
    setAccessibleName(hasDetail() ? m_title + QStringLiteral(", ") + *m_detail : m_title);
}

QFont SelectChip::titleFont() const
{
    return Fonts::ui(13, m_on ? Fonts::Weight::semibold : Fonts::Weight::regular);
}

SelectChip::Look SelectChip::look() const
{
    const bool dark = Theme::instance().isDark();
    Look l;
    l.title = (m_on ? Tint::selectedText(this) : Ink::proseDim).resolve(dark);
    l.semibold = m_on;
    l.fill = (m_on ? Tint::selectedFill(this) : Ink::raised).resolve(dark);
    l.outline = (m_on ? Tint::selectedOutline(this) : Ink::hairline).resolve(dark);
    l.opacity = isEnabled() ? 1.0 : 0.4;
    l.showsSpinner = m_busy;
    return l;
}

QSize SelectChip::sizeHint() const
{
    // Measured in the heavier weight the title takes when on, so a chip keeps
    // its width as it is turned on and off.
    const QFontMetricsF title(Fonts::ui(13, Fonts::Weight::semibold));
    const QFontMetricsF detail(detailFont());
    // Whole pixels, with room for the fractional advance.
    int textWidth = qCeil(title.horizontalAdvance(m_title)) + 1;
    int textHeight = qCeil(title.height());
    if (hasDetail()) {
        textWidth = qMax(textWidth, qCeil(detail.horizontalAdvance(*m_detail)) + 1);
        textHeight += 2 + qCeil(detail.height());
    }
    const int width = hPad + textWidth + gap + (m_busy ? spinnerWidth : 0) + hPad;
    return {width, qMax(32, textHeight + 2 * vPad)};
}

QSize SelectChip::minimumSizeHint() const
{
    if (!m_stacked)
        return sizeHint();
    return {hPad * 2 + gap + 40, 32};
}

int SelectChip::textWidthFor(int width) const
{
    return qMax(1, width - 2 * hPad - gap - (m_busy ? spinnerWidth : 0));
}

int SelectChip::heightForWidth(int width) const
{
    const QFontMetrics title(titleFont());
    int textHeight = title.height();
    if (hasDetail()) {
        const QRect r = QFontMetrics(detailFont()).boundingRect(QRect(0, 0, textWidthFor(width), 100000),
                                                                  Qt::TextWordWrap | Qt::AlignLeft, *m_detail);
        textHeight += 2 + r.height();
    }
    return qMax(32, textHeight + 2 * vPad);
}

void SelectChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool dark = Theme::instance().isDark();
    const Look l = look();
    p.setOpacity(l.opacity);
    Kit::fillRounded(p, rect(), 8, l.fill);
    Kit::strokeRounded(p, rect(), 8, l.outline);

    const QFontMetrics title(titleFont());
    const QFontMetrics detail(detailFont());
    const int textWidth = m_stacked ? textWidthFor(width())
                                    : qMax(1, width() - 2 * hPad - gap - (m_busy ? spinnerWidth : 0));
    int textHeight = title.height();
    QRect detailRect;
    if (hasDetail()) {
        const int dh = m_stacked ? detail.boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, *m_detail).height()
                                 : detail.height();
        textHeight += 2 + dh;
        detailRect = QRect(hPad, 0, textWidth, dh);
    }
    const int top = (height() - textHeight) / 2;
    p.setFont(titleFont());
    p.setPen(l.title);
    p.drawText(QRect(hPad, top, textWidth, title.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               title.elidedText(m_title, Qt::ElideRight, textWidth));
    if (hasDetail()) {
        detailRect.moveTop(top + title.height() + 2);
        p.setFont(detailFont());
        p.setPen((m_on ? Ink::proseDim : Ink::muted).resolve(dark));
        if (m_stacked)
            p.drawText(detailRect, Qt::AlignLeft | Qt::TextWordWrap, *m_detail);
        else
            p.drawText(detailRect, Qt::AlignLeft | Qt::TextSingleLine, detail.elidedText(*m_detail, Qt::ElideRight, textWidth));
    }
    if (l.showsSpinner) {
        const QRectF box(width() - hPad - spinnerWidth, (height() - spinnerWidth) / 2.0, spinnerWidth, spinnerWidth);
        Kit::paintSpinner(p, box, Ink::muted.resolve(dark));
    }
}
