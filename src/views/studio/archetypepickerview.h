#pragma once

// Picks up to two voice archetypes of the built-in library for one character
// of the draft. Every choice goes straight into the character; nothing is
// saved on close. The reader searches by name, tradition or id, reads how an
// archetype speaks in its row's details (one row at a time) and removes a
// choice from its chip.

#include "drafting/storydraft.h"

#include <QWidget>

#include <functional>
#include <optional>

class ArchetypeRow;
class BundledLibrary;
class EmberButton;
class QAbstractButton;
class QVBoxLayout;
class ScrollPane;
class SearchField;
class SectionLabel;
class WrapRow;

class ArchetypePickerView final : public QWidget {
    Q_OBJECT
public:
    // How many archetypes a character may hold.
    static constexpr int limit = 2;

    // `dismiss` closes the sheet that holds the picker.
    ArchetypePickerView(const BundledLibrary& content, StoryDraft::Character character, std::function<void()> dismiss,
                        QWidget* parent = nullptr);

    const StoryDraft::Character& character() const { return m_character; }
    // "<n> of 2 chosen", counting only the ids the library knows.
    QString headline() const;
    SectionLabel* headlineLabel() const { return m_headline; }
    SearchField* search() const { return m_search; }
    EmberButton* doneButton() const { return m_done; }
    // The chips of the chosen archetypes, in the order chosen.
    const QList<QAbstractButton*>& chips() const { return m_chips; }
    // The rows shown now, in order, and the titles of their groups.
    const QList<ArchetypeRow*>& rows() const { return m_rows; }
    ArchetypeRow* row(const QString& id) const;
    QStringList groupTitles() const;
    // The two lines shown when no group matches, read as one; none otherwise.
    QWidget* emptyState() const { return m_empty; }
    // The id of the archetype whose details are open.
    const std::optional<QString>& previewing() const { return m_previewing; }
    ScrollPane* scroll() const { return m_scroll; }
    // The heading held at the top of the list while its rows scroll beneath:
    // its title, or none while the list's own first heading is in place.
    std::optional<QString> pinnedTitle() const;

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildList();
    void refreshChosen();
    void preview(const QString& id);
    void placePinned();

    const BundledLibrary& m_content;
    StoryDraft::Character m_character;
    std::function<void()> m_dismiss;
    std::optional<QString> m_previewing;

    SectionLabel* m_headline;
    SearchField* m_search;
    EmberButton* m_done;
    QWidget* m_chipBox;
    WrapRow* m_chipRow;
    QList<QAbstractButton*> m_chips;
    ScrollPane* m_scroll;
    QWidget* m_pinned;
    QList<ArchetypeRow*> m_rows;
    // The list's group headings with their titles, in order.
    QList<std::pair<QWidget*, QString>> m_headings;
    QWidget* m_empty = nullptr;
};
