#pragma once

// The tabletop page: turns the story's tabletop mode on and off, keeps its
// character sheets (added, edited and removed on a working copy that is
// saved to the host as a whole, or dropped for the saved one), and rolls
// dice on the host and writes a roll's result into the next passage.
//
// A working copy that differs from the saved sheets is kept in the store per
// story while the app runs, so leaving the page and coming back keeps it. A
// clean working copy follows the saved sheets when the story changes under it.

#include "drafting/editsession.h"
#include "gamestate.h"
#include "powers/charactersheeteditor.h"
#include "powers/authorpage.h"
#include "powers/powerscontext.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class EmberButton;
class StatusAnnouncer;
class InkField;
class QComboBox;
class QLabel;
class QVBoxLayout;
class WrapRow;
struct PowerTask;

class RecoveryCopy;

class TabletopPage : public AuthorPage
{
    Q_OBJECT
public:
    explicit TabletopPage(PowersContext context, QWidget* parent = nullptr);
    ~TabletopPage() override;

    // The page's view state and what it derives.
    const Domain::GameState& game() const { return m_game; }
    const QString& selectedID() const { return m_selectedID; }
    const QString& attribute() const { return m_attribute; }
    bool isBusy() const { return m_busy; }
    bool isActive() const;
    bool isDirty() const;
    std::optional<int> sheetIndex() const;
    QSet<QString> usedRolls() const;
    bool holdsSheet() const override { return m_busy; }

    // Takes the saved sheets, keeps the selection while it still exists and
    // drops the story's unsaved copy.
    void reload();
    void addCharacter();
    void removeCharacter();
    void select(const QString& sheetID);
    QCoro::Task<> turnOn();
    QCoro::Task<> turnOff();
    QCoro::Task<> save();
    QCoro::Task<> roll();
    // Sends a continue move that carries the roll, then closes the sheet.
    void writeResult(const Domain::GameRoll& roll);

    CharacterSheetEditor* editor() const { return m_editor; }
    TroubleLine* troubleLine() const { return m_trouble; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void firstLoad();
    QCoro::Task<> changeMode(bool on);
    void setGame(Domain::GameState game);
    void keepUnsaved();
    // The sheets as the host holds them now, none when they could not be read.
    QCoro::Task<std::optional<Domain::GameState>> readSaved(bool tells);
    // The working sheets' recovery copy, written as the reader edits.
    bool keepCopy(std::function<void(bool)> told);
    void dropCopy();
    void storyChanged();
    void setBusy(bool busy);
    // Its host tasks: busy while they run, a failure told on the problem line.
    PowerTask powerTask();
    void refresh();
    void refreshCharacters();
    void refreshEditor();
    void refreshModifiers();
    void refreshRolls();
    void refreshWriteButtons();

    PowersContext m_context;
    Domain::GameState m_game;
    QString m_selectedID;
    bool m_loaded = false;
    bool m_busy = false;
    QString m_attribute;
    // The saved sheets as last seen, to tell when they move, and whose they are.
    Domain::GameState m_saved;
    QString m_storyID;
    bool m_updating = false;
    // The saved sheets the working copy was made from: what a save may replace.
    std::optional<EditSession<Domain::GameState>> m_session;
    RecoveryCopy* m_copy = nullptr;

    AuthorHeading* m_heading;
    QWidget* m_activeBox;
    EmberButton* m_enable;
    EmberButton* m_disable;
    QWidget* m_characterBox;
    QComboBox* m_character;
    QVBoxLayout* m_editorSlot;
    QPointer<CharacterSheetEditor> m_editor;
    QString m_editorID;
    QWidget* m_sheetActions;
    QWidget* m_emptyBox;
    QVBoxLayout* m_emptyLayout;
    WrapRow* m_actionRow;
    EmberButton* m_save;
    EmberButton* m_saveEmpty;
    EmberButton* m_reload;
    EmberButton* m_removeCharacter;
    InkField* m_dice;
    InkField* m_target;
    QComboBox* m_modifier;
    InkField* m_purpose;
    EmberButton* m_roll;
    QLabel* m_rollNote;
    QVBoxLayout* m_rolls;
    QList<Domain::GameRoll> m_shownRolls;
    QSet<QString> m_shownUsed;
    QList<QPair<QPointer<EmberButton>, QString>> m_writeButtons;
    TroubleLine* m_trouble;
    // Tells a new roll's result: the row it adds is not read by itself.
    std::unique_ptr<StatusAnnouncer> m_announcer;
};
