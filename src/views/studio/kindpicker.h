#pragma once

// The "Kind of story" chips, one per world theme of the host, with the chosen
// theme's description under them. Absent while the host offers no theme.

#include "studio/worldchoicepicker.h"

class KindPicker final : public WorldChoicePicker {
    Q_OBJECT
public:
    explicit KindPicker(StudioContext context, QWidget* parent = nullptr);

private:
    QList<Choice> offered() const override;
    QString chosen() const override;
    void choose(const QString& themeID) override;
};
