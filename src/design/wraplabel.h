#pragma once

// A plain-text label that wraps between words and, where one word is wider
// than the line, inside the word; so no text, however long its words, makes
// the label (and the column around it) wider than the room it is given. A
// line break in the text starts a new line. Its height follows its width
// (its contents margins included), measured once for each width until its
// text or font changes. Colour and font as InkLabel; the accessible name is
// the whole text.

#include "inklabel.h"

#include <QFont>
#include <QHash>

class WrapLabel : public InkLabel {
    Q_OBJECT
public:
    WrapLabel(const QString& text, const QFont& font, AdaptiveColor color, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The lines the text takes at `width` (of its contents).
    int lineCount(int width) const;
    // How often the text was laid out to measure it (for tests).
    int measures() const { return m_measures; }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    struct Laid {
        int height = 0;
        int lines = 0;
    };
    Laid lay(int width, class QPainter* painter = nullptr) const;
    // The measure at a width of the contents, from the cache when the text
    // and font are those it was measured with.
    Laid measured(int width) const;

    mutable QHash<int, Laid> m_laid;
    mutable QString m_laidText;
    mutable QFont m_laidFont;
    mutable int m_measures = 0;
};
