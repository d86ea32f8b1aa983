#include "sheets/sheetframe.h"

#include "ink.h"
#include "kit.h"
#include "theme.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace {

// A hairline round the whole sheet, above whatever the sheet holds; it takes
// no click, no focus and no part in the sheet's layout, and screen readers
// pass over it.
class SheetEdge final : public QWidget {
public:
    explicit SheetEdge(QWidget* sheet) : QWidget(sheet)
    {
        setObjectName(QStringLiteral("sheet.edge"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        Kit::hideFromAccessibility(this);
        setGeometry(sheet->rect());
        sheet->installEventFilter(this);
        connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
        raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent()) {
            switch (event->type()) {
            case QEvent::Resize: setGeometry(parentWidget()->rect()); break;
            // Content added later goes beneath it.
            case QEvent::ChildAdded:
            case QEvent::Show:
            case QEvent::LayoutRequest: raise(); break;
            default: break;
            }
        }
        return false;
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Seen at 3:1 against the sheet's fill and against the layer beneath
        // it, dimmed (a window, or a lower sheet under this one).
        p.setPen(QPen(Ink::rim.resolve(), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

} // namespace

SheetFrame sheetFrame(QSize ideal, QSize minimum, std::optional<QSize> available)
{
    if (!available)
        return {.minimum = minimum, .ideal = ideal, .fixed = false};
    const int width = std::min(std::max(available->width() - 80, minimum.width()), ideal.width());
    const int height = std::min(std::max(available->height() - 80, minimum.height()), ideal.height());
    const QSize size(width, height);
    return {.minimum = size, .ideal = size, .fixed = true};
}

QWidget* sheetEdge(const QWidget* sheet)
{
    return sheet ? sheet->findChild<QWidget*>(QStringLiteral("sheet.edge"), Qt::FindDirectChildrenOnly) : nullptr;
}

void applySheetFrame(QWidget* sheet, const SheetFrame& frame)
{
    if (!sheetEdge(sheet))
        new SheetEdge(sheet);
    if (frame.fixed) {
        sheet->setFixedSize(frame.ideal);
        return;
    }
    sheet->setMinimumSize(frame.minimum);
    sheet->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    sheet->resize(frame.ideal.expandedTo(frame.minimum));
}
