#pragma once

// The "Setting" chips of the chosen world theme, with the chosen setting's
// description under them. Absent while the chosen theme is unknown or has no
// settings.

#include "studio/worldchoicepicker.h"

class SettingPicker final : public WorldChoicePicker {
    Q_OBJECT
public:
    explicit SettingPicker(StudioContext context, QWidget* parent = nullptr);

private:
    QList<Choice> offered() const override;
    QString chosen() const override;
    void choose(const QString& settingID) override;
};
