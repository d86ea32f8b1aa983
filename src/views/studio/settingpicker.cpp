#include "studio/settingpicker.h"

SettingPicker::SettingPicker(StudioContext context, QWidget* parent) : QWidget(parent), m_context(std::move(context))
{
}
