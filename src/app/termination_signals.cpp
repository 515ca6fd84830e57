// The handler does only what is safe in a signal handler: it sets the end
// request (a lock-free atomic) and writes one byte to a pipe. The pipe's read end is
// watched by a QSocketNotifier, so the rest is done in the event loop, once
// the command that runs (a pass of the keying loop, a send, a box) gives it a turn.
#include "app/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/end_request.h"
#include "platform/qt/qt_modal_boxes.h"

namespace brellix {
namespace {

int signalPipe[2] = {-1, -1};

void OnTerminationSignal(int) {
  const int savedErrno = errno;
  RaiseEndRequest();
  const char byte = 1;
  // Non-blocking: with the pipe full, a request is already waiting.
  [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
  errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(QtModalBoxes& boxes) : boxes_(boxes) {
  if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;  // the signals keep their default
  notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Ended(); });
  struct sigaction action {};
  action.sa_handler = &OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  // The second signal finds the default action again and ends the program.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
  // Past the event loop a signal ends the program by its default action.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  notifier_.reset();
  for (int& end : signalPipe) {
    if (end >= 0) close(end);
    end = -1;
  }
}

void TerminationSignals::EndBy(std::function<void()> end) { end_ = std::move(end); }

void TerminationSignals::Ended() {
  char bytes[16];
  while (read(signalPipe[0], bytes, sizeof bytes) > 0) {
  }
  // A box holds the command that showed it (Menu_Start among them), and the
  // window waits for that command before it ends.
  boxes_.AnswerOpenBoxes();
  if (end_) end_();
}

}  // namespace brellix
