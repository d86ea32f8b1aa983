#pragma once

// How often the host adds pictures to a story: one chip per frequency. The
// picker keeps nothing; it shows the frequency it is given and reports every
// click, also on the chip already selected.

#include "domainenums.h"

#include <QWidget>

#include <functional>

class SelectChip;

class ImageFrequencyPicker : public QWidget {
    Q_OBJECT
public:
    struct Args {
        Domain::ImageFrequency frequency = Domain::ImageFrequency::off;
        bool isBusy = false;
        std::function<void(Domain::ImageFrequency)> onChange = {};
    };
    explicit ImageFrequencyPicker(Args args, QWidget* parent = nullptr);
    void setFrequency(Domain::ImageFrequency frequency, bool isBusy);

    static QString title(Domain::ImageFrequency frequency);
    static QString detail(Domain::ImageFrequency frequency);
    SelectChip* chip(Domain::ImageFrequency frequency) const;

private:
    std::function<void(Domain::ImageFrequency)> m_onChange;
    QList<SelectChip*> m_chips;
};
