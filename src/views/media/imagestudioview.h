#pragma once

// The "Images" sheet of one story: how often pictures are made and their look,
// whether they are added automatically, the image runner (while the developer
// tools are revealed), the visual director and the queue of the story's image
// jobs. It keeps nothing of its own: everything comes from the story and the
// store, every change is one store operation started on its own, which goes
// on when the sheet closes. New pictures need the picture maker: while it is
// not ready the whole column is inert under a notice. What goes wrong with
// the sheet's own requests (the director, reading the queue) is told inside
// the sheet, not behind it, and a new request clears what the last one said.

#include "connection.h"
#include "imagecontracts.h"
#include "settingscontracts.h"
#include "story.h"
#include "trouble.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

class DeveloperTools;
class EmberButton;
class GlyphButton;
class ImageFrequencyPicker;
class ImageJobRow;
class ImageRunnerPicker;
class ImageStyleField;
class InkLabel;
class QVBoxLayout;
class Rule;
class ScrollPane;
class SettingRow;
class StatusPill;
class StoryStore;
class ToggleSwitch;

class ImageStudioView : public QWidget {
    Q_OBJECT
public:
    // `developer` may be null: the developer tools then count as hidden.
    ImageStudioView(StoryStore& store, DeveloperTools* developer, Domain::Story story, QWidget* parent = nullptr);

    // The picture maker can take new work: the host is ready and says so.
    static bool isReady(const Store::Connection& connection);
    // "Queued nothing.", "Queued 1 shot." or "Queued n shots.".
    static QString queuedText(int jobs);
    static QString activeText(int running);

    void setStory(const Domain::Story& story);
    const Domain::Story& story() const { return m_story; }

    // ---- For tests and the sheet ----
    QWidget* column() const { return m_column; }
    EmberButton* doneButton() const { return m_done; }
    InkLabel* notice() const { return m_notice; }
    ImageFrequencyPicker* frequencyPicker() const { return m_frequency; }
    ToggleSwitch* autoSwitch() const { return m_autoSwitch; }
    SettingRow* autoRow() const { return m_autoRow; }
    ImageRunnerPicker* runnerPicker() const { return m_runner; }
    EmberButton* directButton() const { return m_direct; }
    InkLabel* resultLine() const { return m_result; }
    // The problem of the sheet's last request, while shown: its message and
    // the detail under "Details".
    QWidget* problem() const { return m_problem; }
    InkLabel* problemLine() const { return m_problemLine; }
    InkLabel* problemDetail() const { return m_problemDetail; }
    StatusPill* runningPill() const { return m_running; }
    GlyphButton* refreshButton() const { return m_refresh; }
    QWidget* emptyState() const { return m_empty; }
    // The job rows from top to bottom.
    QList<ImageJobRow*> jobRows() const;
    ImageJobRow* jobRow(const QString& jobID) const { return m_rows.value(jobID); }

signals:
    void doneRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildSettings(QVBoxLayout* column);
    void buildDirector(QVBoxLayout* column);
    void buildQueue(QVBoxLayout* column);
    void refresh();
    void syncQueue();
    void sendSettings(HostAPI::UpdateSettingsRequest request);
    static QCoro::Task<> opening(QPointer<ImageStudioView> self);
    // Runs one request of the sheet: its failure is shown here and taken
    // out of the store's trouble, so the reader behind the sheet shows none.
    enum class Request { direct, queue };
    static QCoro::Task<> run(QPointer<ImageStudioView> self, Request request);
    void catchFailure();
    void showProblem(const std::optional<Store::Trouble>& trouble);

    StoryStore& m_store;
    QPointer<DeveloperTools> m_developer;
    Domain::Story m_story;

    ScrollPane* m_pane = nullptr;
    EmberButton* m_done = nullptr;
    QWidget* m_column = nullptr;
    InkLabel* m_notice = nullptr;
    ImageFrequencyPicker* m_frequency = nullptr;
    ImageStyleField* m_style = nullptr;
    ToggleSwitch* m_autoSwitch = nullptr;
    SettingRow* m_autoRow = nullptr;
    Rule* m_runnerRule = nullptr;
    ImageRunnerPicker* m_runner = nullptr;
    EmberButton* m_direct = nullptr;
    InkLabel* m_result = nullptr;
    QWidget* m_problem = nullptr;
    InkLabel* m_problemLine = nullptr;
    QWidget* m_problemDetailBox = nullptr;
    InkLabel* m_problemDetail = nullptr;
    // Requests of the sheet under way, and whether the director's last answer
    // belongs to a request since the latest one began.
    int m_requests = 0;
    bool m_resultStale = false;
    StatusPill* m_running = nullptr;
    GlyphButton* m_refresh = nullptr;
    QWidget* m_empty = nullptr;
    QVBoxLayout* m_queue = nullptr;
    QHash<QString, ImageJobRow*> m_rows;
};
