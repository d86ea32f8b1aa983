#pragma once

// A collapsible section: a header row with a chevron, a title and (while closed)
// an optional one-line summary above a body; a click on the header shows or
// hides the body. The section starts open or closed as its caller asks and
// follows the reader's clicks from the first one on. And a framed one-line search
// entry with a magnifier, a placeholder and a clear button.

#include <QAbstractButton>
#include <QWidget>

#include <optional>

class PromptOverlay;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

class Disclosure : public QWidget {
    Q_OBJECT
public:
    Disclosure(const QString& label, std::optional<QString> summary, bool startsOpen, QWidget* content,
               QWidget* parent = nullptr);

    bool isOpen() const { return m_isOpen.value_or(m_startsOpen); }
    // Follows the caller until the reader's first click.
    void setStartsOpen(bool startsOpen);
    // A new summary keeps the section open or closed as it is.
    void setSummary(std::optional<QString> summary);
    const std::optional<QString>& summary() const { return m_summary; }
    QAbstractButton* header() const { return m_header; }
    QWidget* content() const { return m_content; }
    bool isSummaryShown() const;

private:
    void refresh(bool animated);

    QString m_label;
    std::optional<QString> m_summary;
    bool m_startsOpen;
    std::optional<bool> m_isOpen;
    QAbstractButton* m_header;
    QWidget* m_content;
};

class SearchField : public QWidget {
    Q_OBJECT
public:
    SearchField(const QString& name, const QString& prompt, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QLineEdit* entry() const { return m_entry; }
    QAbstractButton* clearButton() const { return m_clear; }
    bool isPromptShown() const;

signals:
    void textChanged(const QString& text);

private:
    QLineEdit* m_entry;
    QAbstractButton* m_clear;
    PromptOverlay* m_prompt;
};
