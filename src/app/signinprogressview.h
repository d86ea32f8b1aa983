#pragma once

// The small card that says sign-in is under way and the library is loading;
// the root lays it over the bottom of the window while the store is signing in.
// Assistive technologies read it as one element:
// "Signing in. Loading your library."

#include <QWidget>

class SignInProgressView final : public QWidget {
    Q_OBJECT
public:
    explicit SignInProgressView(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};
