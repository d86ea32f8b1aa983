#include "library/libraryrowdelegate.h"

#include "fonts.h"
#include "ink.h"
#include "kit.h"
#include "library/librarymodel.h"
#include "library/relativetext.h"
#include "symbols.h"
#include "theme.h"

#include <QPainter>
#include <QTextLayout>

namespace {

QFont titleFont() { return Fonts::prose(15, Fonts::Weight::semibold); }
QFont blurbFont() { return Fonts::ui(12); }
// The count shares the meta line's one font.
QFont countFont() { return Fonts::ui(10.5); }
QFont metaFont() { return Fonts::ui(10.5); }

const int kPadV = 6;
const int kPadH = 12;
const int kInset = 2;
const int kGap = 5;
const int kMeta = 14;
const int kChevron = 11;

int blurbLine()
{
    return QFontMetrics(blurbFont()).lineSpacing();
}

// Up to two lines of `text` in `width`, the second elided.
QStringList twoLines(const QString& text, const QFont& font, qreal width)
{
    QStringList lines;
    if (text.isEmpty() || width <= 0)
        return lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (!first.isValid()) {
        layout.endLayout();
        return lines;
    }
    first.setLineWidth(width);
    const int firstEnd = first.textStart() + first.textLength();
    layout.endLayout();
    lines << text.mid(0, firstEnd).trimmed();
    const QString rest = text.mid(firstEnd).simplified();
    if (!rest.isEmpty())
        lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
    return lines;
}

} // namespace

QString LibraryRowDelegate::title(const HostAPI::StorySummary& summary)
{
    return summary.title.isEmpty() ? QStringLiteral("Untitled") : summary.title;
}

QString LibraryRowDelegate::blurb(const HostAPI::StorySummary& summary)
{
    const QString excerpt = summary.lastExcerpt.trimmed();
    return excerpt.isEmpty() ? summary.premise.trimmed() : excerpt;
}

QString LibraryRowDelegate::passageCount(qint64 turns)
{
    return turns == 1 ? QStringLiteral("1 passage") : QString::number(turns) + QStringLiteral(" passages");
}

LibraryRowDelegate::Texts LibraryRowDelegate::texts(const HostAPI::StorySummary& summary, const QDateTime& now,
                                                    const QLocale& locale)
{
    Texts t;
    t.title = title(summary);
    t.blurb = blurb(summary);
    t.count = passageCount(summary.turnCount);
    t.updated = relativeText(summary.updatedAt, now, locale);
    t.accessible = t.title + QStringLiteral(". ") + t.count + QStringLiteral(". Updated ") + t.updated + u'.';
    return t;
}

LibraryRowDelegate::LibraryRowDelegate(Clock& clock, QObject* parent) : QStyledItemDelegate(parent), m_clock(clock) {}

int LibraryRowDelegate::rowHeight()
{
    return kInset + kPadV + QFontMetrics(titleFont()).height() + kGap + 2 * blurbLine() + kGap + kMeta + kPadV + kInset;
}

QSize LibraryRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return {option.rect.width() > 0 ? option.rect.width() : 240, rowHeight()};
}

void LibraryRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const LibraryModel*>(index.model());
    const HostAPI::StorySummary* summary = model ? model->summary(index) : nullptr;
    if (!summary)
        return;
    const bool dark = Theme::instance().isDark();
    const AccentPalette& accent = Theme::instance().palette();
    const bool selected = option.state & QStyle::State_Selected;
    const bool pointed = option.state & QStyle::State_MouseOver;
    const Texts t = texts(*summary, m_clock.now(), QLocale());

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF band = QRectF(option.rect).adjusted(0, kInset, 0, -kInset);
    // The selection: an accent wash and a bar at the leading edge.
    if (selected) {
        Kit::fillRounded(*painter, band, 8, accent.base.withOpacity(0.12).resolve(dark));
        const QRectF bar(band.left(), band.top() + 4, 3, band.height() - 8);
        Kit::fillRounded(*painter, bar, 1.5, accent.base.resolve(dark));
    }
    if (pointed)
        Kit::fillRounded(*painter, band, 8, accent.base.withOpacity(0.07).resolve(dark));

    const QRectF content = QRectF(option.rect).adjusted(kPadH, kInset + kPadV, -kPadH, -kInset - kPadV);
    const QRectF chevron(content.right() - kChevron, content.center().y() - kChevron / 2.0, kChevron, kChevron);
    Symbols::paint(painter, chevron, QStringLiteral("chevron.right"),
                   (pointed || selected ? accent.base : Ink::muted).resolve(dark));
    const qreal width = content.width() - kChevron - 8;
    qreal y = content.top();

    const QFontMetricsF titleMetrics(titleFont());
    painter->setFont(titleFont());
    painter->setPen(Ink::prose.resolve(dark));
    painter->drawText(QRectF(content.left(), y, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(t.title, Qt::ElideRight, width));
    y += titleMetrics.height() + kGap;

    const QColor secondary = (selected ? Ink::proseDim : Ink::muted).resolve(dark);
    painter->setFont(blurbFont());
    painter->setPen(secondary);
    const int line = blurbLine();
    const QStringList lines = twoLines(t.blurb, blurbFont(), width);
    for (int i = 0; i < lines.size(); ++i)
        painter->drawText(QRectF(content.left(), y + i * line, width, line), Qt::AlignLeft | Qt::AlignVCenter,
                          lines[i]);
    // Always two lines tall, however short the blurb.
    y += 2 * line + kGap;

    const QRectF meta(content.left(), y, width, kMeta);
    qreal x = meta.left();
    painter->setFont(countFont());
    painter->drawText(QRectF(x, meta.top(), width, kMeta), Qt::AlignLeft | Qt::AlignVCenter, t.count);
    x += QFontMetricsF(countFont()).horizontalAdvance(t.count) + 6;
    painter->setFont(metaFont());
    const QFontMetricsF metaMetrics(metaFont());
    painter->drawText(QRectF(x, meta.top(), width, kMeta), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("·"));
    x += metaMetrics.horizontalAdvance(QStringLiteral("·")) + 6;
    const qreal photo = summary->hasImage ? 10 + 4 : 0;
    const qreal room = qMax(0.0, meta.right() - photo - x);
    painter->drawText(QRectF(x, meta.top(), room, kMeta), Qt::AlignLeft | Qt::AlignVCenter,
                      metaMetrics.elidedText(t.updated, Qt::ElideRight, room));
    if (summary->hasImage)
        Symbols::paint(painter, QRectF(meta.right() - 10, meta.top() + 2, 10, 10), QStringLiteral("photo"), secondary);
    painter->restore();
}
