#pragma once

// The library sidebar: the reader's stories as a searchable list, a notice
// with "Try again" while the host cannot be reached, the empty-library welcome
// when the host has listed nothing (a library not read yet shows that it is
// loading, or why it could not be read, with "Try again"), new story and package import at the top, and
// a docked bar with new story, paths, the service status, the account and the
// light/dark toggle. It never opens a story itself: choosing a row writes the
// root's selection, which opens it. It never talks to the host: it reads the
// store, calls its operations and sets the flags the root presents.

#include "clock.h"
#include "storypage.h"
#include "trouble.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class Appearance;
class EmptyShelf;
class GlyphButton;
class EmberButton;
class LibraryModel;
class LibrarySelection;
class ProblemVoice;
class QListView;
class QStackedWidget;
class QVBoxLayout;
class ScrollPane;
class SearchField;
class SectionLabel;
class StoryStore;

class LibraryView final : public QWidget {
    Q_OBJECT
public:
    // Asks the reader for a story package; its path, or empty when cancelled.
    using FileChooser = std::function<QCoro::Task<QString>(QWidget* parent)>;
    // Packages larger than this are refused, whatever size the file reports.
    static constexpr qint64 maxPackageBytes = 512LL * 1024 * 1024;

    struct Args {
        StoryStore* store = nullptr;
        LibrarySelection* selection = nullptr;
        // The toggle's setting; none: no toggle.
        Appearance* appearance = nullptr;
        // Dates the rows' updated text.
        Clock* clock = nullptr;
        // None: the application's file chooser for "Story packages (*.zip)".
        FileChooser chooseFile = {};
    };
    explicit LibraryView(Args args, QWidget* parent = nullptr);
    ~LibraryView() override;

    static QCoro::Task<QString> chooseWithDialog(QWidget* parent);

    QListView* list() const { return m_list; }
    LibraryModel* model() const { return m_model; }
    // Made when it is first shown or asked for: a library with rows never
    // shows it, and its wrapped texts were a good part of the column's build.
    EmptyShelf* emptyShelf();
    QString query() const;

    // The import from the chooser to the upload.
    QCoro::Task<> importTransfer();

protected:
    void showEvent(QShowEvent*) override;

private:
    void rebuild();
    // Which of the list, the welcome, the loading row, the load problem or
    // nothing fills the column.
    void placeBody();
    void showLoadProblem(const std::optional<Store::Trouble>& trouble);
    void followConnection();
    void followBusy();
    void followSelection();
    void rowChosen(const QModelIndex& index);
    void showImportError(const QString& message);
    QCoro::Task<> firstLoad();

    StoryStore& m_store;
    QPointer<LibrarySelection> m_selection;
    Clock& m_clock;
    FileChooser m_chooseFile;
    bool m_loadedOnce = false;
    bool m_syncing = false;

    GlyphButton* m_newStory;
    GlyphButton* m_import;
    SearchField* m_search;
    QWidget* m_noticeHost;
    QWidget* m_notice = nullptr;
    SectionLabel* m_header;
    QStackedWidget* m_body;
    QListView* m_list;
    LibraryModel* m_model;
    ScrollPane* m_shelfPane = nullptr;
    QVBoxLayout* m_shelfLayout = nullptr;
    EmptyShelf* m_shelf = nullptr;
    QWidget* m_nothing;
    QWidget* m_loading;
    QWidget* m_loadProblemPage;
    QWidget* m_loadProblem = nullptr;
    std::optional<Store::Trouble> m_shownLoadProblem;
    // Tells the unreachable notice and the load problem once as they come.
    ProblemVoice* m_troubleVoice = nullptr;
    EmberButton* m_newStoryBar;
};
