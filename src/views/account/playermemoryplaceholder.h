#pragma once

// Stands in for the player-memory editor until it is built: the sheet's
// title, one muted line and "Done". AccountServices::playerMemory replaces it.

#include <QWidget>

#include <functional>

class PlayerMemoryPlaceholder final : public QWidget {
    Q_OBJECT
public:
    explicit PlayerMemoryPlaceholder(std::function<void()> done, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};
