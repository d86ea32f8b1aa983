#pragma once

// The page colour behind a screen, with a faint accent glow across its top 340 points.

#include <QWidget>

class PageBackground : public QWidget {
    Q_OBJECT
public:
    explicit PageBackground(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};
