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

// The custom length's slider, in words, which assistive technology reads in
// words. It can stand at any length in its range, so a stored length between
// two steps shows and reads as stored; the reader's moves land on the steps
// of 20 words.
class PassageLengthSlider final : public QSlider {
    Q_OBJECT
public:
    explicit PassageLengthSlider(QWidget* parent = nullptr);
    // Words at a slider value, and the value of the step nearest to a length
    // (clamped to the range, halves up).
    static int words(int value);
    static int step(double words);
    QString spokenValue() const;

    // Whether a held press on the track keeps stepping. Off while a change
    // is out, so one click moves one page step whatever the host's speed.
    void setRepeats(bool repeats);
    // A mouse button is down on the slider (on its handle or its track).
    bool isPressed() const { return m_pressed; }
    // A press held on the track goes on stepping now.
    bool isStepping() const { return repeatAction() != SliderNoAction; }

signals:
    void pressEnded();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Puts a move of the reader on the steps: from a length between two steps
    // a step goes to the next one in its direction, a drag to the nearest.
    void settleOnStep(int action);

    bool m_repeats = true;
    bool m_pressed = false;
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
    // The slider's position for a length: the length itself, within the range.
    static int position(double words);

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
