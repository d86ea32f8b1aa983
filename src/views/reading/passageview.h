#pragma once

// One settled passage in the reading column: the reader's move that led to it,
// the text of the version shown with emphasis applied, its scene image (with
// visuals on), the advisor's notes while they are asked for, and the row of
// passage controls.
//
// Rows are kept by turn id and updated in place: a new version of the same
// turn refills the text; an unchanged one touches nothing.

#include "domainmodels.h"

#include <QWidget>

class AdvisorNotes;
class PassageActions;
class PassageControls;
class PlayerMove;
class ProseView;
class QVBoxLayout;
class SceneImageView;
class StoryStore;

class PassageView : public QWidget {
    Q_OBJECT
public:
    struct Args {
        Domain::Turn turn = {};
        bool isLatest = false;
        qreal illustrationHeight = 180;
        // The story the passage belongs to and its store; without them the
        // passage shows its move and text alone.
        const Domain::Story* story = nullptr;
        StoryStore* store = nullptr;
        // Where the passage's tools and edit controls send their requests.
        PassageActions* actions = nullptr;
    };
    explicit PassageView(Args args, QWidget* parent = nullptr);
    // Takes over `shownProse` (the passage just written, showing the selected
    // version's text as settled prose and named as it reads) instead of
    // drawing the text again, and `shownMove` (its move block, if given)
    // instead of building it again. Shown where that prose stood (it was
    // carried there, see ProseView::carryTo), it draws only what the prose
    // does not cover.
    PassageView(Args args, ProseView* shownProse, QWidget* parent, PlayerMove* shownMove = nullptr);

    void setPassage(Args args);
    // Its width only: the column takes a row's height at the width it gives
    // it (see WidthHintBox).
    QSize sizeHint() const override;
    const QString& turnID() const { return m_turnID; }
    bool isLatest() const { return m_isLatest; }
    PlayerMove* move() const { return m_move; }
    // Null for a turn without versions.
    ProseView* prose() const { return m_prose; }
    // Null while not shown.
    SceneImageView* sceneImage() const { return m_image; }
    AdvisorNotes* advisorNotes() const { return m_notes; }
    PassageControls* controls() const { return m_controls; }

    // The advisor's notes on the shown version, shown while this is on; the
    // flag lives as long as the row and survives a change of version.
    bool showsNotes() const { return m_showsNotes; }
    void setShowsNotes(bool shows);

    static QString identifier(const QString& turnID) { return QStringLiteral("reader.passage.") + turnID; }

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void placeImage(const Args& args, const std::optional<Domain::QuillmereVariant>& variant);
    void placeNotes();
    void placeControls(const Args& args, const std::optional<Domain::QuillmereVariant>& variant);

    QVBoxLayout* m_layout;
    PlayerMove* m_move;
    ProseView* m_prose = nullptr;
    SceneImageView* m_image = nullptr;
    AdvisorNotes* m_notes = nullptr;
    PassageControls* m_controls = nullptr;
    QString m_turnID;
    QString m_shownText;
    QList<Domain::AdvisorIssue> m_shownNotes;
    bool m_isLatest = false;
    bool m_showsNotes = false;
    // Shown first over the prose it took over where that prose was drawn.
    bool m_showsInPlace = false;
    bool m_skipsShowingPaint = false;
};
