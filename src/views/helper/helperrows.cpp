/*
 * Draws the parts of a helper exchange that sit beside its question and answer. The step strip
 * first reduces an exchange to a small value, Shown, and rebuilds its widgets from scratch only
 * when that value differs from the one on screen. Step rows take their text and running state at
 * construction, so a step that settles gets a new row instead of a changed one. The repair row
 * works the other way: it keeps its widgets and writes a new symbol and sentence into them.
 */
#include "helper/helperrows.h"

#include "accentpalette.h"
#include "disclosure.h"
#include "fonts.h"
#include "inklabel.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "symbolmark.h"
#include "theme.h"
#include "tint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

// ---- HelperStepRow --------------------------------------------------------------

namespace {

constexpr int rowHeight = 17;
constexpr int dotSize = 5;
constexpr int dotGap = 9;

// sizeHint and paintEvent both take the font from here, so the width asked for matches the text
// drawn; semibold runs wider than regular.
QFont stepFont(bool running)
{
    return Fonts::ui(12.5, running ? Fonts::Weight::semibold : Fonts::Weight::regular);
}

} // namespace

// A running dot begins at 0.25, the value the pulse starts from, so the first paint doesn't flash
// at full strength.
HelperStepRow::HelperStepRow(QString text, bool isRunning, const QString& identifier,
                             QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_running(isRunning), m_dot(isRunning ? 0.25 : 1.0)
{
    setObjectName(identifier);
    setFixedHeight(rowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Weight, colour and pulse say nothing to a screen reader, so the running state is put into
    // words.
    setAccessibleName(m_running ? m_text + QStringLiteral(", working") : m_text);
    // Colours are resolved while painting, so a repaint is enough to take on a new theme.
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    if (m_running) {
        // Lit once shown: the dot swings 0.9 s each way for as long as the row runs,
        // whatever the motion setting says.
        m_pulse = new QVariantAnimation(this);
        m_pulse->setStartValue(0.25);
        m_pulse->setEndValue(1.0);
        m_pulse->setDuration(900);
        m_pulse->setEasingCurve(QEasingCurve::InOutSine);
        // Minus one means no end: the pulse stops when the row, its parent, is deleted.
        m_pulse->setLoopCount(-1);
        // Each loop runs the other way: up to full, back to faint.
        connect(m_pulse, &QAbstractAnimation::currentLoopChanged, this, [this] {
            m_pulse->setDirection(m_pulse->direction() == QAbstractAnimation::Forward
                                      ? QAbstractAnimation::Backward
                                      : QAbstractAnimation::Forward);
        });
        connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_dot = value.toReal();
            update();
        });
        m_pulse->start();
    }
}

QSize HelperStepRow::sizeHint() const
{
    return {dotSize + dotGap + QFontMetrics(stepFont(m_running)).horizontalAdvance(m_text),
            rowHeight};
}

QSize HelperStepRow::minimumSizeHint() const
{
    // Leaves the text out, so a narrow column can squeeze the row down to 14 and the words are
    // elided instead of forcing the column wider.
    return {dotSize + dotGap, rowHeight};
}

void HelperStepRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor dot = (m_running ? Theme::instance().palette().base : Ink::faint).resolve();
    // Multiplied, so a colour that is already translucent stays so: alpha 0.6 with the dot at 0.25
    // gives 0.15.
    dot.setAlphaF(dot.alphaF() * m_dot);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Right to left mirrors the row: at a width of 200 the dot stands at 195 and the text box
    // covers 0 to 186.
    const qreal dotX = rtl ? width() - dotSize : 0;
    painter.drawEllipse(QRectF(dotX, (height() - dotSize) / 2.0, dotSize, dotSize));
    const QFont font = stepFont(m_running);
    painter.setFont(font);
    painter.setPen((m_running ? Ink::prose : Ink::muted).resolve());
    // A row narrower than 14 would give a negative width here.
    const int textWidth = std::max(0, width() - dotSize - dotGap);
    // Shortened only for this paint; m_text and the accessible name keep the full words.
    const QString shown = QFontMetrics(font).elidedText(m_text, Qt::ElideRight, textWidth);
    const QRect box(rtl ? 0 : dotSize + dotGap, 0, textWidth, height());
    painter.drawText(
        box, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine, shown);
}

// ---- HelperStepStrip ------------------------------------------------------------

HelperStepStrip::HelperStepStrip(const HelperExchange& exchange, QWidget* parent) : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_shown = shown(exchange);
    rebuild();
}

HelperStepStrip::Shown HelperStepStrip::shown(const HelperExchange& exchange)
{
    using Kind = HelperExchange::Activity::Kind;
    Shown shown;
    shown.settled = exchange.steps;
    if (exchange.isRunning()) {
        // The last recorded step is taken to be the one now running and is shown as the live row
        // instead. Steps A and B with B live give A settled and B live; left in, B would appear
        // twice.
        if (exchange.liveActivity.kind == Kind::step && !shown.settled.isEmpty())
            shown.settled.removeLast();
        if (exchange.liveActivity.kind == Kind::step) {
            shown.live = exchange.liveActivity.step;
        } else if (exchange.liveActivity.kind == Kind::deciding) {
            shown.live = QStringLiteral("Thinking");
            shown.thinking = true;
        }
    } else {
        // An exchange that ended without steps isn't folded, and rebuild then hides the strip
        // instead of showing a count of zero.
        shown.folded = !shown.settled.isEmpty();
    }
    return shown;
}

