#pragma once

// Every wait of the story store, in one place and in the units the reader's
// experience is described in (seconds). Tasks turn them into clock
// milliseconds with `ms()` when they pause.

#include <QtGlobal>

#include <array>
#include <chrono>

namespace StoreTimes {

using Seconds = std::chrono::duration<double>;

// Clock milliseconds of a duration, rounded to the nearest.
constexpr qint64 ms(Seconds duration)
{
    return qint64(duration.count() * 1000.0 + (duration.count() >= 0 ? 0.5 : -0.5));
}

// ---- Connection watch ----------------------------------------------------

// Between two beats of the watch after a success, and the re-arm while a
// story opens, a passage is written or a sign-in runs.
inline constexpr Seconds watchInterval{20};
// A ready connection survives failed probes this long from the first of them.
inline constexpr Seconds readyGrace{15};
// How long a patient probe waits for the host's health.
inline constexpr Seconds patientProbe{10};
// The wait before the next probe after the first, second, third, fourth and
// any later consecutive failure.
inline constexpr std::array<Seconds, 5> probeBackOff{Seconds{0.4}, Seconds{0.8}, Seconds{1.6}, Seconds{3.2},
                                                     Seconds{8}};

// The back-off after `missedBeats` consecutive failures (1 or more).
constexpr Seconds backOffAfter(int missedBeats)
{
    const int last = int(probeBackOff.size());
    const int beat = missedBeats < 1 ? 1 : (missedBeats > last ? last : missedBeats);
    return probeBackOff[size_t(beat - 1)];
}

// How long the start-up waits for a keyring that does not answer before it
// goes on as without one (a key that comes later is still taken up).
inline constexpr Seconds keyringPatience{3};

// ---- Passages --------------------------------------------------------------

// A move asked for this soon after the reader's last one started is the same
// press arriving twice (the send key on the field, then on the window's
// Continue once the field is gone), however quickly the first one ended.
inline constexpr Seconds doublePress{0.5};

// A rejoin first waits this long, doubling up to the cap, in slices that a
// reconnect's nudge or a cancellation can end early.
inline constexpr Seconds rejoinFirstWait{1};
inline constexpr Seconds rejoinLongestWait{15};
inline constexpr Seconds rejoinSlice{0.2};

// ---- Edits, images and portraits ------------------------------------------

// Erasing the last passage waits this long for an undo before it is sent.
inline constexpr Seconds eraseUndoWindow{8};
// Image jobs are polled this often while any is active.
inline constexpr Seconds imageJobPoll{2};
// Portraits are re-read this often while any is pending.
inline constexpr Seconds portraitPoll{2.5};

} // namespace StoreTimes
