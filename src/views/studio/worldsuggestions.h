#pragma once

// A labelled row of values the chosen world suggests for one text field of
// the draft. A chip writes its value, or empties the field when it already
// says it; no chip saves the recovery copy.

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

class SectionLabel;
class SelectChip;

struct WorldSuggestionsArgs {
    QString label;
    // The first part of every chip's identifier: root + "." + option.
    QString identifierRoot;
    // The bound field: read on every refresh, written by a chip.
    std::function<QString()> text;
    std::function<void(const QString&)> setText;
};

class WorldSuggestions final : public QWidget {
    Q_OBJECT
public:
    explicit WorldSuggestions(WorldSuggestionsArgs args, QWidget* parent = nullptr);

    // The suggested values, in the order shown; none hides the row, heading
    // included. Chips of values offered before are kept.
    void setOptions(const QStringList& options);
    const QStringList& options() const { return m_options; }
    // Reads the bound field again; call it when the field changed.
    void refresh();

    SectionLabel* heading() const { return m_heading; }
    const QList<SelectChip*>& chips() const { return m_chips; }

    // Whether `option` is what `text` already says: trimmed, without case.
    static bool isWritten(const QString& option, const QString& text);

private:
    void choose(const QString& option);

    WorldSuggestionsArgs m_args;
    QStringList m_options;
    SectionLabel* m_heading;
    QWidget* m_chipBox;
    QList<SelectChip*> m_chips;
};

// Shows a child block only while it has something to show; a block without a
// parent is left to its owner to show.
void showIf(QWidget* block, bool shown);
