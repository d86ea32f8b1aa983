#pragma once

// What the narrator reads (a passage of a turn, or a sample of a voice) and
// what it is doing with it: fetching the next piece's audio, speaking, or
// silent. Plain values compared by value.

#include <QString>

#include <optional>

struct NarratorSubject {
    enum class Kind { passage, preview };
    Kind kind = Kind::passage;
    QString id;  // the turn's id, or the voice's id

    static NarratorSubject passage(QString turnID) { return {Kind::passage, std::move(turnID)}; }
    static NarratorSubject preview(QString voiceID) { return {Kind::preview, std::move(voiceID)}; }

    friend bool operator==(const NarratorSubject&, const NarratorSubject&) = default;
};

struct NarratorSpeech {
    enum class State { silent, fetching, speaking };
    State state = State::silent;
    std::optional<NarratorSubject> subject;  // none exactly when silent

    static NarratorSpeech silent() { return {}; }
    static NarratorSpeech fetching(NarratorSubject s) { return {State::fetching, std::move(s)}; }
    static NarratorSpeech speaking(NarratorSubject s) { return {State::speaking, std::move(s)}; }

    bool isSilent() const { return state == State::silent; }
    // Fetching or speaking this subject.
    bool isBusyWith(const NarratorSubject& s) const { return !isSilent() && subject == s; }

    friend bool operator==(const NarratorSpeech&, const NarratorSpeech&) = default;
};
