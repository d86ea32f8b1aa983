#pragma once

// The story idea of the new story: the premise field with its hold and write
// buttons, "Paste" (pasted story notes become the premise) and saving the
// premise as a story idea of the reader's own.

#include "studio/plaintextpasteboard.h"
#include "studio/studiocontext.h"

#include <QWidget>

class EmberButton;
class InkLabel;
class StudioField;

class PremiseBlock final : public QWidget {
    Q_OBJECT
public:
    PremiseBlock(StudioContext context, PlainTextPasteboard pasteboard, QWidget* parent = nullptr);

    StudioField* field() const { return m_field; }
    // Where the footer moves the focus while the premise is missing.
    QWidget* focusTarget() const;
    EmberButton* pasteButton() const { return m_paste; }
    EmberButton* saveButton() const { return m_save; }
    // The outcome of the last paste; empty before the first.
    QString pasteNotice() const;

    // Takes the first pasted item as the premise.
    void pasteNotes(const QStringList& items);

private:
    void refresh();

    StudioContext m_context;
    PlainTextPasteboard m_pasteboard;
    StudioField* m_field;
    EmberButton* m_paste;
    EmberButton* m_save;
    InkLabel* m_notice;
};
