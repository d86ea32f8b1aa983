#pragma once

// Two written versions of one passage side by side, with the words in which
// they differ washed; each column can show any version, and "Use this one"
// makes a version the story's. Holds no copy of the story: it reads the turn
// from the store on every change, clamping its column indices when read, so
// a switch or a re-read shows at once. The diff is rebuilt only when either
// text or the highlighter changes; one result feeds both columns and the
// highlighter's name.

#include "domainmodels.h"
#include "sheets/sheet.h"
#include "variantdiff.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>

class EmberButton;
class GlyphButton;
class InkLabel;
class ProseView;
class QStackedWidget;
class StoryStore;

// The item a comparison is opened for.
struct PassageCompare {
    QString turnID;
    friend bool operator==(const PassageCompare&, const PassageCompare&) = default;
};

class PassageCompareView : public Sheet
{
    Q_OBJECT
public:
    // Where the open story is read from; by default the store's.
    using StorySource = std::function<std::optional<Domain::Story>()>;
    PassageCompareView(StoryStore& store, PassageCompare compare, QWidget* parent = nullptr,
                       StorySource source = {});
    ~PassageCompareView() override;

    // The highlighter's name for a number of differing words.
    static QString markName(bool showsChanges, int changedWords);
    // "No advisor notes", "1 advisor note", "<n> advisor notes".
    static QString noteSummary(int count);
    // The indices `start()` opens with for a turn's selected position among `count` versions.
    static std::pair<int, int> startIndices(int selected, int count);
    // An index clamped to `count` versions.
    static int clamp(int index, int count) { return std::min(count - 1, std::max(index, 0)); }

    const PassageCompare& compare() const { return m_compare; }
    int leading() const { return m_leading; }
    int trailing() const { return m_trailing; }
    bool showsChanges() const { return m_showsChanges; }
    void setShowsChanges(bool shows);
    void setIndex(bool leadingSide, int index);
    // The diff shown now, if any.
    const std::optional<VariantDiff>& changes() const { return m_diff; }
    QString title() const;

    // Runs each time the sheet is shown.
    void start();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Column;
    std::optional<Domain::Turn> turn() const;
    void refresh();
    void use(const QString& variantID);
    static QCoro::Task<> useTask(QPointer<PassageCompareView> self, QPointer<StoryStore> store, QString variantID);

    StoryStore& m_store;
    PassageCompare m_compare;
    StorySource m_source;
    int m_leading = 0;
    int m_trailing = 1;
    bool m_showsChanges = true;
    // What the diff was built from: both texts and the highlighter.
    std::optional<std::tuple<QString, QString>> m_diffInputs;
    std::optional<VariantDiff> m_diff;

    InkLabel* m_title;
    GlyphButton* m_highlighter;
    QStackedWidget* m_content;
    InkLabel* m_empty;
    std::unique_ptr<Column> m_left;
    std::unique_ptr<Column> m_right;
};
