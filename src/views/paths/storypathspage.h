#pragma once

// The story paths page: every story of the library as families of paths,
// drawn as a foldable, searchable map with a preview of the chosen path. It
// loads the catalogue itself, chooses and folds the family shown, finds the
// reader's own path, and is wide (tree beside a preview pane) from 850 wide,
// narrow (tree alone, rows push a preview page) below. Its state is a plain
// PathsPageState; the widgets follow it through one refresh.

#include "common/hostcall.h"
#include "pathspagestate.h"

#include <QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>

class EmberButton;
class EmptyState;
class GlyphButton;
class PathPreviewPage;
class PathTreeModel;
class PathTreeView;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class SearchField;
class SectionLabel;
class StoryStore;

class StoryPathsPage final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWideFrom = 850;

    StoryPathsPage(StoryStore& store, std::optional<QString> focusStoryID,
                   std::function<void(QString)> openPath, std::function<void()> close,
                   QWidget* parent = nullptr);
    ~StoryPathsPage() override;

    const PathsPageState& state() const { return m_state; }
    bool isWide() const { return m_wide; }
    // The focus story: the presenter's, else the open story's.
    std::optional<QString> focusID() const;
    void setFocusStoryID(std::optional<QString> id);
    PathTreeView* tree() const { return m_tree; }
    // What the refresh button and "Try again" do: a new load replaces the running one.
    void reload();
    // Takes a catalogue as a successful load would, ending any load under way (stills).
    void adopt(HostAPI::PathCatalog catalog);
    PathPreviewPage* previewPane() const { return m_pane; }

signals:
    // Narrow layout: a row asks for its preview page to be pushed.
    void previewPushed(PathPreviewPage* page);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void refresh();
    void refreshPane(const Domain::PathFamily* family);
    QCoro::Task<> load();
    void activate(const QString& id);
    void locateTarget();
    void focusChanged();
    std::optional<QString> openID() const;

    StoryStore& m_store;
    std::optional<QString> m_focusStoryID;
    std::function<void(QString)> m_openPath;
    std::function<void()> m_close;
    PathsPageState m_state;
    bool m_wide = false;
    // The catalogue read in flight.
    HostCall m_load;
    int m_seenLocate = 0;
    std::optional<QString> m_seenFocus;
    std::optional<QString> m_treeFamily;
    bool m_refreshing = false;
    bool m_seenWidth = false;

    QWidget* m_errorNotice = nullptr;
    QLabel* m_errorText = nullptr;
    GlyphButton* m_refresh = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_loadingPage = nullptr;
    QWidget* m_loadingRow = nullptr;
    QWidget* m_emptyPage = nullptr;
    QWidget* m_contentPage = nullptr;
    QWidget* m_controls = nullptr;
    QComboBox* m_picker = nullptr;
    EmberButton* m_locate = nullptr;
    SearchField* m_search = nullptr;
    QWidget* m_noResults = nullptr;
    EmptyState* m_noResultsText = nullptr;
    QWidget* m_map = nullptr;
    SectionLabel* m_count = nullptr;
    QPushButton* m_expandAll = nullptr;
    PathTreeModel* m_model = nullptr;
    PathTreeView* m_tree = nullptr;
    QWidget* m_paneHolder = nullptr;
    PathPreviewPage* m_pane = nullptr;
    QString m_paneNodeID;
    QLabel* m_hint = nullptr;
    QWidget* m_noMatch = nullptr;
};