QString HelperStepStrip::foldLabel(qsizetype steps)
{
    return steps == 1 ? QStringLiteral("1 step")
                      : QString::number(steps) + QStringLiteral(" steps");
}

void HelperStepStrip::setExchange(const HelperExchange& exchange)
{
    Shown next = shown(exchange);
    // Skipping equal states is what lets the pulse run on and an opened fold stay open while other
    // parts of the exchange change; rebuild replaces both.
    if (next == m_shown)
        return;
    m_shown = std::move(next);
    rebuild();
}

QList<HelperStepRow*> HelperStepStrip::rows() const
{
    // Searched from the widget tree, nested rows included, so no separate list has to be kept in
    // step with rebuild.
    return findChildren<HelperStepRow*>();
}

void HelperStepStrip::rebuild()
{
    // Deleted at once, not later, so rows() can't find old rows beside the new ones. When folded,
    // m_fold is the same widget as m_body: it is cleared, never deleted a second time.
    if (m_body) {
        m_layout->removeWidget(m_body);
        delete m_body;
        m_body = nullptr;
        m_fold = nullptr;
    }
    const bool empty = m_shown.settled.isEmpty() && !m_shown.live;
    // A hidden strip takes neither room nor spacing in the layout around it.
    setVisible(!empty);
    if (empty)
        return;
    auto* stack = new QWidget;
    auto* rows = new QVBoxLayout(stack);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(Spacing::snug);
    for (const QString& step : std::as_const(m_shown.settled))
        rows->addWidget(new HelperStepRow(step, false, QStringLiteral("helper.step"), stack));
    if (m_shown.live) {
        rows->addWidget(new HelperStepRow(*m_shown.live, true,
                                          m_shown.thinking ? QStringLiteral("helper.thinking")
                                                           : QStringLiteral("helper.step"),
                                          stack));
    }
    // Folding happens only after the run, when no step was held back as live, so the count covers
    // them all.
    if (m_shown.folded) {
        m_fold =
            new Disclosure(foldLabel(m_shown.settled.size()), std::nullopt, false, stack, this);
        m_body = m_fold;
    } else {
        // The stack was made without a parent, as a folded one is handed to the disclosure
        // instead.
        stack->setParent(this);
        m_body = stack;
    }
    m_layout->addWidget(m_body);
}

// ---- HelperRepairRow ------------------------------------------------------------

namespace {

struct RepairLook {
    QString symbol;
    AdaptiveColor color;
};

RepairLook repairLook(const std::optional<HelperRepair>& repair)
{
    if (repair) {
        switch (repair->kind()) {
        case HelperRepair::Kind::passagesRemoved:
            return {QStringLiteral("exclamationmark.triangle"), Tint::danger};
        case HelperRepair::Kind::notesUpdated:
        case HelperRepair::Kind::castUpdated:
            return {QStringLiteral("checkmark"), Tint::success};
        // Leaves the switch for the same neutral pencil that an exchange without a repair gets.
        case HelperRepair::Kind::unnamed:
            break;
        }
    }
    return {QStringLiteral("pencil"), Ink::muted};
}

} // namespace

HelperRepairRow::HelperRepairRow(const HelperExchange& exchange, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new Rule(0, this));
    auto* line = new QWidget(this);
    line->setMinimumHeight(32);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(9);
    // The pencil and the empty sentence are placeholders; setExchange at the end of the
    // constructor fills in both.
    m_mark = new SymbolMark(QStringLiteral("pencil"), 12, Ink::muted, line, 2);
    row->addWidget(m_mark, 0, Qt::AlignVCenter);
    m_sentence = new InkLabel(QString(), Fonts::ui(12.5, Fonts::Weight::medium), Ink::prose, line);
    m_sentence->setObjectName(QStringLiteral("helper.repair"));
    // The sentence is shown letter for letter, even where it contains something that looks like
    // markup.
    m_sentence->setTextFormat(Qt::PlainText);
    m_sentence->setWordWrap(true);
    row->addWidget(m_sentence, 1, Qt::AlignVCenter);
    row->addSpacing(Spacing::item);
    column->addWidget(line);
    setExchange(exchange);
}

void HelperRepairRow::setExchange(const HelperExchange& exchange)
{
    const RepairLook look = repairLook(exchange.repair);
    m_mark->setSymbol(look.symbol, look.color);
    // Without a repair the sentence becomes empty, but the row doesn't hide itself; that is left
    // to its owner.
    const QString text = exchange.repair ? exchange.repair->sentence() : QString();
    if (m_sentence->text() != text) {
        m_sentence->setText(text);
        m_sentence->setAccessibleName(text);
    }
}

// ---- HelperFootnote -------------------------------------------------------------

HelperFootnote::HelperFootnote(QString symbol, AdaptiveColor tint, const QString& text,
                               QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::item);
    row->addWidget(new SymbolMark(std::move(symbol), 11.5, tint, this, 2), 0, Qt::AlignVCenter);
    m_label = new InkLabel(text, Fonts::ui(TypeScale::note), Ink::muted, this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    row->addWidget(m_label, 1);
    // The whole row carries the text as its name, since the symbol has no words of its own.
    setAccessibleName(text);
}
