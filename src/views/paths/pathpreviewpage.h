#pragma once

// The preview of one path before the reader opens it: whether it is the path
// open in the reader, its title and the path it branched from, where it split,
// its latest passage (or the premise), its saved points and its passages with
// alternate takes, and at its foot the button that opens it. Read-only: it
// loads one preview from the host and hands opening, closing and choosing an
// ancestor back to its presenter.

#include "common/hostcall.h"
#include "pathcontracts.h"

#include <QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;
class StoryStore;
class TrailingSymbolButton;

class PathPreviewPage final : public QWidget
{
    Q_OBJECT
public:
    // The corner radius of the pane the page stands in beside the tree.
    static constexpr int paneRadius = 12;

    struct Args {
        StoryStore* store = nullptr;
        Domain::StoryPath node;
        Domain::PathFamily family;
        std::optional<QString> currentID = {};
        std::function<void(QString)> openPath = {};
        std::function<void()> close = {};
        // None inside navigation: the ancestor line cannot be pressed.
        std::function<void(QString)> selectAncestor = {};
        bool inNavigation = false;
        // Shown at once instead of loading (stills).
        std::optional<HostAPI::PathPreview> preview = {};
    };

    explicit PathPreviewPage(Args args, QWidget* parent = nullptr);
    ~PathPreviewPage() override;

    const Domain::StoryPath& node() const { return m_args.node; }
    // The page's title in a navigation bar: the node's title inside navigation, else "Paths".
    QString navigationTitle() const;
    const std::optional<HostAPI::PathPreview>& preview() const { return m_preview; }
    const QString& trouble() const { return m_trouble; }
    // The parent path in the family, first match.
    const Domain::StoryPath* parentNode() const;
    // Nothing written since the split: the latest passage is the origin's version.
    bool atSplit() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    void render();
    QCoro::Task<> load();

    Args m_args;
    std::optional<HostAPI::PathPreview> m_preview;
    QString m_trouble;
    // The preview read in flight.
    HostCall m_load;
    QLabel* m_title = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    TrailingSymbolButton* m_open = nullptr;
};

// Texts of the preview, by rule.
namespace PathPreviewText {
QString loadTrouble();
QString splitLabel(qint64 sequence);
QString latestLabel(const std::optional<Domain::PathPassage>& latest, bool atSplit);
QString placesTitle(qsizetype count);
QString takesTitle(qsizetype count);
} // namespace PathPreviewText
