#include "proseview.h"

#include "prose.h"
#include "theme.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextDocument>

#include <cmath>

ProseView::ProseView(qreal pointSize, AdaptiveColor color, QWidget* parent)
    : QTextEdit(parent), m_color(color)
{
    setReadOnly(true);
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
    // A change of the text changes the height; the layout asks again.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { updateGeometry(); });
    connect(&Theme::instance(), &Theme::changed, this, &ProseView::restyle);
    restyle();
}

int ProseView::heightForWidth(int width) const
{
    QTextDocument* doc = document();
    // Only a new width lays the whole text out again; the layout asks for the
    // width it then gives, so resizing to it costs nothing more.
    if (doc->textWidth() != width)
        doc->setTextWidth(width);
    return int(std::ceil(doc->size().height()));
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
