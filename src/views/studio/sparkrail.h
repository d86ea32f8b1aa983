#pragma once

// The "Ideas" list under the premise: the reader's own saved ideas, then the
// ones offered for the chosen world. Pressing one makes it the premise; each
// can be hidden or deleted, and the whole list hidden and brought back.

#include "studio/studiocontext.h"

#include <QHash>
#include <QList>
#include <QWidget>

class QPushButton;
class QVBoxLayout;
class SectionLabel;
class SparkRow;
struct Spark;

class SparkRail final : public QWidget {
    Q_OBJECT
public:
    explicit SparkRail(StudioContext context, QWidget* parent = nullptr);

    SectionLabel* heading() const { return m_heading; }
    // "Show all" or "Hide all"; hidden while there is no idea at all.
    QPushButton* headingButton() const { return m_toggle; }
    // The rows as shown, in order.
    const QList<SparkRow*>& rows() const { return m_rows; }

    // Whether the idea is the draft's premise: the trimmed premise, letter case counting.
    static bool isInUse(const Spark& spark, const QString& premise);

private:
    // Rows follow the library; a row is kept as long as its idea shows.
    void rebuild();
    // Marks follow the premise.
    void refreshMarks();
    void refreshHeading();
    void use(const QString& id);
    void hide(const QString& id);

    StudioContext m_context;
    SectionLabel* m_heading;
    QPushButton* m_toggle;
    QVBoxLayout* m_list;
    QList<SparkRow*> m_rows;
};
