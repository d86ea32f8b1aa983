/*
 * Turns a version's usage figures into the strings of one small row. line() decides whether there
 * is anything to show and formats it, and the constructor lays out the result once, so a new
 * version needs a new readout.
 */
#include "usagereadout.h"

#include "fonts.h"
#include "inklabel.h"
#include "spacing.h"

#include <QHBoxLayout>

#include <cmath>

std::optional<qint64> UsageReadout::wholeMilliseconds(double ms)
{
    // 2^63 is the first value that does not fit; the comparison is exact in double.
    if (!std::isfinite(ms) || ms <= 0 || ms >= 9223372036854775808.0)
        return std::nullopt;
    // The fraction is dropped, not rounded: 812.9 becomes 812, and a time below one millisecond
    // becomes 0.
    return qint64(ms);
}

std::optional<UsageReadout::Line> UsageReadout::line(const Domain::QuillmereVariant& variant)
{
    const Domain::ModelUsage& usage = variant.usage;
    // The time to the first token is not looked at here, so on its own it does not bring up a
    // line.
    if (usage.inputTokens == 0 && usage.outputTokens == 0 && usage.durationMS == 0)
        return std::nullopt;
    Line line;
    line.model = usage.model.isEmpty() ? variant.writerModel : usage.model;
    line.output = QString::number(usage.outputTokens) + QStringLiteral(" out");
    if (const auto ms = wholeMilliseconds(usage.ttftMS))
        line.ttft = QString::number(*ms) + QStringLiteral(" ms");
    line.accessibleName = QStringLiteral("Written by %1, %2 output tokens.")
                              .arg(variant.writerModel, QString::number(usage.outputTokens));
    return line;
}

UsageReadout::UsageReadout(const Domain::QuillmereVariant& variant, QWidget* parent)
    : QWidget(parent), m_line(line(variant))
{
    setObjectName(QStringLiteral("passage.usage"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::row);
    if (!m_line) {
        hide();
        return;
    }
    auto* model = new InkLabel(m_line->model, Fonts::ui(10.5), Ink::faint, this);
    // The name's own width is ignored, so a long one gives way to the figures beside it, down to
    // 20 pixels.
    model->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    model->setMinimumWidth(20);
    row->addWidget(model, 1);
    row->addWidget(new InkLabel(m_line->output, Fonts::mono(10.5), Ink::faint, this));
    if (m_line->ttft)
        row->addWidget(new InkLabel(*m_line->ttft, Fonts::mono(10.5), Ink::faint, this));
    setAccessibleName(m_line->accessibleName);
}
