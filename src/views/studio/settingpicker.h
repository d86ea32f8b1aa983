#pragma once

// The "Setting" chips of the chosen world theme, with the chosen setting's
// description under them. Absent while the chosen theme is unknown or has no
// settings.

#include "studio/studiocontext.h"

#include <QList>
#include <QWidget>

class SectionLabel;
class SelectChip;
class WorldDescription;

class SettingPicker final : public QWidget {
    Q_OBJECT
public:
    explicit SettingPicker(StudioContext context, QWidget* parent = nullptr);

    SectionLabel* heading() const { return m_heading; }
    const QList<SelectChip*>& chips() const { return m_chips; }
    WorldDescription* description() const { return m_description; }

private:
    // The chips follow the chosen theme's settings; they are built anew only
    // when those change.
    void rebuild();
    void refresh();

    StudioContext m_context;
    SectionLabel* m_heading;
    QWidget* m_chipBox;
    QList<SelectChip*> m_chips;
    QList<HostAPI::WorldSetting> m_settings;
    WorldDescription* m_description;
};
