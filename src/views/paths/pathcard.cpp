/*
 * Measures and paints the card for one story path, and supplies its wording. Both `height` and
 * `paint` take their text from `blocks` and wrap it through `layOut` at the card's width less its
 * padding, so a card has to be painted at the width it was measured for or its lines may break
 * differently. `look` picks the colours and outline apart from the text. Nothing is kept here
 * between calls: each one builds its blocks and layouts again from the node.
 */
#include "pathcard.h"

#include "fonts.h"
#include "kit.h"
#include "prose.h"
#include "symbols.h"
#include "tint.h"
#include "theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <memory>
#include <vector>

namespace PathCard {

namespace {

// Taken off both sides, so a card 300 wide leaves 272 for text.
const qreal kPadding = 14;
const qreal kSpacing = 9;
const qreal kMarkerGap = 7;
const qreal kMarkerSize = 9;

// Only a count of exactly 1 takes the singular; 0 gives "0 passages".
QString plural(qint64 count, const QString& one, const QString& many)
{
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? one : many);
}

// One piece of text laid out at a width, at most `maxLines` lines (0: no limit).
struct Block {
    QString text;
    QFont font;
    // Stays unresolved until `paint` asks for the actual colour.
    AdaptiveColor color;
    int maxLines = 0;
    qreal indent = 0; // room left before the text on every line
    QList<QTextLayout::FormatRange> formats = {}; // emphasis, drawn as the preview draws it
};

// `lines` and `height` cover only the lines that were kept; when `cut` is set, the layout also
// holds one line beyond them.
struct Laid {
    std::unique_ptr<QTextLayout> layout;
    qreal height = 0;
    int lines = 0;
    bool cut = false;
};

Laid layOut(const Block& block, qreal width)
{
    Laid laid;
    laid.layout = std::make_unique<QTextLayout>(block.text, block.font);
    QTextOption option;
    // A word too long for the line is broken inside rather than running past the card's edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    laid.layout->setTextOption(option);
    // The runs' fonts are made afresh for each layout; their faces are held
    // between paints, so a repaint finds them without looking them up again.
    for (const QTextLayout::FormatRange& range : block.formats)
        Fonts::holdRunFace(block.font, range.format);
    laid.layout->setFormats(block.formats);
    // Keeps the layout data after `endLayout`, which would otherwise drop most of it before
    // `paint` draws.
    laid.layout->setCacheEnabled(true);
    laid.layout->beginLayout();
    qreal y = 0;
    // Keeps the width positive on a card narrower than its padding and indent.
    const qreal lineWidth = std::max<qreal>(1, width - block.indent);
    while (true) {
        QTextLine line = laid.layout->createLine();
        if (!line.isValid())
            break;
        // The cut shows only when text remains for a line past the limit: with a limit of 2, a
        // valid third line sets `cut` while `lines` stays 2. That extra line gets no position, so
        // a cut block must be drawn line by line and not as a whole layout.
        if (block.maxLines > 0 && laid.lines == block.maxLines) {
            line.setLineWidth(lineWidth);
            laid.cut = true;
            break;
        }
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(block.indent, y));
        y += line.height();
        ++laid.lines;
    }
    laid.layout->endLayout();
    laid.height = y;
    return laid;
}

// The excerpt as the preview shows it: its emphasis marks drawn, not printed.
Block excerptBlock(const QString& excerpt)
{
    Block block{QString(), Fonts::prose(TypeScale::lead), Ink::proseDim, 2};
    for (const Prose::Run& run : Prose::attributed(excerpt)) {
        if (run.intent != Prose::Intent::plain) {
            QTextLayout::FormatRange range;
            // The offset is the length of the text gathered so far, so the run's own text must be
            // appended afterwards. "He " followed by an emphasized "ran" gives start 3, length 3.
            range.start = int(block.text.size());
            range.length = int(run.text.size());
            range.format.setFontItalic(run.intent == Prose::Intent::emphasized);
            if (run.intent == Prose::Intent::stronglyEmphasized)
                range.format.setFontWeight(QFont::Bold);
            block.formats.append(range);
        }
        block.text += run.text;
    }
    return block;
}

// The order here is the order down the card. The title must stay first: `paint` sets the marker
// beside block 0, and only that block is indented, by 9 + 7 = 16, to make room for it.
std::vector<Block> blocks(const Domain::StoryPath& node, bool current)
{
    std::vector<Block> out;
    out.push_back({node.title, Fonts::prose(19), Ink::prose, 0, kMarkerSize + kMarkerGap});
    if (current)
        out.push_back({QStringLiteral("You are here"),
                       Fonts::ui(TypeScale::caption, Fonts::Weight::semibold), Ink::ember});
    out.push_back({originLabel(node), Fonts::ui(TypeScale::caption), Ink::muted});
    // The origin's title gets its own line only from depth 5 on, and only when there is an origin
    // to read.
    if (node.depth >= 5 && node.origin)
        out.push_back({QStringLiteral("From ") + node.origin->title, Fonts::ui(TypeScale::caption),
                       Ink::muted, 2});
    if (!node.excerpt.isEmpty())
        out.push_back(excerptBlock(node.excerpt));
    if (node.available)
        out.push_back({countsLine(node), Fonts::ui(TypeScale::fine), Ink::muted});
    return out;
}

} // namespace

