#pragma once

// The reader's own character in the studio: pronouns and point of view (two
// of the answers a story needs before it can begin) and an optional name the
// host can also write.

#include "studio/studiocontext.h"

#include <QWidget>

class PerspectivePicker;
class PronounPicker;
class StudioField;

class YouBlock final : public QWidget {
    Q_OBJECT
public:
    explicit YouBlock(StudioContext context, QWidget* parent = nullptr);

    PronounPicker* pronouns() const { return m_pronouns; }
    PerspectivePicker* perspective() const { return m_perspective; }
    StudioField* nameField() const { return m_name; }

private:
    void bindName();
    void refresh();

    StudioContext m_context;
    PronounPicker* m_pronouns;
    PerspectivePicker* m_perspective;
    StudioField* m_name;
    QMetaObject::Connection m_nameWatch;
};
