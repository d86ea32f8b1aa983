#pragma once

// The pronoun chips of one companion: pressing an option chooses it, pressing
// the option already chosen clears it. Pronouns no option matches (a host
// fill may write any) leave every chip off until one is pressed. Choosing
// saves nothing by itself.

#include "drafting/storydraft.h"

#include <QList>
#include <QWidget>

class SelectChip;

class CompanionPronouns final : public QWidget {
    Q_OBJECT
public:
    explicit CompanionPronouns(StoryDraft::Character companion, QWidget* parent = nullptr);

    static const QStringList& options();
    const QList<SelectChip*>& chips() const { return m_chips; }

private:
    void refresh();

    StoryDraft::Character m_companion;
    QList<SelectChip*> m_chips;
};
