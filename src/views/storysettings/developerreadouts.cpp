/*
 * Turns usage counts, model attempts and generation state into the strings, label/value pairs and
 * tints of the developer panel. UsageTotal::of adds up variants through saturatingAdd, and the
 * pair builders and turnSummary pass those sums, or a single usage, through tokens, cost and
 * milliseconds, so one kind of number reads alike wherever it appears. Nothing here changes its
 * arguments, and the one state kept between calls is the formatter inside tokens.
 */
#include "storysettings/developerreadouts.h"
#include "tint.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace DeveloperReadouts {

qint64 saturatingAdd(qint64 a, qint64 b)
{
    // The builtin returns true when the exact sum does not fit; overflow in a plain signed
    // addition would be undefined behaviour.
    qint64 sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    // Overflow needs two operands of the same sign, so the sign of b tells which limit was passed:
    // max + 1 gives max, min + -1 gives min.
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

QString tokens(qint64 count)
{
    // Clearing OmitGroupSeparator turns grouping on, so 1234567 reads "1,234,567" in US English. A
    // later change of the default locale does not reach this static.
    static const QLocale formatter = [] {
        QLocale locale;
        locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
        return locale;
    }();
    const QString text = formatter.toString(count);
    return text.isEmpty() ? QString::number(count) : text;
}

QString cost(double dollars)
{
    if (!std::isfinite(dollars))
        return emDash;
    // Negative zero lands here too. A tiny cost such as 0.00001 does not, and reads "$0.0000",
    // which keeps it apart from a true zero.
    if (dollars == 0)
        return QStringLiteral("$0");
    return QString::asprintf("$%.4f", dollars);
}

QString milliseconds(double ms)
{
    // 2^63 is exactly representable; anything at or past it is no qint64.
    if (!std::isfinite(ms) || ms <= 0 || ms >= 9223372036854775808.0)
        return emDash;
    // The range test must come before this cast, because converting a double that does not fit is
    // undefined. 1234.9 gives "1234 ms" and 0.4 gives "0 ms".
    return QString::number(qint64(ms)) + QStringLiteral(" ms");
}

} // namespace DeveloperReadouts

UsageTotal UsageTotal::of(const QList<Domain::QuillmereVariant>& variants)
{
    using DeveloperReadouts::saturatingAdd;
    UsageTotal total;
    for (const Domain::QuillmereVariant& variant : variants) {
        const Domain::ModelUsage& u = variant.usage;
        total.input = saturatingAdd(total.input, u.inputTokens);
        total.output = saturatingAdd(total.output, u.outputTokens);
        total.cacheRead = saturatingAdd(total.cacheRead, u.cacheRead);
        total.cacheWrite = saturatingAdd(total.cacheWrite, u.cacheWrite);
        // A plain sum of doubles: one NaN cost makes the whole total NaN, which cost() then shows
        // as an em dash.
        total.cost += u.cost;
    }
    return total;
}

