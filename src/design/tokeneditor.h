#pragma once

// Edits a list of short texts that belongs to its caller: the tokens as
// removable chips in a wrapping row and, below, a one-line entry with an Add
// button. Every addition goes through one rule (commit) that trims the text,
// ignores blank input and keeps the list free of empty entries and of entries
// that differ only in letter case.

#include <QStringList>
#include <QWidget>

class EmberButton;
class PromptOverlay;
class QLineEdit;
class WrapRow;

class TokenEditor : public QWidget {
    Q_OBJECT
public:
    TokenEditor(const QString& label, const QString& prompt, bool showsLabel, const QStringList& tokens,
                QWidget* parent = nullptr);

    QStringList tokens() const { return m_tokens; }
    // The caller's list changed elsewhere.
    void setTokens(const QStringList& tokens);
    QLineEdit* entry() const { return m_entry; }
    EmberButton* addButton() const { return m_add; }
    QList<QWidget*> chips() const;
    bool isPromptShown() const;

public slots:
    // Adds the entry's text (Return in the entry and the Add button run it).
    void commit();

signals:
    // The list to store: sent once per successful commit and once per removal.
    void tokensChanged(const QStringList& tokens);

private:
    void rebuildChips();
    void remove(const QString& token);

    QString m_label;
    QStringList m_tokens;
    QWidget* m_chipArea;
    WrapRow* m_chips;
    QLineEdit* m_entry;
    EmberButton* m_add;
    PromptOverlay* m_prompt;
};
