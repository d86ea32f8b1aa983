#include "sheets/sheet.h"

#include "common/keylesssheet.h"
#include "scrollpane.h"

#include <QEvent>
#include <QVBoxLayout>

namespace {

// The sheet's own scroll. A sheet given no frame takes the size its content
// asks for, as a dialog does, and never less than its content's minimum; a
// framed sheet takes its frame, and content taller than it scrolls.
class SheetScroll final : public ScrollPane {
public:
    SheetScroll(QWidget* content, QWidget* sheet) : ScrollPane(content, Clock::system(), sheet), m_sheet(sheet) {}

    QSize sizeHint() const override { return framed() ? ScrollPane::sizeHint() : widget()->sizeHint(); }
    QSize minimumSizeHint() const override
    {
        return framed() ? ScrollPane::minimumSizeHint() : widget()->minimumSizeHint();
    }

protected:
    bool event(QEvent* event) override
    {
        // The content's layout changed: an unframed sheet measures it again.
        if (event->type() == QEvent::LayoutRequest && !framed())
            updateGeometry();
        return ScrollPane::event(event);
    }
    bool viewportEvent(QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest && !framed())
            updateGeometry();
        return ScrollPane::viewportEvent(event);
    }

private:
    bool framed() const { return sheetEdge(m_sheet) != nullptr; }
    QWidget* m_sheet;
};

} // namespace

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
    m_scroll = new SheetScroll(m_body, this);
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
