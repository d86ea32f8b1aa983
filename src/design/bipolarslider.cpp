/*
 * Two small themed widgets: one weighs two opposite words against each other, the other shows a
 * short state text beside a dot or a spinner. The slider keeps its value in points while the
 * QSlider inside counts steps of five points, so values are converted at each crossing. A move of
 * the handle stores the value, restyles the labels and then reports it; setValue() does so
 * silently. Both widgets follow Theme::changed, one by restyling its children, the other by
 * repainting.
 */
#include "bipolarslider.h"

#include "fonts.h"
#include "kit.h"
#include "spacing.h"
#include "spokenslider.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

std::optional<std::pair<QString, QString>> BipolarSlider::poles(const QString& controlRawValue)
{
    // Built on the first call and kept. Raw values are compared exactly, case included, and an
    // unlisted one gives none.
    static const QList<std::pair<QString, std::pair<QString, QString>>> table{
        {QStringLiteral("groundedFantasy"), {QStringLiteral("Grounded"), QStringLiteral("Fantastic")}},
        {QStringLiteral("intimateEpic"), {QStringLiteral("Intimate"), QStringLiteral("Epic")}},
        {QStringLiteral("hopefulBleak"), {QStringLiteral("Hopeful"), QStringLiteral("Bleak")}},
        {QStringLiteral("familiarStrange"), {QStringLiteral("Familiar"), QStringLiteral("Strange")}},
        {QStringLiteral("quietVolatile"), {QStringLiteral("Quiet"), QStringLiteral("Volatile")}},
    };
    for (const auto& [raw, words] : table)
        if (raw == controlRawValue)
            return words;
    return std::nullopt;
}

QString BipolarSlider::reading(int value)
{
    if (value == 0)
        return QString(QChar(0x2014));
    if (value > 0)
        return QLatin1Char('+') + QString::number(value);
    return QString::number(value);
}

QString BipolarSlider::spoken(int value, const QString& leftPole, const QString& rightPole)
{
    if (value == 0)
        return QStringLiteral("balanced");
    if (value > 0)
        return QString::number(value) + QStringLiteral(" toward ") + rightPole;
    // Widened before the sign is turned, since the lowest int has no positive counterpart in 32
    // bits. With the poles Quiet and Volatile, -30 reads "30 toward Quiet".
    return QString::number(-qint64(value)) + QStringLiteral(" toward ") + leftPole;
}

int BipolarSlider::nearest(double sliderValue)
{
    return int(std::round(sliderValue)); // std::round takes halves away from zero
}

BipolarSlider::BipolarSlider(const QString& leftPole, const QString& rightPole, int value, QWidget* parent)
    : QWidget(parent), m_left(leftPole), m_right(rightPole), m_value(value),
      m_leftLabel(new QLabel(leftPole, this)), m_readingLabel(new QLabel(this)), m_rightLabel(new QLabel(rightPole, this)),
      m_slider(new QSlider(Qt::Horizontal, this))
{
    for (QLabel* l : {m_leftLabel, m_readingLabel, m_rightLabel})
        l->setTextFormat(Qt::PlainText);
    // Fixed, so that going from a dash to "-100" does not shift the row's layout.
    m_readingLabel->setFixedWidth(34);
    m_readingLabel->setAlignment(Qt::AlignCenter);
    m_readingLabel->setFont(Fonts::mono(10.5));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::hair);
    auto* header = new QHBoxLayout;
    header->setSpacing(Spacing::item);
    header->addWidget(m_leftLabel);
    header->addStretch(1);
    header->addWidget(m_readingLabel);
    header->addStretch(1);
    header->addWidget(m_rightLabel);
    column->addLayout(header);
    column->addWidget(m_slider);
    setFixedHeight(46);

    // Speech counts in points and the slider in steps, so these convert both ways: step 3 is 15,
    // and 12 / 5 = 2.4 lands on step 2.
    speakSliderValue(m_slider, {.spoken = [this] { return spokenText(); },
                                .fromStep = [](int step) { return QVariant(step * 5); },
                                .toStep = [](double value) { return qRound(value / 5); },
                                .minimum = -100,
                                .maximum = 100,
                                .stepSize = 5});
    // The slider works in steps of 5 over -100…100.
    m_slider->setRange(-20, 20);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(2);
    m_slider->setAccessibleName(leftPole + QStringLiteral(" to ") + rightPole);
    connect(m_slider, &QSlider::valueChanged, this, [this](int step) {
        const int v = nearest(step * 5.0);
        if (v == m_value)
            return;
        m_value = v;
        // Restyled before the signal goes out, so a listener that asks for readingText() finds the
        // new value.
        restyle();
        emit valueChanged(v);
    });
    // Must follow setRange(): a fresh QSlider starts at 0 and would hold a negative step there.
    // Through restyle() this also fills in the reading and the first fonts and colours.
    setValue(value);
    connect(&Theme::instance(), &Theme::changed, this, &BipolarSlider::restyle);
}

