#pragma once

// A vertical box layout for a column that grows at its foot (a passage being
// written below the passages already read). When a row grows, Qt lays out the
// row's container at the height it still has before the containers around it
// grow to make room, and a box layout short of room squeezes its tallest rows:
// every row above the growing one moves up, is drawn again there, and moves
// back a moment later when the room comes. This layout never squeezes its
// rows below the heights they need: short of room, it lays them out from the
// top at those heights and lets the last run past its widget's foot, to be
// shown when the widget grows. With room enough it is QVBoxLayout.

#include <QVBoxLayout>

class ColumnLayout : public QVBoxLayout {
public:
    explicit ColumnLayout(QWidget* parent = nullptr);

    void setGeometry(const QRect& rect) override;
};
