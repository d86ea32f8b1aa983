#pragma once

// Text with some of its words marked (the words a search found), drawn by
// the widget itself: the text is laid out as plain text and the marks are
// drawn under it as the selected tint's wash with the words in semibold, so
// outside text is never read as markup. Wraps between words at its width.

#include "ink.h"

#include <QList>
#include <QString>
#include <QWidget>

class QTextLayout;

class MarkedText : public QWidget {
    Q_OBJECT
public:
    struct Span {
        qsizetype start = 0;
        qsizetype length = 0;
        bool operator==(const Span&) const = default;
    };

    MarkedText(const QString& text, const QFont& font, AdaptiveColor color, QWidget* parent = nullptr);

    // Every place `needle` stands in `text`, case ignored, left to right and
    // never overlapping; none for an empty needle.
    static QList<Span> occurrences(const QString& text, const QString& needle);

    const QString& text() const { return m_text; }
    const QList<Span>& marks() const { return m_marks; }
    void setMarks(QList<Span> marks);
    // The marked words' bounds, for as far as the widget is laid out now.
    QList<QRectF> markRects() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // Lays the text out at `width`; returns the height it takes.
    qreal layOut(QTextLayout& layout, int width) const;

    QString m_text;
    QFont m_font;
    AdaptiveColor m_color;
    QList<Span> m_marks;
};
