#pragma once
// Waiting on the compositor, always with a deadline: a compositor that stops
// answering (stopped, hung) fails the wait instead of freezing the program.

#include <chrono>
#include <functional>

struct wl_display;

namespace brellix {

// How long the compositor may take to take in or answer what we send.
inline constexpr std::chrono::milliseconds kCompositorDeadline{2000};

// Called now and then during a long wait, to repaint the program's windows
// meanwhile (empty: nothing is called).
using WhileWaiting = std::function<void()>;
// How often at most it is called: a frame.
inline constexpr std::chrono::milliseconds kWhileWaitingStep{16};

// Writes out what is queued for the compositor, waiting while its side is full;
// false when the connection broke or the deadline passed.
bool FlushWithin(wl_display* display, std::chrono::milliseconds timeout = kCompositorDeadline,
                 const WhileWaiting& whileWaiting = {});

// A round trip: returns once the compositor has processed every request sent
// so far and the events it sent meanwhile are dispatched; false when the
// connection broke or no answer came within the timeout.
bool RoundTripWithin(wl_display* display, std::chrono::milliseconds timeout = kCompositorDeadline,
                     const WhileWaiting& whileWaiting = {});

}  // namespace brellix
