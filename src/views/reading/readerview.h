#pragma once

// The reading screen of one open story: the toolbar, the reading column with
// the composer docked under it, the inspector column and the sheets the
// toolbar opens. It reads everything from the store and changes the story
// only through the store's operations. The shell builds one per story id, so
// another story starts every piece of state afresh.
//
// It opens the reader-power sheet only by setting the shell's power target:
// story tools, and the pause page when the reader rests.

#include "changewatch.h"
#include "domainmodels.h"
#include "passageactions.h"
#include "powers/readerpowerstarget.h"
#include "storypage.h"
#include "storytransferdocument.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class Announcer;
class ComposerView;
class DeveloperTools;
class EraseUndoBar;
class FileSaver;
class PassageEditorView;
class QMessageBox;
class StorySearchBar;
class GlyphButton;
class QDialog;
class QSpacerItem;
class QSplitter;
class ReaderPowersHolder;
class ReadingColumn;
class StoryInspectorView;
class StoryStore;

enum class ReaderSurface { helper, authorship, images, settings };

class ReaderView : public QWidget {
    Q_OBJECT
public:
    struct Args {
        StoryStore* store = nullptr;
        QString storyID = {};
        // The story as last handed to the screen; none: the store's open story of that id.
        std::optional<Domain::Story> story = {};
        ReaderPowersHolder* powers = nullptr;
        // Where announcements go; none: a hidden status label of the screen.
        Announcer* announcer = nullptr;
        // The hidden developer switch the story settings sheet reveals; none: no developer panel.
        DeveloperTools* developer = nullptr;
        // Asks where an exported story goes; none: a save dialog.
        FileSaver* fileSaver = nullptr;
        QWidget* parent = nullptr;
        // Made to be shown under a cover: the passages' rows, and the column
        // holding them, wait for `nextHiddenStep` and `nextShownStep`.
        bool finishInSteps = false;
    };
    explicit ReaderView(Args args);
    ~ReaderView() override;

    // A screen made in steps finishes a short step a turn: while hidden, the
    // passages' rows; once shown (still covered), the column with them. Each
    // runs one step and says whether it ran one; a screen made whole has none.
    bool nextHiddenStep();
    bool nextShownStep();
    // Every step has run (a screen made whole has none to run).
    bool isFinished() const;
    // The reader came here by the keyboard (Return on the story's row): once
    // shown, the keyboard goes into this screen, to the composer's field
    // where the story goes on, and the story's title is told.
    void enterWhenShown();

    // The surfaces the toolbar offers for a story with these settings.
    static QList<ReaderSurface> offered(const Domain::StorySettings& settings);
    static QString rawValue(ReaderSurface surface);
    static std::optional<ReaderSurface> surface(const QString& raw);
    // The name of a surface's button; the images name counts running shots.
    static QString name(ReaderSurface surface, int activeJobs = 0);

    // What holds the pause page back, and the rule itself.
    struct PauseState {
        bool resting = false;
        bool openingPath = false;
        bool showsPaths = false;
        bool sheetOpen = false;
        bool targetSet = false;
    };
    static bool opensHearth(const PauseState& state);
    void showHearthIfResting();

    QString navigationTitle() const;
    ReadingColumn* column() const { return m_column; }
    ComposerView* composer() const { return m_composer; }
    QWidget* inspector() const { return m_inspector; }
    // The column's inspector, built on first use: closed, it costs a story's opening nothing.
    StoryInspectorView* storyInspector() const;
    GlyphButton* toolbarButton(const QString& identifier) const;
    // The toolbar's buttons in order, by identifier.
    QStringList toolbarIdentifiers() const;
    bool showsInspector() const { return m_showsInspector; }
    bool showsSearch() const { return m_showsSearch; }
    bool showsHelper() const { return !m_sheets[0].isNull(); }
    bool showsSettings() const { return !m_sheets[1].isNull(); }
    bool showsImages() const { return !m_sheets[2].isNull(); }
    int jumpLatestRequest() const { return m_jumpLatest; }
    QDialog* sheet(ReaderSurface surface) const;
    // The developer tools switch the sheets opened from now on follow.
    void setDeveloperTools(DeveloperTools* developer) { m_developer = developer; }

