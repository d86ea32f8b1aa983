#include "inkfield.h"

#include "fieldbox.h"
#include "fonts.h"
#include "kit.h"
#include "smallcontrols.h"
#include "softbreakkeeper.h"
#include "softbreaks.h"
#include "spacing.h"
#include "stackedtextlayout.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

// What the field's document lays its text out for: the viewport's figures,
// its resolution held. The layout and Qt's text engine ask the device for
// its resolution over and over, for every line they place and every font
// they look up: a widget answers by walking up to its window and on to its
// screen each time. The resolution is taken again before each edit is laid
// out and whenever the field may have changed screens, so the text is laid
// out as for the viewport itself.
class LayoutDevice final : public QPaintDevice
{
public:
    explicit LayoutDevice(const QWidget* viewport) : m_viewport(viewport) { refresh(); }

    void refresh()
    {
        m_dpiX = m_viewport->logicalDpiX();
        m_dpiY = m_viewport->logicalDpiY();
    }

    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmDpiX:
            return m_dpiX;
        case PdmDpiY:
            return m_dpiY;
        case PdmWidth:
            return m_viewport->width();
        case PdmHeight:
            return m_viewport->height();
        case PdmWidthMM:
            return m_viewport->widthMM();
        case PdmHeightMM:
            return m_viewport->heightMM();
        case PdmNumColors:
            return m_viewport->colorCount();
        case PdmDepth:
            return m_viewport->depth();
        case PdmPhysicalDpiX:
            return m_viewport->physicalDpiX();
        case PdmPhysicalDpiY:
            return m_viewport->physicalDpiY();
        case PdmDevicePixelRatio:
            return int(m_viewport->devicePixelRatio());
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale() * m_viewport->devicePixelRatio());
        }
        return QPaintDevice::metric(metric);
    }

private:
    const QWidget* m_viewport;
    int m_dpiX = 0;
    int m_dpiY = 0;
};

GrowingTextEdit::GrowingTextEdit(LineRange lines, qreal lineSpacing, QWidget* parent)
    : GuardedPaste<QTextEdit>(parent), m_keeper(new SoftBreakKeeper(this)),
      m_device(std::make_unique<LayoutDevice>(viewport())), m_lines(lines), m_spacing(lineSpacing)
{
    setAcceptRichText(false);
    // A form field: Tab moves on to the next control, as in every field.
    setTabChangesFocus(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    // Qt's own layout places every line below an edit again; this one moves
    // the paragraphs below as wholes (StackedTextLayout).
    document()->setDocumentLayout(m_layout = new StackedTextLayout(document()));
    document()->setDocumentMargin(0);
    document()->documentLayout()->setPaintDevice(m_device.get());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // After the keeper has put the marks of the breaks right, and before the
    // document lays the edit out.
    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        m_device->refresh();
        // A new font is laid out with the edit, once.
        m_layout->setHeld(true);
        shapeForLength();
        applySpacing(position, added);
        m_layout->setHeld(false);
    });
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { refit(); });
    applySpacing(0, document()->characterCount());
    refit();
}

GrowingTextEdit::~GrowingTextEdit()
{
    // The document outlives the device while the editor is taken down.
    document()->documentLayout()->setPaintDevice(viewport());
}

int GrowingTextEdit::lineHeight() const
{
    return QFontMetrics(font()).lineSpacing() + qRound(m_spacing);
}

int GrowingTextEdit::visibleLines() const
{
    return qMax(1, qRound(double(m_height) / lineHeight()));
}

bool GrowingTextEdit::isShaped() const
{
    return !(document()->defaultFont().styleStrategy() & QFont::PreferNoShaping);
}

