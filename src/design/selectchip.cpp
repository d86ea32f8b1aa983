/*
 * Draws a selectable chip and measures the room it needs, with presses reported but never changing
 * its state. The setters store a value, then ask for a new layout, a repaint or both, and some
 * also emit naturalWidthChanged() so that a group can even out its chips. Sizing and painting
 * share the same padding, mark, text and spinner sums, so a change to one has to be made in the
 * others. The static paint functions lend the same ground and mark to tiles that are not chips.
 */
#include "selectchip.h"

#include "clickguard.h"
#include "fonts.h"
#include "kit.h"
#include "theme.h"
#include "tint.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
QFont detailFont() { return Fonts::ui(TypeScale::caption); }
constexpr int vPad = 7, spinnerWidth = 14, markSize = SelectChip::markSize;

// What assistive technology reads: a radio button, or a toggle button where
// several chips may be on, checked while on. Its actions press the chip as a
// click does, so the chip's screen decides what happens; the stock
// interface of a checkable button would flip its state and tell nobody.
class SelectChipAccessible final : public QAccessibleWidget {
public:
    explicit SelectChipAccessible(SelectChip* chip) : QAccessibleWidget(chip, QAccessible::RadioButton) {}

    QAccessible::Role role() const override
    {
        return chip()->mark() == SelectChip::Mark::radio ? QAccessible::RadioButton : QAccessible::Button;
    }
    // Checked is read from isOn(), the state the chip's owner sets, and the remaining flags come
    // from the stock widget interface.
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = chip()->isOn();
        return s;
    }
    QStringList actionNames() const override { return {pressAction(), toggleAction()}; }
    void doAction(const QString& name) override
    {
        if ((name == pressAction() || name == toggleAction()) && chip()->isEnabled() &&
            !ClickGuard::isBusy(chip()))
            chip()->click();
    }

private:
    SelectChip* chip() const { return static_cast<SelectChip*>(widget()); }
};

void installChipAccessibility()
{
    // The initialiser of a function's static runs once, so the first chip installs the factory and
    // later chips add no second one.
    static const bool factory = [] {
        QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
            if (auto* chip = qobject_cast<SelectChip*>(object))
                return new SelectChipAccessible(chip);
            // Null tells Qt that this factory does not serve the object, so the search for an
            // interface goes on elsewhere.
            return nullptr;
        });
        return true;
    }();
    Q_UNUSED(factory);
}
} // namespace

SelectChip::SelectChip(SelectChipArgs args, QWidget* parent)
    : QAbstractButton(parent), m_title(std::move(args.title)), m_detail(std::move(args.detail)),
      m_on(args.on), m_busy(args.busy), m_stacked(args.stacked), m_ticker(new SpinTicker(this))
{
    installChipAccessibility();
    setCheckable(true);
    // Qt ignores setChecked() on a button that is not checkable, so this has to follow
    // setCheckable().
    setChecked(m_on);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(m_stacked ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                       m_stacked ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    // Height depends on width just for stacked chips, whose detail wraps; the others keep their
    // hinted size in both directions.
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
    // Stored before setChecked(), which emits toggled() at once, so a slot that asks isOn()
    // already gets the new state.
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
    // The spinner and its gap add 22 pixels, or 19 when compact. The signal comes last, so a
    // listener that calls naturalWidth() gets the new figure.
    emit naturalWidthChanged();
}

// Both nullopt and an empty string mean no detail line, as hasDetail() tests for the two.
void SelectChip::setDetail(std::optional<QString> detail)
{
    m_detail = std::move(detail);
    refreshAccessibility();
    updateGeometry();
    update();
    emit naturalWidthChanged();
}

void SelectChip::setMark(Mark mark)
{
    if (mark == m_mark)
        return;
    m_mark = mark;
    update();
}

// The least width counts in sizeHint() but not in naturalWidth(). A group can therefore set it in
// answer to naturalWidthChanged() without setting off that signal again.
void SelectChip::setLeastWidth(int width)
{
    if (width == m_leastWidth)
        return;
    m_leastWidth = width;
    updateGeometry();
}

void SelectChip::refreshAccessibility()
{
    // The title "Gentle" with the detail "Rules bend" is heard as "Gentle, Rules bend".
    setAccessibleName(hasDetail() ? m_title + QStringLiteral(", ") + *m_detail : m_title);
}

QFont SelectChip::titleFont() const
{
    return Fonts::ui(TypeScale::body, m_on ? Fonts::Weight::semibold : Fonts::Weight::regular);
}

// Resolves the state and the current theme into plain values, which paintEvent() draws from. The
// title's weight is the exception: painting takes it from titleFont(), which follows the same m_on
// as the semibold field here.
SelectChip::Look SelectChip::look() const
{
    const bool dark = Theme::instance().isDark();
    Look l;
    l.title = (m_on ? Tint::selectedText(this) : Ink::proseDim).resolve(dark);
    l.semibold = m_on;
    l.fill = (m_on ? Tint::selectedFill(this) : Ink::raised).resolve(dark);
    l.outline = (m_on ? Tint::selectedOutline(this) : Ink::hairline).resolve(dark);
    l.outlineWidth = m_on ? Tint::selectedOutlineWidth : 1.0;
    l.mark = m_mark;
    l.markFilled = m_on;
    l.markColor = (m_on ? Tint::selectedMark(this) : Ink::muted).resolve(dark);
    l.opacity = isEnabled() ? 1.0 : 0.4;
    l.showsSpinner = m_busy;
    return l;
}

int SelectChip::padding() const
{
    return m_compact ? 7 : 12;
}

int SelectChip::spacing() const
{
    return m_compact ? 5 : 8;
}

void SelectChip::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    updateGeometry();
    update();
    emit naturalWidthChanged();
}

