#pragma once

// What assistive technology reads of a passage's prose: the text as the
// reader sees it. Its name is the passage without its emphasis marks, and
// its text is read with each of the breaks a very long paragraph is held in
// read back as the space it stands for (QTextEdit's own reading gives a line
// break there). Positions are those of the document, which are those of the
// text.

#include <QAccessible>
#include <QAccessibleWidget>

class QTextEdit;

class PassageProseAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit PassageProseAccessible(QTextEdit* prose);

    // Marks `prose` as a passage's, before anything asks how it is read.
    static void adopt(QTextEdit* prose);
    // The passage as shown: the text without its emphasis marks.
    static QString shownText(const QString& marked);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text type) const override;
    QAccessible::State state() const override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    QTextEdit* prose() const;
    int clamped(int offset) const;
};
