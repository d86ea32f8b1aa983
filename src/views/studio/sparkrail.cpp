#include "studio/sparkrail.h"

SparkRail::SparkRail(StudioContext context, QWidget* parent) : QWidget(parent), m_context(std::move(context))
{
}