int SelectChip::naturalWidth() const
{
    // Measured in the heavier weight the title takes when on, so a chip keeps
    // its width as it is turned on and off.
    // Whole pixels, with room for the fractional advance. The title is the
    // chip's for life: measured once (a group of one width asks each of its
    // chips again as every chip joins it).
    if (m_titleWidth < 0) {
        const QFontMetricsF title(Fonts::ui(TypeScale::body, Fonts::Weight::semibold));
        // Only the text's own width is kept, so setCompact() and setBusy() need not clear it. The
        // initial -1 marks it as not yet measured, since a real width is at least 1.
        m_titleWidth = qCeil(title.horizontalAdvance(m_title)) + 1;
    }
    int textWidth = m_titleWidth;
    if (hasDetail())
        textWidth = qMax(textWidth, qCeil(QFontMetricsF(detailFont()).horizontalAdvance(*m_detail)) + 1);
    // With a text width of 60 this gives 12 + 14 + 8 + 60 + 12 = 106, and 128 with the spinner.
    return padding() + markSize + spacing() + textWidth + (m_busy ? spacing() + spinnerWidth : 0) + padding();
}

// Counts the detail as a single line; heightForWidth() is the one that allows for wrapping. A
// title 18 high gives 18 + 14 = 32, and a detail 15 high brings it to 49.
int SelectChip::naturalHeight() const
{
    const QFontMetricsF title(Fonts::ui(TypeScale::body, Fonts::Weight::semibold));
    int textHeight = qCeil(title.height());
    if (hasDetail())
        textHeight += 2 + qCeil(QFontMetricsF(detailFont()).height());
    return qMax(32, textHeight + 2 * vPad);
}

void SelectChip::setLeastHeight(int height)
{
    if (height == m_leastHeight)
        return;
    m_leastHeight = height;
    updateGeometry();
}

QSize SelectChip::sizeHint() const
{
    return {qMax(naturalWidth(), m_leastWidth), qMax(naturalHeight(), m_leastHeight)};
}

QSize SelectChip::minimumSizeHint() const
{
    if (!m_stacked)
        return sizeHint();
    // A stacked chip can shrink until 40 pixels are left for text, 86 in all at the normal
    // padding, because its detail wraps and its title is elided.
    return {padding() * 2 + markSize + spacing() + 40, qMax(32, m_leastHeight)};
}

// The reverse of the sum in naturalWidth(): a chip 106 wide without a spinner leaves 60 for text.
// The floor of 1 keeps the width positive when the chip is narrower than its fixed parts.
int SelectChip::textWidthFor(int width) const
{
    return qMax(1, width - 2 * padding() - markSize - spacing() - (m_busy ? spacing() + spinnerWidth : 0));
}

int SelectChip::heightForWidth(int width) const
{
    const QFontMetrics title(titleFont());
    int textHeight = title.height();
    if (hasDetail()) {
        // The height of 100000 only keeps the rectangle from limiting the text. paintEvent() wraps
        // at the same textWidthFor() width, so the lines it draws match the height asked for here.
        const QRect r = QFontMetrics(detailFont()).boundingRect(QRect(0, 0, textWidthFor(width), 100000),
                                                                  Qt::TextWordWrap | Qt::AlignLeft, *m_detail);
        textHeight += 2 + r.height();
    }
    return std::max({32, textHeight + 2 * vPad, m_leastHeight});
}

