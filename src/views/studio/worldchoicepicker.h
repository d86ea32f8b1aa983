#pragma once

// A row of chips for one choice of the story's world (its kind, its setting),
// with the chosen one's description under them. Absent while there is nothing
// to choose from.

#include "studio/studiocontext.h"

#include <QList>
#include <QWidget>

class SectionLabel;
class SelectChip;
class WorldDescription;

class WorldChoicePicker : public QWidget {
    Q_OBJECT
public:
    SectionLabel* heading() const { return m_heading; }
    const QList<SelectChip*>& chips() const { return m_chips; }
    WorldDescription* description() const { return m_description; }

protected:
    struct Choice {
        QString id;
        QString label;
        QString blurb;
        bool operator==(const Choice&) const = default;
    };

    // `namePrefix` and a choice's id name each chip.
    WorldChoicePicker(StudioContext context, const QString& heading, QString namePrefix, QWidget* parent);

    virtual QList<Choice> offered() const = 0;
    virtual QString chosen() const = 0;
    // A press on a chip, the chosen one included (choosing again still saves).
    virtual void choose(const QString& id) = 0;

    // The chips follow what is offered; they are built anew only when what
    // they show changes.
    void rebuild();
    // On states and the description follow the chosen id.
    void refresh();

    StudioContext m_context;

private:
    QString m_namePrefix;
    SectionLabel* m_heading;
    QWidget* m_chipBox;
    QList<SelectChip*> m_chips;
    QList<Choice> m_choices;
    WorldDescription* m_description;
};
