/*
 * Measures and paints two wrapped texts, one above the other. The height given to the layout and
 * the place of the second text in paintEvent() come from the same measuring functions, so fonts
 * and wrapping must stay alike in both, or the texts would overlap or be cut.
 */
#include "emptystate.h"

#include "fonts.h"
#include "ink.h"
#include "kit.h"
#include "theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
int wrappedHeight(const QFont& font, const QString& text, int width)
{
    // Zero for no text is what lets heightForWidth() leave out the gap. Otherwise the rectangle
    // below is so tall that only the width limits the wrapping.
    if (text.isEmpty())
        return 0;
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, qMax(width, 1), 1000000), Qt::TextWordWrap, text)
        .height();
}
} // namespace

QFont EmptyState::titleFont() { return Fonts::prose(TypeScale::lead, Fonts::Weight::semibold); }
QFont EmptyState::detailFont() { return Fonts::ui(TypeScale::note); }

EmptyState::EmptyState(EmptyStateArgs args, QWidget* parent)
    : QWidget(parent), m_title(std::move(args.title)), m_detail(std::move(args.detail))
{
    Kit::identified(this, args.identifier);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setTexts(m_title, m_detail);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void EmptyState::setTexts(const QString& title, const QString& detail)
{
    m_title = title;
    m_detail = detail;
    setAccessibleName(m_detail.isEmpty() ? m_title : m_title + u' ' + m_detail);
    updateGeometry();
    update();
}

int EmptyState::titleHeight(int width) const { return wrappedHeight(titleFont(), m_title, width); }
int EmptyState::detailHeight(int width) const { return wrappedHeight(detailFont(), m_detail, width); }

int EmptyState::heightForWidth(int width) const
{
    const int detail = detailHeight(width);
    // A title 24 high over a detail of 34 gives 24 + 5 + 34 = 63; without a detail it is 24.
    return titleHeight(width) + (detail > 0 ? gap + detail : 0);
}

QSize EmptyState::sizeHint() const
{
    // As wide as the longer line asks, up to a readable measure.
    const int wanted = qMax(QFontMetrics(titleFont()).horizontalAdvance(m_title),
                            QFontMetrics(detailFont()).horizontalAdvance(m_detail)) + 1;
    // Wanted widths of 30, 201 and 600 become 80, 201 and 380; beyond 380 the text wraps and the
    // height grows instead.
    const int width = qBound(80, wanted, 380);
    return {width, heightForWidth(width)};
}

QSize EmptyState::minimumSizeHint() const { return {80, heightForWidth(80)}; }

void EmptyState::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool dark = Theme::instance().isDark();
    const int top = titleHeight(width());
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    p.setFont(titleFont());
    p.setPen(Ink::proseDim.resolve(dark));
    p.drawText(QRect(0, 0, width(), top), flags, m_title);
    if (m_detail.isEmpty())
        return;
    p.setFont(detailFont());
    p.setPen(Ink::muted.resolve(dark));
    p.drawText(QRect(0, top + gap, width(), height() - top - gap), flags, m_detail);
}
