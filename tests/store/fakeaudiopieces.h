#pragma once

// Audio pieces for narrator tests: each piece made is recorded with the bytes
// it loaded; loads answer at once (or wait for the test), starts succeed
// unless the test says otherwise, and a piece ends when the test ends it.
//
//     FakeAudioPieces audio;
//     Narrator narrator(audio.factory());
//     ... QTRY_COMPARE(audio.playing(), 1); audio.endPlaying();

#include "media/audiopiece.h"
#include "media/finishgate.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class FakeAudioPieces {
public:
    struct State;

    class Piece final : public AudioPiece {
    public:
        explicit Piece(std::shared_ptr<FakeAudioPieces::State> state) : m_state(std::move(state)) {}
        ~Piece() override { --m_state->alive; }

        QCoro::Task<bool> load(QByteArray audio) override
        {
            const auto state = m_state;
            state->loaded.append(QString::fromUtf8(audio));
            if (state->holdLoads) {
                state->heldLoad = &m_loadGate;
                co_await m_loadGate.wait();
            }
            co_return state->decodes;
        }
        bool play() override
        {
            if (m_state->onPlay)
                m_state->onPlay();
            m_state->plays.append(m_state->loaded.isEmpty() ? QString() : m_state->loaded.last());
            if (!m_state->starts)
                return false;
            m_state->playing = this;
            return true;
        }
        void stop() override
        {
            ++m_state->stops;
            if (m_state->playing == this)
                m_state->playing = nullptr;
        }
        double currentTime() const override { return m_state->currentTime; }
        double duration() const override { return m_state->duration; }
        void end() { emit ended(); }

        FinishGate m_loadGate;

    private:
        std::shared_ptr<FakeAudioPieces::State> m_state;
    };

    struct State {
        bool decodes = true;
        bool starts = true;
        bool holdLoads = false;
        double currentTime = 1;
        double duration = 4;
        QStringList loaded;  // the bytes of every load, in order
        QStringList plays;   // what each start played
        int made = 0;
        int alive = 0;
        int stops = 0;
        QPointer<Piece> playing;
        FinishGate* heldLoad = nullptr;
        std::function<void()> onPlay;
    };

    AudioPieceFactory factory()
    {
        return [state = m_state]() -> std::unique_ptr<AudioPiece> {
            ++state->made;
            ++state->alive;
            return std::make_unique<Piece>(state);
        };
    }

    State& state() { return *m_state; }
    // The piece playing now, if any.
    Piece* playing() const { return m_state->playing.data(); }
    // Ends the piece playing now, as the player would at its end.
    void endPlaying()
    {
        if (Piece* piece = m_state->playing.data()) {
            m_state->playing = nullptr;
            piece->end();
        }
    }
    // Lets the held load finish.
    void releaseLoad()
    {
        if (FinishGate* gate = std::exchange(m_state->heldLoad, nullptr))
            gate->open();
    }

private:
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
