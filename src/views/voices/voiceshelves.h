#pragma once

// The voices the picker offers for one casting slot: the narrator option
// (while the query is empty), then one titled shelf after another, each a
// grid of voice rows, or a notice when there is nothing to show. Choices and
// auditions go back through callbacks; rows follow the narrator's state.

#include "media/voicecatalog.h"

#include <QWidget>

#include <functional>

class Narrator;
class QGridLayout;
class QVBoxLayout;
class VoiceRow;

struct VoiceShelvesArgs {
    QList<VoiceShelf> shelves = {};
    // The id of the voice cast now; empty when none.
    QString chosen = {};
    // The search text as typed.
    QString query = {};
    bool offersNarrator = false;
    // Gives every row its sample state; may be null.
    const Narrator* narrator = nullptr;
    // Called with a voice id; "" chooses the narrator option.
    std::function<void(QString)> onChoose = {};
    std::function<void(QString)> onAudition = {};
};

class VoiceShelves final : public QWidget {
    Q_OBJECT
public:
    explicit VoiceShelves(VoiceShelvesArgs args, QWidget* parent = nullptr);

    // Columns of at least 268 points and 10 apart that fit the width; one at least.
    static int columnCount(int width);

    // Every voice row in order, the narrator option first when shown.
    const QList<VoiceRow*>& rows() const { return m_rows; }
    VoiceRow* narratorRow() const { return m_narratorRow; }
    int columns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void followNarrator();
    void placeRows();

    VoiceShelvesArgs m_args;
    QList<VoiceRow*> m_rows;
    VoiceRow* m_narratorRow = nullptr;
    // Each shelf's grid and its rows.
    QList<std::pair<QGridLayout*, QList<VoiceRow*>>> m_grids;
    int m_columns = 0;
};
