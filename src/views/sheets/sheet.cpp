#include "sheets/sheet.h"

#include "common/keylesssheet.h"
#include "scrollpane.h"

#include <QVBoxLayout>

Sheet::Sheet(SheetArgs args, QWidget* parent) : QDialog(parent), m_body(new QWidget)
{
    if (!args.identifier.isEmpty())
        setObjectName(args.identifier);
    if (!args.title.isEmpty())
        setWindowTitle(args.title);
    setWindowModality(Qt::WindowModal);
    if (args.keyless)
        markKeyless(this);
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->setSpacing(0);
    m_scroll = new ScrollPane(m_body, Clock::system(), this);
    m_scroll->setObjectName(QStringLiteral("sheet.scroll"));
    // The scroll is the sheet's, not a stop of its own: Tab goes to the content.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    whole->addWidget(m_scroll);
    if (args.frame)
        applySheetFrame(this, *args.frame);
}

void Sheet::setContent(QWidget* content)
{
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(content);
}
