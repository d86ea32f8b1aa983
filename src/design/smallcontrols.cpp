/*
 * Small widgets that paint themselves in the theme's adaptive colours, and an outline for plain
 * text fields. The widgets keep their colours unresolved and resolve them while painting, so a
 * change of theme needs only the repaint that followTheme arranges. The text field differs: its
 * outline is a style sheet with the colour written into it, so the sheet is built again on each
 * change.
 */
#include "smallcontrols.h"

#include "fonts.h"
#include "kit.h"
#include "spacing.h"
#include "theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
// The widget is the connection's context, so the connection ends with the widget and no update
// reaches a destroyed one.
void followTheme(QWidget* w)
{
    QObject::connect(&Theme::instance(), &Theme::changed, w, qOverload<>(&QWidget::update));
}
} // namespace

Tag::Tag(const QString& text, AdaptiveColor tint, QWidget* parent)
    : QWidget(parent), m_text(text), m_tint(tint)
{
    setFont(Fonts::ui(TypeScale::caption, Fonts::Weight::medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
    followTheme(this);
}

QSize Tag::sizeHint() const
{
    const QFontMetrics fm(font());
    // The 16 and 8 are twice the 8 and 4 that paintEvent takes off each side, so they must change
    // together: text 40 wide and 15 high gives a tag of 56 by 23.
    return {fm.horizontalAdvance(m_text) + 16, fm.height() + 8};
}

void Tag::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor tint = m_tint.resolve();
    Kit::fillRounded(p, rect(), height() / 2.0, Kit::withOpacity(tint, 0.12));
    p.setPen(tint);
    p.setFont(font());
    p.drawText(rect().adjusted(8, 4, -8, -4), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

SectionLabel::SectionLabel(const QString& text, AdaptiveColor accent, QWidget* parent)
    : QWidget(parent), m_text(text), m_accent(accent)
{
    // Assistive technology reads it as a heading.
    static const bool factory = [] {
        // Installed once, by the first label made; null for other classes lets Qt go on to its
        // other factories.
        QAccessible::installFactory([](const QString& className, QObject* object) -> QAccessibleInterface* {
            if (className == QLatin1String("SectionLabel") && object && object->isWidgetType())
                return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Heading);
            return nullptr;
        });
        return true;
    }();
    Q_UNUSED(factory);
    setFont(Fonts::tracked(Fonts::ui(10.5, Fonts::Weight::semibold), 1.5));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(text);
    followTheme(this);
}

void SectionLabel::setText(const QString& text)
{
    // The same words again change nothing: no new layout, no repaint.
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    // The width asked for depends on the text, so the layout must ask again; a new accent needs a
    // repaint alone.
    updateGeometry();
    update();
}

void SectionLabel::setAccent(AdaptiveColor accent)
{
    if (m_accent == accent)
        return;
    m_accent = accent;
    update();
}

QSize SectionLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    // Measured on the upper-case text, which can be longer than the text set: "ß" becomes "SS".
    return {fm.horizontalAdvance(shownText()) + 2, fm.height()};
}

QSize SectionLabel::minimumSizeHint() const
{
    // Lets a layout squeeze the label to 40 pixels, or to its full width if that is less;
    // paintEvent then ends the text in an ellipsis.
    return {qMin(sizeHint().width(), 40), QFontMetrics(font()).height()};
}

void SectionLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(m_accent.resolve());
    p.setFont(font());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetrics(font()).elidedText(shownText(), Qt::ElideRight, width()));
}

Rule::Rule(qreal inset, QWidget* parent)
    : QWidget(parent), m_inset(inset)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A line between parts: nothing to read, nowhere for a screen reader to stop.
    Kit::hideFromAccessibility(this);
    followTheme(this);
}

void Rule::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Inset on both sides: width 100 and inset 12 leave a line of 76. Insets wider than the widget
    // leave an empty line, not a negative one.
    p.fillRect(QRectF(m_inset, 0, qMax<qreal>(0, width() - 2 * m_inset), 1), Ink::hairline.resolve());
}

Panel::Panel(qreal padding, AdaptiveColor fill, QWidget* content, QWidget* parent)
    : QWidget(parent), m_fill(fill), m_layout(new QVBoxLayout(this))
{
    const int pad = qRound(padding);
    m_layout->setContentsMargins(pad, pad, pad, pad);
    m_layout->setSpacing(Spacing::item);
    if (content)
        m_layout->addWidget(content, 0, Qt::AlignLeft);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    followTheme(this);
}

void Panel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Kit::fillRounded(p, rect(), 12, m_fill.resolve());
    Kit::strokeRounded(p, rect(), 12, Ink::hairline.resolve());
}

namespace {

// Fills an outlined field's viewport with the surface it lies on before the
// editor draws its text there. The style sheet that draws the outline leaves
// the viewport clear, and a clear viewport repaints every widget beneath it
// with each blink of its caret; this one is opaque and repaints alone.
class OutlinedGround : public QObject {
public:
    explicit OutlinedGround(QWidget* viewport) : QObject(viewport)
    {
        viewport->setAttribute(Qt::WA_OpaquePaintEvent);
        // The filter installed last runs first, so the fill is down before the scroll area's own
        // filter passes the paint on to the editor.
        viewport->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* viewport = static_cast<QWidget*>(watched);
            QPainter p(viewport);
            p.fillRect(static_cast<QPaintEvent*>(event)->rect(), Ink::surface.resolve());
        }
        // The event goes on, so the editor draws its text over the fill.
        return false;
    }
};

} // namespace

void outlineField(QPlainTextEdit* field)
{
    new OutlinedGround(field->viewport());
    auto restyle = [field] {
        field->setStyleSheet(
            QStringLiteral("QPlainTextEdit { background: transparent; border: 1px solid %1; "
                           "border-radius: 8px; padding: 6px; }")
                .arg(Ink::hairlineLit.resolve().name(QColor::HexArgb)));
    };
    QObject::connect(&Theme::instance(), &Theme::changed, field, restyle);
    restyle();
}
