#pragma once

// One line of what writing a version took: the model, the output tokens and
// the time to the first token. Draws nothing for a version without usage.

#include "domainmodels.h"

#include <QWidget>

#include <optional>

class UsageReadout : public QWidget {
    Q_OBJECT
public:
    struct Line {
        QString model;
        QString output;                // "<n> out"
        std::optional<QString> ttft;   // "<n> ms", when there is a usable time
        QString accessibleName;
        friend bool operator==(const Line&, const Line&) = default;
    };
    // None when input tokens, output tokens and duration are all 0.
    static std::optional<Line> line(const Domain::QuillmereVariant& variant);
    // A time to first token as whole milliseconds: none unless it is positive,
    // finite and fits 64 bits.
    static std::optional<qint64> wholeMilliseconds(double ms);

    explicit UsageReadout(const Domain::QuillmereVariant& variant, QWidget* parent = nullptr);
    const std::optional<Line>& shown() const { return m_line; }

private:
    std::optional<Line> m_line;
};
