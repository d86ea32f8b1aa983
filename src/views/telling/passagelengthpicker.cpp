/*
 * Lets the reader choose a passage length from preset chips or a slider that moves in steps. The
 * picker keeps two numbers: m_words, the length its owner last gave, which lights the presets and
 * fills the header, and m_custom, where the slider stands. A choice goes out through m_onChange
 * and shows as the stored length once setWords brings it back. While the picker places the slider
 * itself, m_placing keeps sliderMoved from reporting that as the reader's choice.
 */
#include "telling/passagelengthpicker.h"

#include "choicegroup.h"
#include "fonts.h"
#include "inklabel.h"
#include "kit.h"
#include "selectchip.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "spokenslider.h"
#include "wraprow.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

PassageLengthSlider::PassageLengthSlider(QWidget* parent)
    : QSlider(Qt::Horizontal, parent)
{
    speakSliderValue(this, {.spoken = [this] { return spokenValue(); },
                            .fromStep = [](int step) { return QVariant(words(step)); },
                            .toStep = [](double value) { return step(value); },
                            .minimum = PassageLengthPicker::minimumWords,
                            .maximum = PassageLengthPicker::maximumWords,
                            .stepSize = PassageLengthPicker::stepWords});
    setRange(PassageLengthPicker::minimumWords, PassageLengthPicker::maximumWords);
    setSingleStep(PassageLengthPicker::stepWords);
    setPageStep(5 * PassageLengthPicker::stepWords);
    setAccessibleName(QStringLiteral("Custom passage length in words"));
    connect(this, &QAbstractSlider::actionTriggered, this, &PassageLengthSlider::settleOnStep);
}

// Slider positions are word counts already, so nothing is converted.
int PassageLengthSlider::words(int value)
{
    return value;
}

// Gives the step nearest to `words`, counted from the minimum. With a minimum of 100 and steps of
// 50, 130 is 0.6 of a step, rounds to 1 and gives 150. Infinity goes to the end it points at and
// NaN to the minimum, as neither can be rounded.
int PassageLengthSlider::step(double words)
{
    constexpr int first = PassageLengthPicker::minimumWords;
    constexpr int grid = PassageLengthPicker::stepWords;
    // Counts the whole steps that fit in the range; if the maximum lies off the grid, the last
    // step stays below it.
    constexpr int last = (PassageLengthPicker::maximumWords - first) / grid;
    if (!std::isfinite(words))
        return words > 0 ? PassageLengthPicker::maximumWords : first;
    const double clamped = std::clamp<double>(words, first, PassageLengthPicker::maximumWords);
    return first +
           grid * std::clamp(PassageLengthPicker::rounded((clamped - first) / grid), 0, last);
}

// actionTriggered comes after the slider position has moved but before the value follows, so a
// correction made here goes out in the same valueChanged.
void PassageLengthSlider::settleOnStep(int action)
{
    constexpr int first = PassageLengthPicker::minimumWords;
    constexpr int grid = PassageLengthPicker::stepWords;
    const int to = sliderPosition();
    int settled = step(to);
    // The steps below and above `to`, so a step from between two of them
    // never jumps past the next one.
    const int below = first + (to - first) / grid * grid;
    const int above = below == to ? to : below + grid;
    // On a grid of 100, 150, 200, one step up from 130 lands on 180 and is pulled back to 150; one
    // step down from 180 lands on 130 and is raised to 150. Drags and jumps to an end take the
    // nearest step.
    switch (action) {
    case SliderSingleStepAdd:
    case SliderPageStepAdd:
        settled = std::clamp(below, first, PassageLengthPicker::maximumWords);
        break;
    case SliderSingleStepSub:
    case SliderPageStepSub:
        settled = std::clamp(above, first, PassageLengthPicker::maximumWords);
        break;
    default:
        break;
    }
    if (settled != to)
        setSliderPosition(settled);
}

// Turning repeats off also stops one under way; turning them on waits for the next press.
void PassageLengthSlider::setRepeats(bool repeats)
{
    m_repeats = repeats;
    if (!repeats)
        setRepeatAction(SliderNoAction);
}

void PassageLengthSlider::mousePressEvent(QMouseEvent* event)
{
    // Set before the base call: a press on the track can step at once and lead to refresh, which
    // must find the slider held or would disable it when busy. A press the base ignores is taken
    // back below.
    m_pressed = true;
    QSlider::mousePressEvent(event);
    if (!event->isAccepted())
        m_pressed = false;
    // The press's own step may have sent a change already.
    if (!m_repeats)
        setRepeatAction(SliderNoAction);
}

void PassageLengthSlider::mouseReleaseEvent(QMouseEvent* event)
{
    QSlider::mouseReleaseEvent(event);
    if (!m_pressed)
        return;
    // Cleared before the signal, since pressEnded runs refresh and that may now disable the
    // slider.
    m_pressed = false;
    emit pressEnded();
}

QString PassageLengthSlider::spokenValue() const
{
    return QString::number(words(value())) + QStringLiteral(" words");
}

const QList<int>& PassageLengthPicker::presets()
{
    static const QList<int> list{200, 500, 900, 1400, 2000};
    return list;
}

// A bound belongs to the longer name: 299 is a beat and 300 a scene. The five presets get five
// different names.
QString PassageLengthPicker::name(qint64 words)
{
    if (words < 300)
        return QStringLiteral("beat");
    if (words < 700)
        return QStringLiteral("scene");
    if (words < 1100)
        return QStringLiteral("long scene");
    if (words < 1600)
        return QStringLiteral("chapter");
    return QStringLiteral("long chapter");
}

