#pragma once

// Where an editor shows the host's copy changed elsewhere beside the
// reader's text (the rule itself is EditSession, store/drafting): the reader
// takes it or keeps their own, which a second Save then saves over it, seen.

#include "drafting/editsession.h"

#include <QString>
#include <QWidget>
#include <optional>

class EmberButton;
class QPlainTextEdit;

class ChangedElsewhere : public QWidget
{
    Q_OBJECT
public:
    struct Args {
        QString identifier; // the block; "<identifier>.text" its text, "<identifier>.take" its button
        QString line;       // what happened, over the other text
        QString textName;   // the other text's accessible name
        QString take;       // the button that takes the other text
        QString keep = QStringLiteral("or save yours over them.");
    };

    explicit ChangedElsewhere(Args args, QWidget* parent = nullptr);

    // Shows the other text (none: hides the block).
    void setOther(const std::optional<QString>& text);
    std::optional<QString> other() const;
    EmberButton* takeButton() const { return m_take; }
    QPlainTextEdit* textView() const { return m_text; }

signals:
    // The reader chose the other text over their own.
    void taken();

private:
    QPlainTextEdit* m_text;
    EmberButton* m_take;
};
