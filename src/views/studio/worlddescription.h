#pragma once

// The quiet line under the kind and setting chips: the chosen theme's or
// setting's description, at most two lines (the second cut with an ellipsis),
// never lower than one line so the row below keeps its place while nothing
// is chosen. Host text, drawn as plain text.

#include <QWidget>

class WorldDescription final : public QWidget {
    Q_OBJECT
public:
    explicit WorldDescription(QWidget* parent = nullptr);

    // An empty text shows as a single blank line.
    void setText(const QString& text);
    const QString& text() const { return m_text; }
    // The lines as drawn at `width`: at most two, the last cut when the text is longer.
    QStringList linesFor(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
};
