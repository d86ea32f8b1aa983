#pragma once

// The "Ideas" list under the premise: the reader's own saved ideas, then the
// ones offered for the chosen world. Pressing one makes it the premise; each
// can be hidden or deleted, and the whole list hidden and brought back.

#include "studio/studiocontext.h"

#include <QWidget>

class SparkRail final : public QWidget {
    Q_OBJECT
public:
    explicit SparkRail(StudioContext context, QWidget* parent = nullptr);

private:
    StudioContext m_context;
};