void SelectChip::paintGround(QPainter& painter, const QWidget* tile, const QRectF& rect, bool on, bool hovered)
{
    const bool dark = Theme::instance().isDark();
    Kit::fillRounded(painter, rect, 8, (on ? Tint::selectedFill(tile) : Ink::raised).resolve(dark));
    // Being on outranks hovering, so a chosen tile keeps its edge under the pointer.
    const AdaptiveColor edge = on ? Tint::selectedOutline(tile) : hovered ? Ink::hairlineLit : Ink::hairline;
    Kit::strokeRounded(painter, rect, 8, edge.resolve(dark), on ? Tint::selectedOutlineWidth : 1.0);
}

void SelectChip::paintMark(QPainter& painter, const QWidget* tile, const QRectF& box, Mark mark, bool on)
{
    // The private overload takes a ready colour, which lets paintEvent() pass the one already
    // worked out in look().
    paintMark(painter, box, mark, on, (on ? Tint::selectedMark(tile) : Ink::muted).resolve(Theme::instance().isDark()));
}

void SelectChip::paintMark(QPainter& p, const QRectF& box, Mark mark, bool filled, const QColor& color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // A pen of 1.5 spreads 0.75 to each side of its path, so this inset keeps the outline inside
    // the box.
    const QRectF ring = box.adjusted(0.75, 0.75, -0.75, -0.75);
    if (mark == Mark::radio) {
        p.setPen(QPen(color, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(ring);
        if (filled) {
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(box.center(), 3.5, 3.5);
        }
    } else if (filled) {
        // A filled box with the check cut out in the page colour.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(box, 3.5, 3.5);
        QPainterPath check;
        // In a box of 14 the check runs from (3.5, 7.5) down to (6, 10.5) and up to (11, 4). The
        // offsets are fixed pixels and do not scale with the box.
        check.moveTo(box.left() + 3.5, box.center().y() + 0.5);
        check.lineTo(box.left() + 6, box.bottom() - 3.5);
        check.lineTo(box.right() - 3, box.top() + 4);
        p.setPen(QPen(Ink::page.resolve(Theme::instance().isDark()), 1.75, Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(check);
    } else {
        p.setPen(QPen(color, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(ring, 3, 3);
    }
    p.restore();
}

void SelectChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool dark = Theme::instance().isDark();
    const Look l = look();
    // Set ahead of the first fill so that the 0.4 of a disabled chip applies to the ground as well
    // as to the text and mark.
    p.setOpacity(l.opacity);
    Kit::fillRounded(p, rect(), 8, l.fill);
    Kit::strokeRounded(p, rect(), 8, l.outline, l.outlineWidth);

    const QFontMetrics title(titleFont());
    const QFontMetrics detail(detailFont());
    const int textLeft = padding() + markSize + spacing();
    const int textWidth = textWidthFor(width());
    int textHeight = title.height();
    QRect detailRect;
    if (hasDetail()) {
        // A stacked chip measures the wrapped detail, while any other has one line that is elided
        // to fit.
        const int dh = m_stacked ? detail.boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, *m_detail).height()
                                 : detail.height();
        textHeight += 2 + dh;
        detailRect = QRect(textLeft, 0, textWidth, dh);
    }
    // The title and detail are centred as one block. In a chip 49 high with lines of 18 and 15,
    // the block is 35 high and starts at 7, which puts the mark at 9 and the detail at 27.
    const int top = (height() - textHeight) / 2;
    // The mark stands beside the title line.
    paintMark(p, QRectF(padding(), top + (title.height() - markSize) / 2.0, markSize, markSize), l.mark, l.markFilled,
              l.markColor);
    p.setFont(titleFont());
    p.setPen(l.title);
    p.drawText(QRect(textLeft, top, textWidth, title.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               title.elidedText(m_title, Qt::ElideRight, textWidth));
    if (hasDetail()) {
        // The detail's top can be set only now, since the block's top depends on the detail's
        // height.
        detailRect.moveTop(top + title.height() + 2);
        p.setFont(detailFont());
        p.setPen((m_on ? Ink::proseDim : Ink::muted).resolve(dark));
        if (m_stacked)
            p.drawText(detailRect, Qt::AlignLeft | Qt::TextWordWrap, *m_detail);
        else
            p.drawText(detailRect, Qt::AlignLeft | Qt::TextSingleLine, detail.elidedText(*m_detail, Qt::ElideRight, textWidth));
    }
    if (l.showsSpinner) {
        // Stands in the room textWidthFor() held back: in a busy chip 128 wide the text ends at 94
        // and the spinner spans 102 to 116.
        const QRectF box(width() - padding() - spinnerWidth, (height() - spinnerWidth) / 2.0, spinnerWidth, spinnerWidth);
        Kit::paintSpinner(p, box, Ink::muted.resolve(dark));
    }
}
