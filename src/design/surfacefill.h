#pragma once

// A plain area painted in the sheet surface colour, repainted when the theme
// changes. Sheets and pages lay their content on it.

#include <QWidget>

class SurfaceFill : public QWidget {
public:
    explicit SurfaceFill(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};
