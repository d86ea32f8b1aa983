#pragma once

// The story inspector, the column beside the reading screen: a pane picker
// (Memory, Cast, and Threads while the story memory holds threads) over one
// scrolling column, the sheets the panes open (story notes, the cast editor,
// a character's visual bible) and the confirmation that removes a companion.
//
// Everything it draws comes from the story it was last given. A newer story
// rebuilds only the rows that hold no state (notes block, older records,
// threads); the story memory view and any open sheet or confirmation live on
// and take the new story. Each state field has a setter that presents or
// closes its window-modal dialog (a fresh one per id); however a dialog
// closes, its field goes back to none.

#include "inspector/castediting.h"
#include "inspector/inspectorrules.h"
#include "inspector/storynoteseditor.h"
#include "story.h"

#include <QCoroTask>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class Clock;
class EmberButton;
class QButtonGroup;
class QHBoxLayout;
class QVBoxLayout;
class ScrollPane;
class StoryMemoryView;
class StoryStore;

class StoryInspectorView : public QWidget
{
    Q_OBJECT
public:
    using Pane = Inspector::Pane;
    enum class Placement { sheet, column };

    // The contents of the cast editor and visual bible sheets; the dialog is
    // the sheet they stand in (closing it through done() clears the field).
    struct SheetFactories {
        std::function<QWidget*(StoryStore&, const CastEditing&, QDialog*)> castEditor;
        std::function<QWidget*(StoryStore&, const Domain::Character&, QDialog*)> visualBible;
    };

    StoryInspectorView(StoryStore& store, Placement placement, QWidget* parent = nullptr,
                       Clock* clock = nullptr);
    ~StoryInspectorView() override;

    void setStory(const Domain::Story& story);
    const Domain::Story& story() const { return m_story; }
    Placement placement() const { return m_placement; }

    const QList<Pane>& panes() const { return m_panes; }
    Pane pane() const { return m_pane; }
    Pane activePane() const;
    void setPane(Pane pane);

    bool editingNotes() const { return !m_notesSheet.isNull(); }
    void setEditingNotes(bool editing);
    const std::optional<CastEditing>& castEditing() const { return m_castEditing; }
    void setCastEditing(std::optional<CastEditing> editing);
    const std::optional<Domain::Character>& visualBibleFor() const { return m_visualBibleFor; }
    void setVisualBibleFor(std::optional<Domain::Character> character);
    const std::optional<int>& removingCompanion() const { return m_removingCompanion; }
    void setRemovingCompanion(std::optional<int> position);

    // The open sheets and confirmation, or null.
    StoryNotesEditorView* notesSheet() const { return m_notesSheet; }
    QDialog* castSheet() const { return m_castSheet; }
    QDialog* visualBibleSheet() const { return m_visualBibleSheet; }
    QMessageBox* removalBox() const { return m_removalBox; }
    StoryMemoryView* memoryView() const { return m_memoryView; }
    // The cast pane's column: empty until the cast pane fills it; it lives as
    // long as the inspector and follows `storyChanged`.
    QWidget* castPane() const { return m_castPane; }
    ScrollPane* column() const { return m_scroll; }

signals:
    void storyChanged();
    void paneChanged();

private:
    void rebuildPicker();
    void rebuildRows();
    void showActivePane();
    void refreshNotesButton();
    Sheet* makeSheet(const QString& identifier, const QString& title, QSize ideal);
    static QCoro::Task<> removeCompanion(QPointer<StoryStore> store, qint64 revision, int position);

    StoryStore& m_store;
    Placement m_placement;
    Clock& m_clock;
    Domain::Story m_story;
    SheetFactories m_factories;
    QList<Pane> m_panes;
    Pane m_pane = Pane::memory;
    std::optional<CastEditing> m_castEditing;
    std::optional<Domain::Character> m_visualBibleFor;
    std::optional<int> m_removingCompanion;
    QPointer<StoryNotesEditorView> m_notesSheet;
    QPointer<QDialog> m_castSheet;
    QPointer<QDialog> m_visualBibleSheet;
    QPointer<QMessageBox> m_removalBox;

    QWidget* m_picker = nullptr;
    QHBoxLayout* m_pickerRow = nullptr;
    QButtonGroup* m_segments = nullptr;
    ScrollPane* m_scroll = nullptr;
    QWidget* m_memoryPane = nullptr;
    QWidget* m_notesBlock = nullptr;
    EmberButton* m_notesButton = nullptr;
    StoryMemoryView* m_memoryView = nullptr;
    QWidget* m_history = nullptr;
    QWidget* m_castPane = nullptr;
    QWidget* m_threadsPane = nullptr;
};
