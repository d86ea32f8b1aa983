#pragma once

// The settings window: the appearance settings, opened from File › Settings….
// It opens tall enough to show them all (as far as the screen allows), and
// Escape or the desktop's Close key (Ctrl+W) closes it.

#include <QWidget>

class Appearance;
class AppearanceView;

class SettingsWindow final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsWindow(Appearance& appearance, QWidget* parent = nullptr);

    AppearanceView* view() const { return m_view; }

    static constexpr int openingWidth = 540;

private:
    AppearanceView* m_view;
};
