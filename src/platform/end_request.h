#pragma once
// A request to end the program (SIGTERM, SIGINT), raised from a signal handler.
// Raising it is async-signal-safe; work in progress (a long send, on whatever
// thread it runs) reads it at its next safe point and stops there, and the
// program then ends as on Exit.

namespace brellix {

// Marks the end as requested; safe to call from a signal handler.
void RaiseEndRequest() noexcept;
// True once the end has been requested.
bool EndRequested() noexcept;

}  // namespace brellix
