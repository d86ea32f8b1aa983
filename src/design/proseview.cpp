#include "proseview.h"

#include "prose.h"
#include "softbreaks.h"
#include "theme.h"

#include <QAbstractTextDocumentLayout>
#include <QMimeData>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextDocument>

#include <cmath>

ProseView::ProseView(qreal pointSize, AdaptiveColor color, QWidget* parent)
    : QTextEdit(parent), m_color(color)
{
    setReadOnly(true);
    // Nothing is ever undone here: without a history, the edits that fill the
    // text (a streaming passage makes thousands) keep no copies of what they replaced.
    document()->setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setFocusPolicy(Qt::ClickFocus);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    Prose::applyProseType(document(), pointSize);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A change of the text changes the height; the layout asks again. (Not
    // for a size this view's own measuring made: a layout asking at another
    // width would then ask again for good.)
    connect(document(), &QTextDocument::contentsChanged, this, [this] { m_heights.clear(); });
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this](const QSizeF& size) {
                if (m_measuring)
                    return;
                // The layout also reports a size it finished later on its
                // own; a height already known at the shown width is no change.
                const auto known = m_heights.constFind(int(document()->textWidth()));
                if (known != m_heights.cend() && *known == int(std::ceil(size.height())))
                    return;
                m_heights.clear();
                updateGeometry();
            });
    connect(&Theme::instance(), &Theme::changed, this, &ProseView::restyle);
    restyle();
}

int ProseView::heightForWidth(int width) const
{
    if (const auto known = m_heights.constFind(width); known != m_heights.cend())
        return *known;
    QTextDocument* doc = document();
    // A height asked at a width other than the one shown is measured there
    // and the text laid back out at the shown width: the view keeps drawing
    // at its own width, and each width costs one layout until the text changes.
    const qreal shown = doc->textWidth();
    m_measuring = true;
    if (shown != width)
        doc->setTextWidth(width);
    const int height = int(std::ceil(doc->size().height()));
    if (shown > 0 && shown != width) {
        doc->setTextWidth(shown);
        // Laid out again now, while measuring: left for later, the layout
        // would report its size as a change of its own and ask again.
        doc->size();
    }
    m_measuring = false;
    m_heights.insert(width, height);
    return height;
}

QMimeData* ProseView::createMimeDataFromSelection() const
{
    if (QMimeData* data = SoftBreaks::mimeData(textCursor()))
        return data;
    return QTextEdit::createMimeDataFromSelection();
}

QSize ProseView::sizeHint() const
{
    const int width = document()->textWidth() > 0 ? int(document()->textWidth()) : 400;
    return {width, heightForWidth(width)};
}

QSize ProseView::minimumSizeHint() const
{
    return {40, 0};
}

void ProseView::resizeEvent(QResizeEvent* event)
{
    // A view shown again (a settled passage takes over the streamed prose)
    // gets a resize with no old size, which QTextEdit takes for a new width
    // and lays the whole text out again. The text is laid out at this width
    // already: nothing about it changed.
    if (!event->oldSize().isValid() && document()->textWidth() == viewport()->width()) {
        QResizeEvent same(event->size(), event->size());
        QTextEdit::resizeEvent(&same);
        return;
    }
    QTextEdit::resizeEvent(event);
}

void ProseView::restyle()
{
    QPalette palette = this->palette();
    const QColor text = m_color.resolve();
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    setPalette(palette);
    viewport()->update();
}
