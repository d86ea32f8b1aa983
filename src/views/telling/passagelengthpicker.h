#pragma once

// How many words the writer aims for in each passage: five preset lengths or
// a custom length on a slider. The picker shows the length its caller gives
// and hands every new choice back through `onChange`; the caller stores or
// sends it. Whether the custom slider shows is the picker's own state: it is
// derived from the length each time the picker comes on screen and survives
// new lengths while it stays there.

#include <QSlider>
#include <QWidget>

#include <functional>

class InkLabel;
class SectionLabel;
class SelectChip;

// The custom length's slider, which assistive technology reads in words.
class PassageLengthSlider final : public QSlider {
    Q_OBJECT
public:
    explicit PassageLengthSlider(QWidget* parent = nullptr);
    // Words for a slider step, and the step nearest to a length (clamped to the range).
    static int words(int step);
    static int step(double words);
    QString spokenValue() const;
};

class PassageLengthPicker final : public QWidget {
    Q_OBJECT
public:
    PassageLengthPicker(qint64 words, bool isBusy, std::function<void(int)> onChange, QWidget* parent = nullptr);

    void setWords(qint64 words);
    void setBusy(bool busy);
    qint64 words() const { return m_words; }

    static constexpr int minimumWords = 120;
    static constexpr int maximumWords = 4000;
    static constexpr int stepWords = 20;
    static const QList<int>& presets();
    // "beat", "scene", "long scene", "chapter" or "long chapter".
    static QString name(qint64 words);
    // The nearest whole number, halves away from zero.
    static int rounded(double value);

    bool isCustom() const { return m_isCustom; }
    double custom() const { return m_custom; }
    QString headerText() const;
    SelectChip* presetChip(int words) const;
    SelectChip* customChip() const { return m_customChip; }
    PassageLengthSlider* slider() const { return m_slider; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void sliderMoved(int step);

    qint64 m_words;
    bool m_busy;
    std::function<void(int)> m_onChange;
    bool m_isCustom = false;
    double m_custom = 500;
    InkLabel* m_header;
    QList<SelectChip*> m_presetChips;
    SelectChip* m_customChip;
    PassageLengthSlider* m_slider;
    // Set while the picker moves the slider itself, so no change is reported.
    bool m_placing = false;
};