void GrowingTextEdit::shapeForLength()
{
    const int length = document()->characterCount() - 1;
    m_unshaped = length >= (m_unshaped ? unshapedBelow : unshapedFrom);
    if (isShaped() != m_unshaped)
        return;
    QFont font = document()->defaultFont();
    font.setStyleStrategy(QFont::StyleStrategy(m_unshaped ? font.styleStrategy() | QFont::PreferNoShaping
                                                          : font.styleStrategy() & ~QFont::PreferNoShaping));
    // The layout starts over when next asked for a size or a place; asking
    // it now would lay the whole text out at once, and the edit being told
    // would lay its own part out again.
    m_reshaping = true;
    document()->setDefaultFont(font);
    m_reshaping = false;
}

bool GrowingTextEdit::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ScreenChangeInternal:
    case QEvent::ParentChange:
    case QEvent::Show:
        m_device->refresh();
        break;
    default:
        break;
    }
    return GuardedPaste<QTextEdit>::event(event);
}

void GrowingTextEdit::changeEvent(QEvent* event)
{
    if (event->type() != QEvent::FontChange) {
        GuardedPaste<QTextEdit>::changeEvent(event);
        return;
    }
    // A new font comes shaped: a long text stays unshaped in it, laid out
    // once.
    m_device->refresh();
    m_reshaping = true;
    m_layout->setHeld(true);
    GuardedPaste<QTextEdit>::changeEvent(event);
    m_reshaping = false;
    shapeForLength();
    m_layout->setHeld(false);
    refit();
}

void GrowingTextEdit::resizeEvent(QResizeEvent* event)
{
    m_device->refresh();
    QTextEdit::resizeEvent(event);
    refit(); // a new width wraps the text anew
}

void GrowingTextEdit::applySpacing(int position, int length)
{
    if (m_styling)
        return;
    m_styling = true;
    QTextBlockFormat format;
    format.setLineHeight(m_spacing, QTextBlockFormat::LineDistanceHeight);
    const QTextBlock last = document()->findBlock(position + length);
    // Joined to the edit that made the paragraphs: one undo takes back both.
    QTextCursor c(document());
    bool joined = false;
    for (QTextBlock b = document()->findBlock(position); b.isValid(); b = b.next()) {
        if (b.blockFormat().lineHeight() != m_spacing ||
            b.blockFormat().lineHeightType() != QTextBlockFormat::LineDistanceHeight) {
            if (!joined)
                c.joinPreviousEditBlock();
            joined = true;
            c.setPosition(b.position());
            c.mergeBlockFormat(format);
        }
        if (b == last)
            break;
    }
    if (joined)
        c.endEditBlock();
    m_styling = false;
}

QString GrowingTextEdit::text() const
{
    return m_keeper->text();
}

void GrowingTextEdit::readText(QString& into) const
{
    m_keeper->read(into);
}

void GrowingTextEdit::setText(const QString& text)
{
    m_keeper->setText(text);
}

void GrowingTextEdit::keyPressEvent(QKeyEvent* event)
{
    if (m_keeper->keyPress(event))
        return;
    GuardedPaste<QTextEdit>::keyPressEvent(event);
}

void GrowingTextEdit::inputMethodEvent(QInputMethodEvent* event)
{
    const bool committed = !event->commitString().isEmpty() || event->replacementLength() > 0;
    m_keeper->commit(*event);
    QInputMethodEvent rest(event->preeditString(), event->attributes());
    GuardedPaste<QTextEdit>::inputMethodEvent(&rest);
    event->setAccepted(committed || rest.isAccepted());
}

void GrowingTextEdit::dropEvent(QDropEvent* event)
{
    if (!m_keeper->drop(event, PastedText::from(event->mimeData()))) {
        GuardedPaste<QTextEdit>::dropEvent(event);
        return;
    }
    // Taken: Qt ends its drag (the drop's caret, scrolling) as when a drag
    // leaves.
    QDragLeaveEvent leave;
    GuardedPaste<QTextEdit>::dragLeaveEvent(&leave);
}

void GrowingTextEdit::insertFromMimeData(const QMimeData* source)
{
    PastedText::insertOrTell(this, cursorRect().bottomLeft(), source, PastedText::from(source),
                             [this](const QString& text) { m_keeper->insert(text); });
}

QMimeData* GrowingTextEdit::createMimeDataFromSelection() const
{
    return m_keeper->mimeData();
}

