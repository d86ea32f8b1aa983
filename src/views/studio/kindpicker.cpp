#include "studio/kindpicker.h"

KindPicker::KindPicker(StudioContext context, QWidget* parent) : QWidget(parent), m_context(std::move(context))
{
}
