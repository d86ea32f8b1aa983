#pragma once

// A slider as assistive technology hears it: its value is spoken in words
// ("25 toward Fantastic", "650 words") rather than as the track's step
// number, and read and set in the units the reader sees. Shared by the kit's
// bipolar slider and the passage length slider.

#include <QObject>
#include <QVariant>

#include <functional>

class QSlider;

struct SpokenValue {
    // The value in words, as spoken now.
    std::function<QString()> spoken;
    // The reader's units of a position of the track, and the position of a value in them.
    std::function<QVariant(int)> fromStep;
    std::function<int(double)> toStep;
    QVariant minimum;
    QVariant maximum;
    QVariant stepSize;
};

// Gives `slider` its spoken value for as long as it lives.
void speakSliderValue(QSlider* slider, SpokenValue value);
