#pragma once

// One settled passage in the reading column: the reader's move that led to it
// and the text of the version shown, with emphasis applied. The places of the
// scene image, the advisor's notes and the passage controls stand empty here.
//
// Rows are kept by turn id and updated in place: a new version of the same
// turn refills the text; an unchanged one touches nothing.

#include "domainmodels.h"

#include <QWidget>

class PlayerMove;
class ProseView;
class QVBoxLayout;

class PassageView : public QWidget {
    Q_OBJECT
public:
    struct Args {
        Domain::Turn turn = {};
        bool isLatest = false;
        qreal illustrationHeight = 180;
    };
    explicit PassageView(Args args, QWidget* parent = nullptr);

    void setPassage(Args args);
    const QString& turnID() const { return m_turnID; }
    bool isLatest() const { return m_isLatest; }
    PlayerMove* move() const { return m_move; }
    // Null for a turn without versions.
    ProseView* prose() const { return m_prose; }

    static QString identifier(const QString& turnID) { return QStringLiteral("reader.passage.") + turnID; }

private:
    QVBoxLayout* m_layout;
    PlayerMove* m_move;
    ProseView* m_prose = nullptr;
    QString m_turnID;
    QString m_shownText;
    bool m_isLatest = false;
};
