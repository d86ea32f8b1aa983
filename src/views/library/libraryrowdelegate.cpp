#include "library/libraryrowdelegate.h"

#include "fonts.h"
#include "ink.h"
#include "kit.h"
#include "prose.h"
#include "library/librarymodel.h"
#include "library/relativetext.h"
#include "symbols.h"
#include "theme.h"

#include <QPainter>
#include <QTextLayout>

namespace {

QFont titleFont() { return Fonts::prose(TypeScale::lead, Fonts::Weight::semibold); }
QFont blurbFont() { return Fonts::ui(TypeScale::note); }
// The count shares the meta line's one font.
QFont countFont() { return Fonts::ui(10.5); }
QFont metaFont() { return Fonts::ui(10.5); }

const int kPadV = 6;
const int kPadH = 12;
const int kInset = 2;
const int kGap = 5;
const int kMeta = 14;
const int kChevron = 11;
// The chevron's icon is drawn in a larger box than the room it takes: the
// icon's stroke fills a quarter of its box's width and half its height, and
// drawn in 11 pixels it came out a 6-pixel mark too thin to read on the light
// page (about 2.5:1). In this box it stands 9 pixels tall with a 1.5-pixel
// stroke, a semibold chevron, as readable as the row's text beside it.
const int kChevronBox = 18;

int blurbLine()
{
    return QFontMetrics(blurbFont()).lineSpacing();
}

// The runs as one line of text with their styles: emphasis in italic, strong
// in bold; line breaks and tabs become spaces (a row's blurb is one paragraph).
QString styledText(const Prose::Runs& runs, QList<QTextLayout::FormatRange>& formats)
{
    QString text;
    for (const Prose::Run& run : runs) {
        if (run.intent != Prose::Intent::plain) {
            QTextCharFormat style;
            if (run.intent == Prose::Intent::emphasized)
                style.setFontItalic(true);
            else
                style.setFontWeight(QFont::Bold);
            formats.append({int(text.size()), int(run.text.size()), style});
        }
        text += run.text;
    }
    for (QChar& c : text)
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    return text;
}

// Draws up to two lines of the styled blurb in `width` from `origin`, the
// second line cut with an ellipsis when more is left.
void drawBlurb(QPainter* painter, const Prose::Runs& runs, const QFont& font, QPointF origin, qreal width,
               int lineHeight)
{
    if (runs.isEmpty() || width <= 0)
        return;
    QList<QTextLayout::FormatRange> formats;
    const QString text = styledText(runs, formats);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The runs' fonts are made afresh for each layout; the faces are held
    // between paints, so a repaint finds them without looking them up again.
    for (const QTextLayout::FormatRange& range : std::as_const(formats))
        Fonts::holdRunFace(font, range.format);
    QTextLayout layout(text, font);
    layout.setTextOption(option);
    layout.setFormats(formats);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (!first.isValid()) {
        layout.endLayout();
        return;
    }
    first.setLineWidth(width);
    first.setPosition(QPointF(0, 0));
    layout.endLayout();
    layout.draw(painter, origin);

    // The rest, on one line: cut before what does not fit, with an ellipsis.
    int restStart = first.textStart() + first.textLength();
    while (restStart < text.size() && text.at(restStart) == u' ')
        ++restStart;
    if (restStart >= text.size())
        return;
    QList<QTextLayout::FormatRange> restFormats;
    for (QTextLayout::FormatRange range : formats) {
        const int from = std::max(range.start, restStart);
        const int to = range.start + range.length;
        if (to <= from)
            continue;
        range.start = from - restStart;
        range.length = to - from;
        restFormats.append(range);
    }
    const QString rest = text.mid(restStart);
    const QString ellipsis = QStringLiteral("…");
    const QFontMetricsF metrics(font);
    QTextLayout second(rest, font);
    second.setTextOption(option);
    second.setFormats(restFormats);
    second.beginLayout();
    QTextLine line = second.createLine();
    line.setLineWidth(width);
    const bool fits = line.textLength() >= rest.size();
    if (!fits)
        line.setLineWidth(std::max<qreal>(1, width - metrics.horizontalAdvance(ellipsis)));
    line.setPosition(QPointF(0, 0));
    second.endLayout();
    const QPointF at = origin + QPointF(0, lineHeight);
    second.draw(painter, at);
    if (!fits) {
        painter->setFont(font);
        painter->drawText(QPointF(at.x() + line.naturalTextWidth(), at.y() + line.ascent()), ellipsis);
    }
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

QString LibraryRowDelegate::shownText(const QString& text)
{
    QString shown;
    for (const Prose::Run& run : Prose::attributed(text))
        shown += run.text;
    return shown;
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
    t.blurb = shownText(blurb(summary));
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
    const QPointF chevronMiddle(content.right() - kChevron / 2.0, content.center().y());
    const QRectF chevron(chevronMiddle - QPointF(kChevronBox / 2.0, kChevronBox / 2.0), QSizeF(kChevronBox, kChevronBox));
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
    drawBlurb(painter, Prose::attributed(blurb(*summary)), blurbFont(), QPointF(content.left(), y), width, line);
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
