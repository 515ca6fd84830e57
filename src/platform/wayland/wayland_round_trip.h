#pragma once
// Waiting on the compositor, always with a deadline: a compositor that stops
// answering (stopped, hung) fails the wait instead of freezing the program.

#include <chrono>

struct wl_display;

namespace brellix {

// How long the compositor may take to take in or answer what we send.
inline constexpr std::chrono::milliseconds kCompositorDeadline{2000};

// Writes out what is queued for the compositor, waiting while its side is full;
// false when the connection broke or the deadline passed.
bool FlushWithin(wl_display* display, std::chrono::milliseconds timeout = kCompositorDeadline);

// A round trip: returns once the compositor has processed every request sent
// so far and the events it sent meanwhile are dispatched; false when the
// connection broke or no answer came within the timeout.
bool RoundTripWithin(wl_display* display, std::chrono::milliseconds timeout = kCompositorDeadline);

}  // namespace brellix
