#pragma once

// The settings window: the appearance settings, opened from File › Settings….

#include <QWidget>

class Appearance;
class AppearanceView;

class SettingsWindow final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsWindow(Appearance& appearance, QWidget* parent = nullptr);

    AppearanceView* view() const { return m_view; }

private:
    AppearanceView* m_view;
};
