#pragma once

// The "Kind of story" chips, one per world theme of the host, with the chosen
// theme's description under them. Absent while the host offers no theme.

#include "studio/studiocontext.h"

#include <QList>
#include <QWidget>

class SectionLabel;
class SelectChip;
class WorldDescription;

class KindPicker final : public QWidget {
    Q_OBJECT
public:
    explicit KindPicker(StudioContext context, QWidget* parent = nullptr);

    SectionLabel* heading() const { return m_heading; }
    const QList<SelectChip*>& chips() const { return m_chips; }
    WorldDescription* description() const { return m_description; }

private:
    // The chips follow the store's themes; a change of themes builds them anew.
    void rebuild();
    // On states and the description follow the draft's theme.
    void refresh();
    void choose(const QString& themeID, int index);

    StudioContext m_context;
    SectionLabel* m_heading;
    QWidget* m_chipBox;
    QList<SelectChip*> m_chips;
    QStringList m_ids;
    WorldDescription* m_description;
};
