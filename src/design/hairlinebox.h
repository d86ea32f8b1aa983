#pragma once

// A plain container with a one-pixel hairline along its bottom edge, across
// its whole width: the separator under a row of a list.

#include <QWidget>

class HairlineBox : public QWidget
{
    // No signals or slots of its own: it needs no meta-object.
public:
    explicit HairlineBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};
