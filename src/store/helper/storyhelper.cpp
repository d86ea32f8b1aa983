#include "helper/storyhelper.h"

StoryHelper::StoryHelper(QObject* parent) : QObject(parent) {}

void StoryHelper::reset()
{
    ++m_epoch;
    cancelTask(m_task);
    m_loadedStoryID.reset();
    m_isLoading = false;
    emit changed();
}
