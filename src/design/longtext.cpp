#include "longtext.h"

#include "theme.h"

#include <QTextDocument>
#include <cmath>

LongText::LongText(const QString& text, const QFont& font, AdaptiveColor color, QWidget* parent)
    : QTextEdit(parent), m_text(text), m_color(color)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setAcceptRichText(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::ClickFocus);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // The width is this widget's to set: Qt's own wrapping at the widget's
    // width would lay the text out a second time for each new width.
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    document()->setDocumentMargin(0);
    document()->setDefaultFont(font);
    setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
    connect(&Theme::instance(), &Theme::changed, this, &LongText::restyle);
    restyle();
}

void LongText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_heights.clear();
    m_filled = false;
    setAccessibleName(text);
    if (lineWrapColumnOrWidth() > 0)
        wrapAt(lineWrapColumnOrWidth());
    updateGeometry();
}

void LongText::setColor(AdaptiveColor color)
{
    m_color = color;
    restyle();
}

void LongText::wrapAt(int width) const
{
    width = qMax(1, width);
    auto* self = const_cast<LongText*>(this);
    if (width == lineWrapColumnOrWidth() && m_filled)
        return;
    ++m_layouts;
    if (!m_filled) {
        // The width first, so the text is laid out once, at it.
        self->setLineWrapColumnOrWidth(width);
        self->setPlainText(m_text);
        m_filled = true;
        return;
    }
    self->setLineWrapColumnOrWidth(width);
}

int LongText::heightForWidth(int width) const
{
    if (const auto known = m_heights.constFind(width); known != m_heights.cend())
        return *known;
    wrapAt(width);
    const int height = int(std::ceil(document()->size().height()));
    m_heights.insert(width, height);
    return height;
}

QSize LongText::sizeHint() const
{
    // Without laying anything out: the layout asks the height for the width
    // it gives (heightForWidth); a guess would cost a layout at a width never shown.
    const int width = lineWrapColumnOrWidth() > 0 ? lineWrapColumnOrWidth() : 400;
    return {width, m_heights.value(width, fontMetrics().lineSpacing())};
}

QSize LongText::minimumSizeHint() const
{
    return {40, 0};
}

void LongText::paintEvent(QPaintEvent* event)
{
    // Wrapped at the width shown only when drawn: a widget takes passing
    // sizes (its first, before its layout places it) that are never seen.
    wrapAt(viewport()->width());
    QTextEdit::paintEvent(event);
}

void LongText::restyle()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, m_color.resolve());
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    setPalette(palette);
    viewport()->update();
}