    // The passage open in the editor sheet (one sheet per version id).
    const std::optional<PassageEdit>& editing() const { return m_editing; }
    void setEditing(std::optional<PassageEdit> edit);
    PassageEditorView* passageEditor() const;
    // The bar offering Undo while an erase waits (readerview.cpp).
    EraseUndoBar* undoBar() const;

    // Export (readertransfer.cpp): downloads the package, asks where it goes
    // and writes it whole; a failed write shows "Transfer copy was not saved".
    void prepareTransfer();
    const std::optional<StoryTransferDocument>& transferDocument() const { return m_transferDocument; }
    const QString& transferSaveError() const { return m_transferSaveError; }
    QMessageBox* transferAlert() const;

    // Search (readersearch.cpp): the bar over the column, the hit waiting to
    // be brought into view and the alert "Passage unavailable".
    void setShowsSearch(bool shows);
    // The bar, made on first use.
    StorySearchBar* searchBar() const;
    const std::optional<HostAPI::StorySearchMatch>& pendingSearchMatch() const { return m_pendingSearchMatch; }
    void setPendingSearchMatch(std::optional<HostAPI::StorySearchMatch> match);
    const QString& searchNavigationError() const { return m_searchNavigationError; }
    QMessageBox* searchAlert() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void storyChanged();
    void rebuildToolbar();
    void refreshToolbar();
    void open(ReaderSurface surface);
    void openSheet(int index, const QString& title, const QString& identifier, QSize ideal);
    // Holds the sheet while it is open and lets it go when it closes.
    void presentSheet(int index, QDialog* dialog);
    void placeFade();
    void applyTitle();
    void followPendingErase();
    void focusAfterUndoBar(const QString& erasedTurnID, bool undone);
    void finishTransfer(std::optional<QString> path);
    void setTransferSaveError(QString error);
    static QCoro::Task<> runTransfer(QPointer<ReaderView> self, QPointer<StoryStore> store, QString storyID);
    void searchNavigationFinished(bool reached);
    void setSearchNavigationError(QString error);

    StoryStore& m_store;
    DeveloperTools* m_developer;
    QString m_storyID;
    ReaderPowersHolder& m_powers;
    std::unique_ptr<Announcer> m_ownAnnouncer;
    Announcer* m_announcer;
    ReadingColumn* m_column = nullptr;
    ComposerView* m_composer = nullptr;
    QWidget* m_main = nullptr;
    QWidget* m_dock = nullptr;
    QWidget* m_fade = nullptr;
    QWidget* m_toolbar = nullptr;
    QWidget* m_inspector = nullptr;
    mutable StoryInspectorView* m_storyInspector = nullptr;
    QSplitter* m_splitter = nullptr;
    // Holds the column's room while the column waits to be shown.
    QSpacerItem* m_columnRoom = nullptr;
    QList<GlyphButton*> m_buttons;
    bool m_showsInspector = false;
    bool m_showsSearch = false;
    int m_jumpLatest = 0;
    // The screen's first showing of its story waits for the shell to show it.
    bool m_hearthWhenShown = false;
    bool m_enterWhenShown = false;
    void enter();
    bool m_visualsEnabled = false;
    // Helper, settings and image studio, while open.
    QPointer<QDialog> m_sheets[3];
    ChangeWatch<std::optional<QString>> m_restWatch;
    ChangeWatch<bool> m_openingWatch;
    QWidget* m_undoSlot = nullptr;
    QPointer<EraseUndoBar> m_undoBar;
    std::optional<PassageEdit> m_editing;
    QPointer<PassageEditorView> m_editor;
    std::unique_ptr<FileSaver> m_ownSaver;
    FileSaver* m_saver = nullptr;
    std::optional<StoryTransferDocument> m_transferDocument;
    QString m_transferSaveError;
    QPointer<QMessageBox> m_transferAlert;
    mutable StorySearchBar* m_searchBar = nullptr;
    std::optional<HostAPI::StorySearchMatch> m_pendingSearchMatch;
    QString m_searchNavigationError;
    QPointer<QMessageBox> m_searchAlert;
};