void GrowingTextEdit::refit()
{
    if (m_reshaping)
        return;
    const int line = lineHeight();
    // The layout follows the viewport's width on its own (it wraps at the
    // widget's width); setting a width here would lay the whole text out again.
    const int content = qCeil(document()->documentLayout()->documentSize().height());
    const int h = qBound(m_lines.first * line, content, qMax(m_lines.first, m_lines.second) * line);
    if (h != m_height) {
        m_height = h;
        setFixedHeight(h);
        updateGeometry();
    }
}

QSize GrowingTextEdit::sizeHint() const
{
    return {200, m_height};
}

BoxedEntry::BoxedEntry(FieldBox* box, const QString& prompt, std::optional<LineRange> lineRange, const QFont& font,
                       int promptLines)
    : QObject(box)
{
    if (lineRange) {
        m_multi = new GrowingTextEdit(*lineRange, 3, box);
        m_entry = m_multi;
        box->row()->setContentsMargins(12, 13, 12, 13);
        connect(m_multi, &QTextEdit::textChanged, this, &BoxedEntry::entryChanged);
    } else {
        m_line = new PlainLineEdit(box);
        m_entry = m_line;
        box->holdOneLine();
        connect(m_line, &QLineEdit::textChanged, this, &BoxedEntry::entryChanged);
    }
    dressEntry(m_entry, font);
    if (m_multi)
        m_multi->document()->setDefaultFont(font);
    box->row()->addWidget(m_entry);
    m_prompt = new PromptOverlay(m_entry, prompt, font, lineRange.has_value(), promptLines);
    m_prompt->setEmpty(true);
}

QString BoxedEntry::text() const
{
    return m_line ? m_line->text() : m_multi->text();
}

void BoxedEntry::setText(const QString& text)
{
    if (text == this->text())
        return;
    if (m_line) {
        m_line->setText(text);
        return;
    }
    m_multi->setText(text);
    // The text set is storage of the right size already written: the first
    // key reads over it once the caller has let it go.
    if (m_spare.capacity() < text.size())
        m_spare = text;
}

bool BoxedEntry::isPromptShown() const
{
    return m_prompt->isShown();
}

QString BoxedEntry::prompt() const
{
    return m_prompt->prompt();
}

void BoxedEntry::setPrompt(const QString& prompt)
{
    if (m_prompt->prompt() != prompt)
        m_prompt->setPrompt(prompt);
}

void BoxedEntry::entryChanged()
{
    if (m_line)
        m_spare = m_line->text();
    else
        m_multi->readText(m_spare);
    m_prompt->setEmpty(m_spare.isEmpty());
    if (m_spare == m_lastText)
        return; // a change of formatting only
    std::swap(m_lastText, m_spare);
    // A copy told, so a listener that edits the field again reads no text
    // swapped under it.
    const QString told = m_lastText;
    emit textChanged(told);
}

InkField::InkField(const QString& label, const QString& prompt, std::optional<LineRange> lineRange,
                   std::optional<QString> identifier, QWidget* parent)
    : QWidget(parent), m_heading(new SectionLabel(label, Ink::muted, this)),
      m_box(new FieldBox(this)),
      m_field(new BoxedEntry(m_box, prompt, lineRange, Fonts::ui(TypeScale::emphasis), 1)),
      m_entry(m_field->widget())
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::snug);
    column->addWidget(m_heading);
    column->addWidget(m_box);

    m_entry->setAccessibleName(label);
    Kit::identified(m_entry, identifier);
    connect(m_field, &BoxedEntry::textChanged, this, &InkField::textChanged);
}

QString InkField::text() const
{
    return m_field->text();
}

void InkField::setText(const QString& text)
{
    m_field->setText(text);
}

bool InkField::isPromptShown() const
{
    return m_field->isPromptShown();
}

QString InkField::prompt() const
{
    return m_field->prompt();
}

void InkField::setPrompt(const QString& prompt)
{
    m_field->setPrompt(prompt);
}