// The first match wins, so an unavailable path says so even if its link is broken too. The origin
// is read only after the check that it exists; its sequence 0 means the beginning, while 12 gives
// "From passage 12".
QString originLabel(const Domain::StoryPath& node)
{
    if (!node.available)
        return QStringLiteral("Earlier path · not in this library");
    if (node.brokenLink)
        return QStringLiteral("An earlier link is unavailable");
    if (!node.origin)
        return QStringLiteral("Original");
    if (node.origin->sequence != 0)
        return QStringLiteral("From passage ") + QString::number(node.origin->sequence);
    return QStringLiteral("From the beginning");
}

// The passage count always appears, the rest only when it applies: 12 turns, resting, with one
// saved place gives "12 passages · Paused · 1 saved point".
QString countsLine(const Domain::StoryPath& node)
{
    QStringList pieces{
        plural(node.turnCount, QStringLiteral("passage"), QStringLiteral("passages"))};
    if (node.resting)
        pieces << QStringLiteral("Paused");
    if (node.savedPlaceCount > 0)
        pieces << plural(node.savedPlaceCount, QStringLiteral("saved point"),
                         QStringLiteral("saved points"));
    if (node.alternatePassages > 0)
        pieces << QStringLiteral("Alternate versions");
    return pieces.join(QStringLiteral(" · "));
}

// Being current outranks availability.
QString markerSymbol(const Domain::StoryPath& node, bool current)
{
    if (current)
        return QStringLiteral("circle.fill");
    return node.available ? QStringLiteral("circle") : QStringLiteral("diamond");
}

// Fill, border and dashes are chosen separately, so a card both current and previewed shows the
// wash and the ember border together.
Look look(const Domain::StoryPath& node, bool current, bool previewed)
{
    // Previewed is a selection: the selected tint's wash, plainly unlike the
    // gold border of the current card and the blue focus ring.
    return {.fill = previewed        ? Theme::instance().palette().base.withOpacity(Tint::selectedWash)
                    : node.available ? Ink::surface
                                     : Ink::sunken,
            .border = current ? Ink::ember : Ink::hairlineLit,
            .borderWidth = current ? 1.5 : 1.0,
            .dashed = !node.available,
            .marker = current ? Ink::ember : Ink::muted};
}

// Gives the excerpt whole, even where the painted card elides it.
QStringList texts(const Domain::StoryPath& node, bool current)
{
    QStringList out;
    for (const Block& block : blocks(node, current))
        if (!block.text.isEmpty())
            out << block.text;
    return out;
}

// Spacing goes between blocks, not after the last. Blocks of 24.2 and 14 give 28 + 24.2 + 9 + 14 =
// 75.2, rounded up to 76 so the fraction isn't lost.
int height(const Domain::StoryPath& node, bool current, int width)
{
    const qreal inner = width - 2 * kPadding;
    qreal total = 2 * kPadding;
    const auto all = blocks(node, current);
    for (size_t i = 0; i < all.size(); ++i) {
        total += layOut(all[i], inner).height;
        if (i + 1 < all.size())
            total += kSpacing;
    }
    return int(std::ceil(total));
}

void paint(QPainter& painter, const QRectF& rect, const Domain::StoryPath& node, bool current,
           bool previewed)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const Look shown = look(node, current, previewed);
    const QRectF outline = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = Kit::rounded(outline, 10);
    painter.fillPath(shape, shown.fill.resolve());
    QPen pen(shown.border.resolve(), shown.borderWidth);
    // Square caps would lengthen each dash and eat into the gaps.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    // Qt counts dash lengths in pen widths; dividing keeps them at 4 on and 3 off whatever the
    // border's width.
    if (shown.dashed)
        pen.setDashPattern({4 / shown.borderWidth, 3 / shown.borderWidth});
    painter.setPen(pen);
    painter.drawPath(shape);

    const qreal inner = rect.width() - 2 * kPadding;
    qreal y = rect.top() + kPadding;
    const auto all = blocks(node, current);
    for (size_t i = 0; i < all.size(); ++i) {
        const Block& block = all[i];
        Laid laid = layOut(block, inner);
        const QPointF origin(rect.left() + kPadding, y);
        if (i == 0 && laid.lines > 0) {
            // The marker sits on the title's first line, centred on its x-height.
            const QTextLine first = laid.layout->lineAt(0);
            // With an ascent of 20 and an x-height of 10, the centre falls 15 below the line's
            // top.
            const qreal centre = y + first.ascent() - QFontMetricsF(block.font).xHeight() / 2;
            Symbols::paint(&painter,
                           QRectF(origin.x(), centre - kMarkerSize / 2, kMarkerSize, kMarkerSize),
                           markerSymbol(node, current), shown.marker.resolve());
        }
        painter.setPen(block.color.resolve());
        if (!laid.cut) {
            laid.layout->draw(&painter, origin);
        } else {
            // Every line but the last as laid out; the last elided.
            for (int l = 0; l + 1 < laid.lines; ++l)
                laid.layout->lineAt(l).draw(&painter, origin);
            const QTextLine lastLine = laid.layout->lineAt(laid.lines - 1);
            // Takes all the text from the last kept line on, so the elision has something to
            // shorten; `simplified` turns line breaks into spaces, as this is drawn as a single
            // line.
            const QString rest = block.text.mid(lastLine.textStart());
            const QFontMetricsF metrics(block.font);
            painter.setFont(block.font);
            // `drawText` at a point expects the baseline, hence the added ascent.
            painter.drawText(
                QPointF(origin.x() + block.indent, origin.y() + lastLine.y() + lastLine.ascent()),
                metrics.elidedText(rest.simplified(), Qt::ElideRight, inner - block.indent));
        }
        // Must advance just as `height` adds up, or the text would outgrow the measured card.
        y += laid.height + kSpacing;
    }
    painter.restore();
}

} // namespace PathCard