namespace DeveloperReadouts {

int variantCount(const QList<Domain::Turn>& turns)
{
    int count = 0;
    for (const Domain::Turn& turn : turns)
        count += int(turn.variants.size());
    return count;
}

QString totalsLine(const QList<Domain::Turn>& turns)
{
    // "1 turn", "2 turns": one of a thing is singular.
    const auto counted = [](qsizetype n, const QString& one, const QString& many) {
        return QString::number(n) + QLatin1Char(' ') + (n == 1 ? one : many);
    };
    return counted(turns.size(), QStringLiteral("turn"), QStringLiteral("turns")) + QStringLiteral(" \u00B7 ") +
           counted(variantCount(turns), QStringLiteral("variant"), QStringLiteral("variants"));
}

ReadoutPairs totalsPairs(const UsageTotal& total)
{
    return {{QStringLiteral("in"), tokens(total.input)},
            {QStringLiteral("out"), tokens(total.output)},
            {QStringLiteral("cache r/w"), tokens(total.cacheRead) + QLatin1Char('/') + tokens(total.cacheWrite)},
            {QStringLiteral("cost"), cost(total.cost)}};
}

ReadoutPairs variantPairs(const Domain::ModelUsage& usage)
{
    // A time of zero shows as an em dash here, while a token count of zero shows as 0.
    return {{QStringLiteral("in"), tokens(usage.inputTokens)},
            {QStringLiteral("out"), tokens(usage.outputTokens)},
            {QStringLiteral("ttft"), milliseconds(usage.ttftMS)},
            {QStringLiteral("total"), milliseconds(usage.durationMS)},
            {QStringLiteral("cost"), cost(usage.cost)}};
}

ReadoutPairs inFlightPairs(const TurnGeneration& generation)
{
    ReadoutPairs pairs{
        {QStringLiteral("phase"), generation.phase.raw.isEmpty() ? QStringLiteral("reaching") : generation.phase.raw},
        {QStringLiteral("attempts"), QString::number(generation.attempts.size())},
        {QStringLiteral("issues"), QString::number(generation.issues.size())}};
    // The history pair is left out until there is a phase to list, so callers get three pairs or
    // four.
    if (!generation.phaseHistory.isEmpty()) {
        QStringList raw;
        for (const GenerationPhase& phase : generation.phaseHistory)
            raw.append(phase.raw);
        pairs.append({QStringLiteral("history"), raw.join(QStringLiteral(" \u2192 "))});
    }
    return pairs;
}

QString turnSummary(const Domain::Turn& turn)
{
    // The sums cover all variants of the turn, not just the selected one. With comma grouping,
    // 1200 tokens out, three attempts with one failure and a cost of 0.0123 give "1,200 out · 3
    // attempts · 1 failed · $0.0123".
    const UsageTotal total = UsageTotal::of(turn.variants);
    qint64 attempts = 0;
    qint64 failed = 0;
    for (const Domain::QuillmereVariant& variant : turn.variants) {
        attempts += variant.modelAttempts.size();
        for (const Domain::ModelAttempt& attempt : variant.modelAttempts)
            failed += attempt.success ? 0 : 1;
    }
    QStringList parts{tokens(total.output) + QStringLiteral(" out"), QString::number(attempts) + QStringLiteral(" attempts")};
    if (failed > 0)
        parts.append(QString::number(failed) + QStringLiteral(" failed"));
    // The comparison is false for NaN as well as for zero, so neither adds a cost part.
    if (total.cost > 0)
        parts.append(cost(total.cost));
    return parts.join(QStringLiteral(" \u00B7 "));
}

bool isSelected(const Domain::Turn& turn, const Domain::QuillmereVariant& variant)
{
    // Without the empty test, a variant with an empty id would count as selected in a turn that
    // has no selection.
    return !turn.selectedVariantID.isEmpty() && variant.id == turn.selectedVariantID;
}

QString route(const Domain::ModelAttempt& attempt)
{
    QStringList parts;
    // Empty parts are dropped before joining, so no separator is left dangling; three empty parts
    // give an empty string.
    for (const QString& part : {attempt.requestedRoute, attempt.provider, attempt.model})
        if (!part.isEmpty())
            parts.append(part);
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString duration(const Domain::ModelAttempt& attempt)
{
    // If either date is missing the result is "0 ms", the same text as for an attempt that took no
    // time.
    const qint64 ms = attempt.startedAt.isValid() && attempt.completedAt.isValid()
                          ? attempt.startedAt.msecsTo(attempt.completedAt)
                          : 0;
    return QString::number(ms) + QStringLiteral(" ms");
}

QString roleLabel(std::optional<Domain::ModelRole> role)
{
    if (!role)
        return emDash;
    // There is no default label, so a compiler can warn about an enumerator without a case; the
    // return after the switch covers values outside the enum.
    switch (*role) {
    case Domain::ModelRole::writer: return QStringLiteral("Writer");
    case Domain::ModelRole::stateExtractor: return QStringLiteral("State extractor");
    case Domain::ModelRole::advisor: return QStringLiteral("Advisor");
    case Domain::ModelRole::fixer: return QStringLiteral("Fixer");
    case Domain::ModelRole::visualDirector: return QStringLiteral("Visual director");
    case Domain::ModelRole::inspiration: return QStringLiteral("Inspiration");
    }
    return emDash;
}

QString severityLabel(const QString& severity)
{
    return severity.isEmpty() ? QStringLiteral("note") : severity;
}

AdaptiveColor severityTint(const QString& severity)
{
    // Matching ignores case, while severityLabel shows the text as written. Unknown and empty
    // severities get the muted tint.
    const QString s = severity.toLower();
    if (s == QLatin1String("error") || s == QLatin1String("contradiction") || s == QLatin1String("high"))
        return Tint::danger;
    if (s == QLatin1String("warning") || s == QLatin1String("medium"))
        return Ink::ember;
    return Ink::muted;
}

} // namespace DeveloperReadouts
