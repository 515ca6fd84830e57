#include "platform/end_request.h"

#include <atomic>

namespace brellix {
namespace {

// Written by a signal handler and read by a send on another thread: a
// lock-free atomic is safe in both places (a volatile sig_atomic_t is not
// across threads).
std::atomic<bool> endRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void RaiseEndRequest() noexcept { endRequested.store(true); }
bool EndRequested() noexcept { return endRequested.load(); }

}  // namespace brellix
