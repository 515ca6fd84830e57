#pragma once
// SIGTERM and SIGINT (a logout, a service manager, Ctrl+C in a terminal) end the
// program as the Exit command does, through the event loop.

class QWidget;

namespace brellix {

// From now on, either signal raises the end request (a send in progress stops at
// its next key boundary) and closes the window from the event loop. A second
// signal ends the program at once, as without this.
void CloseOnTerminationSignals(QWidget& window);

}  // namespace brellix
