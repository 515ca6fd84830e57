#pragma once
// One program per user session on Windows: a named mutex in the session's
// namespace, and a message-only window through which a second start asks the
// first to come forward.

#include <functional>
#include <memory>
#include <string>

namespace brellix {

class Win32SingleInstance {
 public:
  enum class Outcome {
    First,        // this program runs; the activation callback tells of later starts
    AnotherRuns,  // the running program was asked to come forward
    NoAnswer,     // a program holds the mutex but does not answer
    Unavailable,  // no mutex could be made; this program runs on its own
  };

  // `onActivation` runs on the windows' thread when a later start asks.
  explicit Win32SingleInstance(std::function<void()> onActivation);
  ~Win32SingleInstance();
  Win32SingleInstance(const Win32SingleInstance&) = delete;
  Win32SingleInstance& operator=(const Win32SingleInstance&) = delete;

  Outcome Claim();

 private:
  struct Handles;
  std::function<void()> onActivation_;
  std::unique_ptr<Handles> handles_;
};

// The session's name of the guard's mutex and window class, e.g. "Brellix-1".
std::wstring Win32InstanceName();

}  // namespace brellix
