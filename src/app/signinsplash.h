#pragma once

// The window's whole content while sign-in is required: the page colour with
// the sign-in screen centred on it, at most 520 x 620 unless its rows need
// more (a problem line and a notice at once). The screen asks the
// store's host, without a key, and offers no Cancel; an accepted code is
// handed to the store, which adopts the key (the root then swaps in the
// library). Each splash holds a fresh screen at its address step.

#include <QWidget>

class SignInView;
class StoryStore;

class SignInSplash final : public QWidget {
    Q_OBJECT
public:
    explicit SignInSplash(StoryStore& store, QWidget* parent = nullptr);

    SignInView* screen() const { return m_screen; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    SignInView* m_screen;
};
