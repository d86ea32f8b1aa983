#pragma once

// One writing phase as the host names it in "phase" frames.

#include <QString>

struct GenerationPhase {
    // Exactly as the frame carried it; empty before the first phase frame.
    QString raw;

    // The display text: a fixed label for the host's known phases (compared
    // exactly, letter case included), else the name made readable.
    QString label() const;

    friend bool operator==(const GenerationPhase&, const GenerationPhase&) = default;

private:
    static QString humanised(const QString& name);
};
