#pragma once

// Passage prose on screen: one read-only, selectable text whose height follows
// its width, drawn from a QTextDocument filled through Prose. It never scrolls
// itself; the column around it does.

#include "ink.h"

#include <QHash>
#include <QTextEdit>

class ProseView : public QTextEdit {
    Q_OBJECT
public:
    // The prose type at `pointSize`, in `color`.
    explicit ProseView(qreal pointSize = 18, AdaptiveColor color = Ink::prose, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // A selection across a long paragraph's soft breaks is copied as the
    // text it was (see SoftBreaks).
    QMimeData* createMimeDataFromSelection() const override;

private:
    void restyle();

    AdaptiveColor m_color;
    mutable QHash<int, int> m_heights; // width → height, for the text as it is
    mutable bool m_measuring = false;
};
