#pragma once
// SIGTERM and SIGINT (a logout, a service manager, Ctrl+C in a terminal) end the
// program as the Exit command does, through the event loop, whatever box or
// dialog is open at the time; on Windows the session's end and the console's
// events do.

#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace brellix {

class QtModalBoxes;

class TerminationSignals {
 public:
  // From now on, either signal raises the end request (a send in progress stops
  // at its next key boundary) and, from the event loop (a box's own one too),
  // answers the open boxes and runs the end given by EndBy. A second signal ends
  // the program at once, as without this. One per program.
  explicit TerminationSignals(QtModalBoxes& boxes);
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // What ends the program once its boxes are answered: closing the main window,
  // once there is one. Before that nothing more is run: main looks at
  // EndRequested() after each box it shows and ends.
  void EndBy(std::function<void()> end);
  // Answers the boxes and runs the end, from the event loop, as a signal does.
  void EndNow() { Ended(); }

 private:
  void Ended();

  QtModalBoxes& boxes_;
  std::function<void()> end_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace brellix