int PassageLengthPicker::rounded(double value)
{
    return int(std::lround(value));  // halves away from zero
}

// Unlike step, keeps a length that lies between two steps: it clamps to the range and rounds to a
// whole word.
int PassageLengthPicker::position(double words)
{
    if (!std::isfinite(words))
        return words > 0 ? maximumWords : minimumWords;
    return rounded(std::clamp<double>(words, minimumWords, maximumWords));
}

PassageLengthPicker::PassageLengthPicker(qint64 words, bool isBusy, std::function<void(int)> onChange, QWidget* parent)
    : QWidget(parent), m_words(words), m_busy(isBusy), m_onChange(std::move(onChange))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::item);

    auto* header = new QWidget(this);
    header->setFixedHeight(22);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(Spacing::item);
    headerRow->addWidget(new SectionLabel(QStringLiteral("Passage length"), Ink::muted, header));
    headerRow->addSpacing(Spacing::snug);
    headerRow->addStretch(1);
    m_header = new InkLabel(headerText(), Fonts::mono(TypeScale::caption), Ink::muted, header);
    headerRow->addWidget(m_header);
    column->addWidget(header);

    auto* chips = new QWidget(this);
    auto* flow = new WrapRow(6, 6, chips);
    // One set of tiles, one width.
    auto* group = new ChoiceGroup({.pick = ChoiceGroup::Pick::one, .oneWidth = true}, chips);
    for (int preset : presets()) {
        auto* chip = new SelectChip({.title = QString::number(preset), .detail = name(preset)}, chips);
        flow->addWidget(chip);
        group->add(chip);
        m_presetChips.append(chip);
        connect(chip, &QAbstractButton::clicked, this, [this, preset] {
            // m_words stays as it was: going from 500 to 900, the 500 chip is lit until the owner
            // calls setWords(900).
            m_isCustom = false;
            refresh();
            if (m_onChange)
                m_onChange(preset);
        });
    }
    m_customChip = new SelectChip({.title = QStringLiteral("Custom")}, chips);
    m_customChip->setAccessibleName(QStringLiteral("Custom passage length"));
    flow->addWidget(m_customChip);
    group->add(m_customChip);
    connect(m_customChip, &QAbstractButton::clicked, this, [this] {
        // Custom starts from the current length and reports nothing until the slider is moved.
        m_custom = double(m_words);
        m_isCustom = true;
        refresh();
    });
    column->addWidget(chips);

    m_slider = new PassageLengthSlider(this);
    column->addWidget(m_slider);
    connect(m_slider, &QSlider::valueChanged, this, &PassageLengthPicker::sliderMoved);
    // Busy holds back a released slider; one in the reader's hand (dragged or
    // pressed on its track) stays enabled until let go, or its release is lost.
    connect(m_slider, &QSlider::sliderReleased, this, &PassageLengthPicker::refresh);
    connect(m_slider, &PassageLengthSlider::pressEnded, this, &PassageLengthPicker::refresh);
    refresh();
}

QString PassageLengthPicker::headerText() const
{
    // A story that never stored a length leaves it to the host.
    if (m_words <= 0)
        return QStringLiteral("Not set");
    return QStringLiteral("~") + QString::number(m_words) + QStringLiteral(" words");
}

SelectChip* PassageLengthPicker::presetChip(int words) const
{
    const qsizetype at = presets().indexOf(words);
    return at < 0 ? nullptr : m_presetChips.at(at);
}

// Leaves m_custom and m_isCustom alone, so a length coming back from the owner neither moves the
// slider nor closes it.
void PassageLengthPicker::setWords(qint64 words)
{
    if (words == m_words)
        return;
    m_words = words;
    refresh();
}

void PassageLengthPicker::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    refresh();
}

void PassageLengthPicker::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The mode is decided afresh on showing: 650 opens the slider, 900 lights its chip, and 0,
    // meaning not set, does neither.
    m_isCustom = m_words > 0 && !presets().contains(m_words);
    m_custom = double(m_words);
    refresh();
}

void PassageLengthPicker::sliderMoved(int value)
{
    if (m_placing)
        return;
    // A length the slider was given from outside between two steps goes to
    // the nearest step; the reader's own moves are on the steps already.
    const int words = PassageLengthSlider::step(PassageLengthSlider::words(value));
    if (words != value) {
        m_placing = true;
        m_slider->setValue(words);
        m_placing = false;
    }
    // A move that settles where m_custom already stands is not reported.
    if (double(words) == m_custom)
        return;
    m_custom = words;
    m_slider->setAccessibleDescription(m_slider->spokenValue());
    if (m_onChange)
        m_onChange(words);
}

void PassageLengthPicker::refresh()
{
    m_header->setText(headerText());
    for (qsizetype i = 0; i < m_presetChips.size(); ++i) {
        m_presetChips[i]->setOn(!m_isCustom && m_words == presets().at(i));
        m_presetChips[i]->setEnabled(!m_busy);
    }
    m_customChip->setOn(m_isCustom);
    m_customChip->setEnabled(!m_busy);
    m_slider->setVisible(m_isCustom);
    m_slider->setEnabled(!m_busy || m_slider->isSliderDown() || m_slider->isPressed());
    // A slider kept enabled in the hand while busy must still stop stepping by itself.
    m_slider->setRepeats(!m_busy);
    // The slider stands at the length as stored, between two steps if so.
    const int position = PassageLengthPicker::position(m_custom);
    if (m_slider->value() != position) {
        // Without this flag, a stored 130 between steps at 100 and 150 would be moved to 150 and
        // sent to the owner just by being shown.
        m_placing = true;
        m_slider->setValue(position);
        m_placing = false;
    }
}
