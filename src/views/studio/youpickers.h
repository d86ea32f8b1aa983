#pragma once

// The two required answers about the telling: the pronouns of the reader's
// character and the point of view. Each heading takes the arcane accent while
// its answer is missing.

#include "selectchip.h"

#include <QWidget>

#include <QList>

#include <functional>

class SectionLabel;
class StoryDraft;

class PronounPicker final : public QWidget {
    Q_OBJECT
public:
    explicit PronounPicker(StoryDraft& draft, QWidget* parent = nullptr);

    static const QStringList& options();
    SectionLabel* heading() const { return m_heading; }
    const QList<SelectChip*>& chips() const { return m_chips; }
    // Where the footer moves the focus while pronouns are missing.
    QWidget* focusTarget() const { return m_chips.front(); }

private:
    // Follows the draft's character, which a restored draft may replace.
    void bind();
    void refresh();

    StoryDraft& m_draft;
    SectionLabel* m_heading;
    QList<SelectChip*> m_chips;
    QMetaObject::Connection m_watch;
};

class PerspectivePicker final : public QWidget {
    Q_OBJECT
public:
    explicit PerspectivePicker(StoryDraft& draft, std::function<void()> changed, QWidget* parent = nullptr);

    SectionLabel* heading() const { return m_heading; }
    const QList<SelectChip*>& chips() const { return m_chips; }
    QWidget* focusTarget() const { return m_chips.front(); }

private:
    void bind();
    void refresh();

    StoryDraft& m_draft;
    std::function<void()> m_changed;
    SectionLabel* m_heading;
    QList<SelectChip*> m_chips;
    QMetaObject::Connection m_watch;
};
