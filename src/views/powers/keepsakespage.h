#pragma once

// The saved items page: the open story's saved items as cards, each with Edit,
// Pin/Unpin and Remove; "New item", "Save excerpt" of the target passage, and
// "Export" of every item as one plain text (copied or saved as a file).

#include "powers/authorpage.h"
#include "powers/keepsakeeditor.h"
#include "powers/powerscontext.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>

class EmberButton;
class QLabel;
class QVBoxLayout;
struct PowerTask;

class KeepsakesPage : public AuthorPage
{
    Q_OBJECT
public:
    explicit KeepsakesPage(PowersContext context, QWidget* parent = nullptr);

    static QString exportText(const std::optional<Domain::Story>& story);
    // Writes the text whole or not at all; the reason when it failed.
    static std::optional<QString> writeExport(const QString& path, const QString& text);

    QCoro::Task<> pin(Domain::Keepsake item);
    QCoro::Task<> remove(Domain::Keepsake item);

    TroubleLine* troubleLine() const { return m_trouble; }
    NativeKeepsakeEditor* editor() const { return m_editor; }

private:
    void refresh();
    QWidget* card(const Domain::Keepsake& item);
    void edit(NativeKeepDraft draft);
    QList<Domain::Keepsake> items() const;
    // A change to one keepsake: its buttons wait, a failure is told on the problem line.
    PowerTask itemTask(const QString& itemID);

    PowersContext m_context;
    EmberButton* m_newItem;
    EmberButton* m_fromPassage;
    EmberButton* m_export;
    QWidget* m_empty;
    QVBoxLayout* m_cards;
    TroubleLine* m_trouble;
    QPointer<NativeKeepsakeEditor> m_editor;
    // Items with a pin or remove request in flight: presses on them wait.
    QSet<QString> m_inFlight;
};
