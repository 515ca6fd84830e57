#include "platform/end_request.h"

#include <csignal>

namespace brellix {
namespace {

// sig_atomic_t is the one type a handler may write and the program read.
volatile std::sig_atomic_t endRequested = 0;

}  // namespace

void RaiseEndRequest() noexcept { endRequested = 1; }
bool EndRequested() noexcept { return endRequested != 0; }

}  // namespace brellix
