#include "picker.h"

#include "fonts.h"
#include "kit.h"
#include "symbols.h"
#include "theme.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QtMath>

namespace {
constexpr int kPickerPad = 12, kPickerChevron = 14, kPickerGap = 8, kPickerHeight = 32;
}

Picker::Picker(QWidget* parent) : QComboBox(parent)
{
    setFont(Fonts::ui(13));
    setCursor(Qt::PointingHandCursor);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    view()->setFont(font());
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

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

QSize Picker::sizeHint() const
{
    const QFontMetricsF fm(font());
    qreal widest = fm.horizontalAdvance(placeholderText());
    for (int i = 0; i < count(); ++i)
        widest = qMax(widest, fm.horizontalAdvance(itemText(i)));
    return {kPickerPad + qCeil(widest) + 1 + kPickerGap + kPickerChevron + kPickerPad,
            qMax(kPickerHeight, qCeil(fm.height()) + 12)};
}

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
    const QRectF chevron(rtl ? kPickerPad : width() - kPickerPad - kPickerChevron, (height() - kPickerChevron) / 2.0,
                         kPickerChevron, kPickerChevron);
    Symbols::paint(&p, chevron, QStringLiteral("chevron.up.chevron.down"), l.chevron);
    const QRectF textBox(rtl ? kPickerPad + kPickerChevron + kPickerGap : kPickerPad, 0,
                         width() - 2 * kPickerPad - kPickerChevron - kPickerGap, height());
    const QString shown = currentIndex() >= 0 ? currentText() : placeholderText();
    p.setFont(font());
    p.setPen(currentIndex() >= 0 ? l.text : l.chevron);
    p.drawText(textBox,
               Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine,
               QFontMetricsF(font()).elidedText(shown, Qt::ElideRight, textBox.width()));
}

void Picker::enterEvent(QEnterEvent* event)
{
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