void BipolarSlider::setValue(int value)
{
    // The value is kept as given; only the handle is clamped and rounded. For 13 the reading is
    // +13 while the handle stands at step 3, since 13 / 5 = 2.6.
    m_value = value;
    // Without the blocker the slider's valueChanged would count as a move by the reader, replace
    // 13 by 15 and emit.
    const QSignalBlocker block(m_slider);
    m_slider->setValue(nearest(qBound(-100, value, 100) / 5.0));
    restyle();
}

QString BipolarSlider::readingText() const
{
    return m_readingLabel->text();
}

void BipolarSlider::restyle()
{
    const bool dark = Theme::instance().isDark();
    const QColor lit = Theme::instance().palette().lit.resolve(dark);
    const QColor muted = Ink::muted.resolve(dark);
    const auto pole = [&](QLabel* label, bool emphasised) {
        label->setFont(Fonts::ui(TypeScale::caption,
                                 emphasised ? Fonts::Weight::semibold : Fonts::Weight::regular));
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, emphasised ? lit : muted);
        label->setPalette(p);
    };
    // Emphasis begins at 13 points either way, so among the slider's steps 10 leaves both words
    // muted and 15 lights the right one.
    pole(m_leftLabel, leftEmphasised());
    pole(m_rightLabel, rightEmphasised());
    m_readingLabel->setText(reading(m_value));
    QPalette p = m_readingLabel->palette();
    p.setColor(QPalette::WindowText, Ink::faint.resolve(dark));
    m_readingLabel->setPalette(p);
    QPalette sp = m_slider->palette();
    sp.setColor(QPalette::Highlight, Theme::instance().palette().base.resolve(dark));
    m_slider->setPalette(sp);
}

StatusPill::StatusPill(const QString& text, AdaptiveColor tint, bool isWorking, QWidget* parent)
    : QWidget(parent), m_text(text), m_tint(tint), m_working(isWorking), m_ticker(new SpinTicker(this))
{
    setFont(Fonts::ui(10.5, Fonts::Weight::medium));
    setFixedHeight(20);
    // A layout gives the pill exactly its sizeHint(), so whatever changes the text or the mark
    // must call updateGeometry().
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
    m_ticker->setSpinning(isWorking);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void StatusPill::setWorking(bool working)
{
    m_working = working;
    m_ticker->setSpinning(working);
    updateGeometry();
    update();
}

void StatusPill::setText(const QString& text)
{
    // The same words again change nothing: no new layout, no repaint.
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize StatusPill::sizeHint() const
{
    // paintEvent() walks the same sum and must stay in step with it: a margin of 7, the mark, a
    // gap of 5, the text, 7 again. A 40-pixel text gives 64 with the dot and 69 with the spinner.
    const int mark = m_working ? 10 : 5;
    return {7 + mark + 5 + QFontMetrics(font()).horizontalAdvance(m_text) + 7, 20};
}

void StatusPill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tint = m_tint.resolve();
    Kit::fillRounded(p, rect(), height() / 2.0, Kit::withOpacity(tint, 0.12));
    qreal x = 7;
    if (m_working) {
        Kit::paintSpinner(p, QRectF(x, height() / 2.0 - 5, 10, 10), tint);
        x += 10;
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawEllipse(QRectF(x, height() / 2.0 - 2.5, 5, 5));
        x += 5;
    }
    x += 5;
    p.setPen(tint);
    p.setFont(font());
    // The text gets what the mark and margins leave: at a width of 64 with the dot, x is 17 and 40
    // pixels remain.
    p.drawText(QRectF(x, 0, width() - x - 7, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
}
