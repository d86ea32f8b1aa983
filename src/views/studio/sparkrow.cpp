/*
 * Draws one idea as a custom-painted card next to a small glyph button, and passes presses on to
 * two callbacks. The row owns the current Spark and hands it to the card through setSpark and
 * present, so text, accessible name and mark change together. A press never marks the card by
 * itself; the mark changes only when the owner calls setSpark.
 */
#include "studio/sparkrow.h"

#include "fonts.h"
#include "glyphbutton.h"
#include "inklabel.h"
#include "spacing.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr qreal radius = 8;
constexpr int barWidth = 2;
constexpr int padding = 10;
} // namespace

SparkCard::SparkCard(QWidget* parent) : QAbstractButton(parent)
{
    // Checkable so that the mark can be read as the checked state; a click does not flip it, as
    // nextCheckState is empty.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    m_premise =
        wrapped(new InkLabel(QString(), Fonts::prose(TypeScale::body), Ink::proseDim, this));
    // Lets presses on the text reach the button underneath.
    m_premise->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_premise->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    auto* row = new QHBoxLayout(this);
    // The left margin makes room for the bar: 2 + 10 = 12, so the text keeps the full padding
    // beside it.
    row->setContentsMargins(barWidth + padding, padding, padding, padding);
    row->addWidget(m_premise, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // paintEvent resolves its colours at each run, so a repaint is enough to follow the theme.
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void SparkCard::present(const Spark& spark, bool isOn)
{
    setObjectName(QStringLiteral("spark.") + spark.id);
    setAccessibleName(QStringLiteral("Use spark: ") + spark.premise);
    if (m_premise->text() != spark.premise)
        m_premise->setText(spark.premise);
    m_on = isOn;
    setChecked(isOn); // the selected trait
    m_premise->setColor(isOn ? Theme::paletteFor(this).lit : Ink::proseDim);
    update();
}

void SparkCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the outline, 1 wide and centred on its path, stays inside
    // the widget: at width 200 the path runs from 0.5 to 199.5 and the line covers 0 to 200.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, radius, radius);
    p.fillPath(shape, Ink::raised.resolve());
    if (m_on) {
        // The clip gives the square bar the card's rounded corners; restoring lifts it before the
        // outline is drawn, which would otherwise lose its outer half.
        p.save();
        p.setClipPath(shape);
        p.fillRect(QRectF(0, 0, barWidth, height()), Theme::paletteFor(this).base.resolve());
        p.restore();
    }
    // The keyboard's place shows in the accent.
    const QColor outline = hasFocus() ? Theme::paletteFor(this).base.resolve()
                                      : (m_on ? Ink::hairlineLit : Ink::hairline).resolve();
    p.setPen(QPen(outline, 1));
    p.drawPath(shape);
}

SparkRow::SparkRow(const Spark& spark, bool isOn, std::function<void()> onUse, std::function<void()> onHide,
                   QWidget* parent)
    : QWidget(parent), m_spark(spark)
{
    m_card = new SparkCard(this);
    // The glyph and its label are chosen once, here; setSpark leaves them as they are.
    m_hide = new GlyphButton(spark.isPersonal ? QStringLiteral("trash") : QStringLiteral("eye.slash"),
                             spark.isPersonal ? tr("Delete this spark") : tr("Hide this spark"), std::nullopt,
                             Ink::muted, this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::snug);
    row->addWidget(m_card, 1);
    row->addWidget(m_hide, 0, Qt::AlignTop);
    connect(m_card, &QAbstractButton::clicked, this, [onUse = std::move(onUse)] {
        if (onUse)
            onUse();
    });
    connect(m_hide, &GlyphButton::triggered, this, [onHide = std::move(onHide)] {
        if (onHide)
            onHide();
    });
    // Fills the card, which has no name, text or mark until its first present.
    setSpark(spark, isOn);
}

void SparkRow::setSpark(const Spark& spark, bool isOn)
{
    m_spark = spark;
    m_card->present(spark, isOn);
}
