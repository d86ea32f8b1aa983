#include "passageview.h"

#include "playermove.h"
#include "prose.h"
#include "proseview.h"

#include <QVBoxLayout>

PassageView::PassageView(Args args, QWidget* parent)
    : QWidget(parent), m_layout(new QVBoxLayout(this)), m_move(new PlayerMove(args.turn.action, this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(14);
    m_layout->addWidget(m_move);
    setPassage(std::move(args));
}

void PassageView::setPassage(Args args)
{
    const Domain::Turn& turn = args.turn;
    if (m_turnID != turn.id) {
        m_turnID = turn.id;
        setObjectName(identifier(turn.id));
    }
    setAccessibleName(QStringLiteral("Passage ") + QString::number(turn.sequence));
    m_isLatest = args.isLatest;
    m_move->setAction(turn.action);
    const std::optional<Domain::QuillmereVariant> variant = turn.selectedVariant();
    if (!variant) {
        delete m_prose;
        m_prose = nullptr;
        m_shownText.clear();
        return;
    }
    if (!m_prose) {
        m_prose = new ProseView(18, Ink::prose, this);
        m_layout->insertWidget(1, m_prose);
    } else if (variant->quillmere == m_shownText) {
        return;
    }
    m_shownText = variant->quillmere;
    Prose::fill(m_prose->document(), Prose::attributed(m_shownText));
    m_prose->setAccessibleName(m_shownText);
}
