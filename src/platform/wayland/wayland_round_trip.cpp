#include "platform/wayland/wayland_round_trip.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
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
// deadline or on a fault. The wait is cut into steps while there is something
// to call meanwhile.
bool PollBefore(wl_display* display, short events, SteadyClock::time_point deadline,
                const WhileWaiting& whileWaiting) {
  for (;;) {
    pollfd ready{wl_display_get_fd(display), events, 0};
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return false;
    const int step = whileWaiting ? std::min(left, static_cast<int>(kWhileWaitingStep.count())) : left;
    const int polled = ::poll(&ready, 1, step);
    if (polled != 0) return polled > 0;
    if (whileWaiting) whileWaiting();
  }
}

bool FlushBefore(wl_display* display, SteadyClock::time_point deadline, const WhileWaiting& whileWaiting) {
  while (wl_display_flush(display) < 0) {
    if (errno != EAGAIN) return false;
    if (!PollBefore(display, POLLOUT, deadline, whileWaiting)) return false;
  }
  return true;
}

void Done(void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }
constexpr wl_callback_listener kDoneListener = {&Done};

}  // namespace

bool FlushWithin(wl_display* display, std::chrono::milliseconds timeout, const WhileWaiting& whileWaiting) {
  return FlushBefore(display, SteadyClock::now() + timeout, whileWaiting);
}

bool RoundTripWithin(wl_display* display, std::chrono::milliseconds timeout, const WhileWaiting& whileWaiting) {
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
    if (!FlushBefore(display, deadline, whileWaiting) || !PollBefore(display, POLLIN, deadline, whileWaiting)) {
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
