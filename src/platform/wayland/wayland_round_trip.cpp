#include "platform/wayland/wayland_round_trip.h"

#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdint>

namespace brellix {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Milliseconds left until the deadline, for poll; 0 once it has passed.
int MillisecondsLeft(SteadyClock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until the display's socket is ready for `events`; false at the
// deadline or on a fault. A signal (the end requested, say) interrupts the
// poll but not the wait, which goes on until the deadline.
bool PollBefore(wl_display* display, short events, SteadyClock::time_point deadline) {
  for (;;) {
    pollfd ready{wl_display_get_fd(display), events, 0};
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return false;
    const int polled = ::poll(&ready, 1, left);
    if (polled > 0) return true;
    if (polled < 0 && errno != EINTR) return false;
  }
}

bool FlushBefore(wl_display* display, SteadyClock::time_point deadline) {
  while (wl_display_flush(display) < 0) {
    if (errno != EAGAIN) return false;
    if (!PollBefore(display, POLLOUT, deadline)) return false;
  }
  return true;
}

void Done(void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }
constexpr wl_callback_listener kDoneListener = {&Done};

}  // namespace

bool FlushWithin(wl_display* display, std::chrono::milliseconds timeout) {
  return FlushBefore(display, SteadyClock::now() + timeout);
}

bool RoundTripWithin(wl_display* display, std::chrono::milliseconds timeout) {
  const auto deadline = SteadyClock::now() + timeout;
  bool done = false;
  wl_callback* callback = wl_display_sync(display);
  if (callback == nullptr) return false;
  wl_callback_add_listener(callback, &kDoneListener, &done);
  bool broken = false;
  while (!done && !broken) {
    // Events already read are dispatched first; prepare_read refuses while there are some.
    if (wl_display_prepare_read(display) != 0) {
      broken = wl_display_dispatch_pending(display) < 0;
      continue;
    }
    if (!FlushBefore(display, deadline) || !PollBefore(display, POLLIN, deadline)) {
      wl_display_cancel_read(display);
      break;
    }
    broken = wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0;
  }
  // A late answer finds the callback gone and is dropped.
  wl_callback_destroy(callback);
  return done;
}

}  // namespace brellix
