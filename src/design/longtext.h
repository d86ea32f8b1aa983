#pragma once

// Outside text that may be long (a question, a move, a note) shown read-only:
// plain text in one font and colour token, selectable, wrapped at its width
// and as tall as that width needs. The text is laid out once for each width
// it is given, and the height kept, so a layout may ask as often as it likes.
// (A word-wrapped QLabel lays its whole text out again at every question: a
// long text froze the window for a minute and, in a scroll area, kept the
// idle window busy.) It never scrolls itself; the column around it does.

#include "ink.h"

#include <QHash>
#include <QTextEdit>

class LongText : public QTextEdit
{
    Q_OBJECT
public:
    LongText(const QString& text, const QFont& font, AdaptiveColor color,
             QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setColor(AdaptiveColor color);
    AdaptiveColor color() const { return m_color; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // How often the text was laid out (for tests and the benchmark).
    int layouts() const { return m_layouts; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Wraps the text at `width`, laying it out only when that is new.
    void wrapAt(int width) const;
    void restyle();

    QString m_text;
    AdaptiveColor m_color;
    // The text goes into the document once a width is known: laid out at no
    // width at all, it would cost a line per character.
    mutable bool m_filled = false;
    mutable QHash<int, int> m_heights; // width → height
    mutable int m_layouts = 0;
};
