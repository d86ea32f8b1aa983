#pragma once

// Outside text that may be long (a question, a move) shown read-only: plain
// text in one font and colour token, selectable, wrapped at its width. Up to
// `shownLines` lines it is as tall as its text; beyond, it is that many lines
// tall and scrolls within (the drawn scrollbar shows there is more).
//
// Its cost does not grow with the text: only the lines in view are laid out
// (a paragraph past SoftBreaks::longest is held as several blocks, and a copy
// of the selection reads it back as it was),
// a height is measured once for each width (and only for a text short enough
// to fit; a longer one is known to take the full height without measuring),
// and a layout pass asking again costs nothing. A word-wrapped QLabel lays
// its whole text out at every question: a megabyte froze the window for a
// minute and, in a scroll area, kept the idle window busy.
//
// Its accessible name is a short summary (the text's first words); assistive
// technology reads the text itself through the editor's text interface.

#include "ink.h"

#include <QHash>
#include <QPlainTextEdit>

class LongText : public QPlainTextEdit
{
    Q_OBJECT
public:
    static constexpr int shownLines = 12;

    LongText(const QString& text, const QFont& font, AdaptiveColor color, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setColor(AdaptiveColor color);
    AdaptiveColor color() const { return m_color; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // How often a height was measured by laying the text out (for tests and
    // the benchmark).
    int measures() const { return m_measures; }
    // The accessible name of a text: its first line, cut short past
    // `summaryLength` characters.
    static constexpr int summaryLength = 120;
    static QString summary(const QString& text);

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void changeEvent(QEvent* event) override;

private:
    // Puts the text in the document, long paragraphs broken.
    void fill();
    // The height of the whole text at `width`, laid out as this view lays
    // out its lines.
    qreal measure(int width) const;
    qreal paragraphHeight(const QString& paragraph, int width) const;
    // The height `shownLines` lines take.
    int fullHeight() const;
    // The view's height that shows lines `linesHeight` tall whole.
    static int fitting(qreal linesHeight);
    void restyle();

    QString m_text;
    AdaptiveColor m_color;
    mutable QHash<int, int> m_heights; // width → height
    mutable int m_measures = 0;
};
