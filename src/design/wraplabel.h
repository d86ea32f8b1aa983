#pragma once

// A plain-text label that wraps between words and, where one word is wider
// than the line, inside the word; so no text, however long its words, makes
// the label (and the column around it) wider than the room it is given. Its
// height follows its width. Colour and font as InkLabel; the accessible name
// is the whole text.

#include "inklabel.h"

class WrapLabel : public InkLabel {
    Q_OBJECT
public:
    WrapLabel(const QString& text, const QFont& font, AdaptiveColor color, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The lines the text takes at `width`.
    int lineCount(int width) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    struct Laid {
        int height = 0;
        int lines = 0;
    };
    Laid lay(int width, class QPainter* painter = nullptr) const;
};
