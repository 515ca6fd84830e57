/*
 * Runs a test desktop on a private Xvfb server, sends key and button input to it, and reads back
 * what reached an xterm from a file in a temporary folder. Building a Desktop starts the server,
 * opens the harness's own X connection, sets the layout and then, if asked, starts the target,
 * whose window is found through that connection. Press and Release inject input directly, while
 * HoldFor, Play and PlayEdges start a helper process and return an object whose Wait collects the
 * lengths really kept. Processes are owned by ChildProcess objects, which stop them on
 * destruction. On the way out the clients stop first, then the connection closes, then the server
 * ends.
 */
#include "harness.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace brellix::e2e {
namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

// How long the X server and the target may take to come up on a loaded machine.
constexpr milliseconds kStartTimeout{20000};
// How long a stopped process may take to exit after SIGTERM before SIGKILL.
constexpr milliseconds kStopGrace{1000};
// The step of every wait that polls.
constexpr milliseconds kPollStep{5};

// Throws rather than exits, so that the Desktop constructor can stop what it has started and
// remove its folder before the error goes on.
[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error("e2e harness: " + what); }

// unique_ptr calls its deleter for a non-null pointer only, so a failed XOpenDisplay needs no
// check here.
struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// Follows the shell's convention: a process that exits with 3 gives 3, and one ended by SIGTERM
// (15) gives 143.
int ExitStatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// fork + exec rather than posix_spawn, so the child can ask for SIGTERM when
// the test process dies and nothing is left running after a crash.
pid_t StartProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment,
                   int passFd, int passAs) {
  // Inherited variables that the caller also sets are dropped first, so a name is not passed
  // twice. With "DISPLAY=:5" as an extra, an inherited "DISPLAY=:0" goes; an extra of "DISPLAY="
  // leaves the variable set but empty. This is done before the fork because allocating memory in
  // the child of a threaded process can deadlock.
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& extra : extraEnvironment) {
      if (extra.substr(0, extra.find('=')) == name) replaced = true;
    }
    if (!replaced) environment.push_back(entry);
  }
  environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
  // These pointers lead into argv and environment, so neither may change before the exec.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  const pid_t parent = getpid();

  const pid_t pid = fork();
  if (pid < 0) Fail("fork failed: " + std::string(std::strerror(errno)));
  if (pid == 0) {
    // The kernel sends this signal when the thread that forked ends, so a child should be started
    // from a thread that outlives its use.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before the prctl call, the signal would not come; a changed parent id
    // shows that case.
    if (getppid() != parent) _exit(127);
    if (passFd >= 0) {
      // The descriptors passed in are close-on-exec. dup2 to another number gives a copy without
      // that flag, but dup2 onto the same number does nothing, so here the flag is cleared by
      // hand.
      if (passFd == passAs) {
        fcntl(passFd, F_SETFD, 0);
      } else {
        dup2(passFd, passAs);
      }
    }
    // Keeps the child from reading the terminal of the test run.
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, STDIN_FILENO);
    execvpe(args[0], args.data(), env.data());
    // Reached only when the exec failed; the parent sees it as exit status 127. _exit skips the
    // exit handlers and stdio buffers copied from the test process.
    _exit(127);
  }
  return pid;
}

// Reads the display number that Xvfb writes to its -displayfd descriptor.
std::string ReadDisplayNumber(int fd) {
  std::string number;
  const auto deadline = SteadyClock::now() + kStartTimeout;
  while (SteadyClock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    // Waits at most 100 ms (5 * 20) at a time, so the deadline is checked often even when nothing
    // is written.
    const int ready = poll(&p, 1, static_cast<int>(kPollStep.count() * 20));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char buffer[32];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;  // Xvfb went away
    number.append(buffer, static_cast<std::size_t>(n));
    // A read may bring just part of the number, such as "1" and then "02\n", so the newline marks
    // its end.
    if (number.find('\n') != std::string::npos) {
      return number.substr(0, number.find('\n'));
    }
  }
  Fail("Xvfb did not report a display number");
}

// The button has no keysym; Fake handles it before it asks for one.
KeySym KeysymOf(Source source) {
  switch (source) {
    case Source::ShiftLeft: return XK_Shift_L;
    case Source::ShiftRight: return XK_Shift_R;
    case Source::CtrlLeft: return XK_Control_L;
    case Source::CtrlRight: return XK_Control_R;
    case Source::LeftButton: break;
  }
  return NoSymbol;
}


// Three bytes long, where the other sign and the space take one, so a walk over a code must step
// by the size of the sign it found.
constexpr std::string_view kTonSign = "\xEF\xBD\xA5";  // U+FF65 in UTF-8
constexpr char kTooSign = '-';
constexpr char kSpace = ' ';

// Starts the helper on the display with the arguments; its output comes to *outputFd.
ChildProcess StartHelper(const std::string& display, const std::vector<std::string>& arguments, int* outputFd) {
  int fds[2];
  // Both ends close at the exec; the helper keeps just the copy that StartProcess puts on its
  // standard output.
  if (pipe2(fds, O_CLOEXEC) != 0) Fail("pipe failed");
  std::vector<std::string> argv{BRELLIX_XHOLD_PATH, display};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const pid_t pid = StartProcess(argv, {}, fds[1], STDOUT_FILENO);
  // While this process held a write end, ReadKeptLengths would not see the end of the output.
  close(fds[1]);
  *outputFd = fds[0];
  return ChildProcess::Adopt(pid);
}

// Starts the helper on the lengths (delay, press, gap, press, ...).
ChildProcess StartPlayer(const std::string& display, Source source, const std::vector<int>& lengths,
                         int* outputFd) {
  // Holding the left Shift for 200 after a delay of 50 gives the arguments "shift_l 50 200".
  std::vector<std::string> arguments{SourceName(source)};
  for (int length : lengths) arguments.push_back(std::to_string(length));
  return StartHelper(display, arguments, outputFd);
}

// Reads the lengths the helper really kept, one per line, and waits for its
// exit; empty when it failed.
std::vector<double> ReadKeptLengths(ChildProcess& child, int& outputFd) {
  // The output is read to its end before the wait, since a helper blocked on a full pipe would not
  // exit.
  std::string output;
  if (outputFd >= 0) {
    char buffer[256];
    for (;;) {
      const ssize_t n = read(outputFd, buffer, sizeof buffer);
      if (n > 0) {
        output.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
    close(outputFd);
    // Marks the result as collected: the Wait methods return their stored value once this is -1,
    // and the destructors do not close it again.
    outputFd = -1;
  }
  std::vector<double> kept;
  if (child.Wait() != 0) return kept;
  std::istringstream lines(output);
  for (double length = 0; lines >> length;) kept.push_back(length);
  return kept;
}

std::string FormatMilliseconds(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", ms);
  return text;
}

// In UTF-8 the bytes after the first of a character have 10 as their top bits: 0xBD & 0xC0 is
// 0x80, while the lead byte 0xEF gives 0xC0.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Waits until got() equals expected; stops early when got() cannot grow into it.
template <typename Read>
bool WaitUntilEqual(const std::string& expected, milliseconds timeout, Read got) {
  const auto deadline = SteadyClock::now() + timeout;
  for (;;) {
    const std::string now = got();
    if (now == expected) return true;
    // With "sosA" expected, "so" may still grow into it, but "sx" and "sosAA" cannot and end the
    // wait at once.
    const bool canStillArrive = now.size() < expected.size() && expected.compare(0, now.size(), now) == 0;
    if (!canStillArrive) return false;
    if (SteadyClock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollStep);
  }
}

}  // namespace

// ---- ChildProcess --------------------------------------------------------------

ChildProcess ChildProcess::Spawn(const std::vector<std::string>& argv,
                                 const std::vector<std::string>& extraEnvironment) {
  // A program that cannot be executed does not throw here; it shows later as a child that exited
  // with 127.
  ChildProcess child;
  child.pid_ = StartProcess(argv, extraEnvironment, -1, -1);
  return child;
}

// Takes over a process that is already running. It must be a child of this process, since wait4
// works on no other, and this object will stop it.
ChildProcess ChildProcess::Adopt(pid_t pid) {
  ChildProcess child;
  child.pid_ = pid;
  return child;
}

// The source gives up its pid, or its destructor would stop the process that has just moved.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_), status_(other.status_), peakKilobytes_(other.peakKilobytes_) {
  other.pid_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // The process held so far is stopped first, as nothing else would end or reap it once pid_ is
    // overwritten.
    Stop();
    pid_ = other.pid_;
    status_ = other.status_;
    peakKilobytes_ = other.peakKilobytes_;
    other.pid_ = -1;
  }
  return *this;
}

ChildProcess::~ChildProcess() { Stop(); }

// Not a plain query: when the child has ended, this call reaps it and stores its status and peak
// memory. pid_ then becomes -1, so a number that the system may have given to another process is
// not signalled or waited for later.
bool ChildProcess::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  rusage usage{};
  const pid_t done = wait4(pid_, &status, WNOHANG, &usage);
  if (done == pid_) {
    status_ = ExitStatusOf(status);
    // Linux reports ru_maxrss in kilobytes.
    peakKilobytes_ = usage.ru_maxrss;
    pid_ = -1;
    return false;
  }
  return done == 0;
}

// Blocks without a time limit. If Running or Stop has already reaped the child, it returns the
// status stored then.
int ChildProcess::Wait() {
  if (pid_ > 0) {
    int status = 0;
    rusage usage{};
    while (wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    status_ = ExitStatusOf(status);
    peakKilobytes_ = usage.ru_maxrss;
    pid_ = -1;
  }
  return status_;
}

// Safe to call again, since a reaped child has no pid_. May block for the grace period of one
// second, and then for as long as the killed process takes to go.
void ChildProcess::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  const auto deadline = SteadyClock::now() + kStopGrace;
  while (Running()) {
    if (SteadyClock::now() >= deadline) {
      kill(pid_, SIGKILL);
      Wait();
      return;
    }
    std::this_thread::sleep_for(kPollStep);
  }
}

// ---- Desktop -------------------------------------------------------------------

struct Desktop::Impl {
  std::filesystem::path folder;  // the target's files
  std::filesystem::path inputFile;
  ChildProcess server;
  ChildProcess target;
  std::string display;
  DisplayPtr connection;  // the harness's own, for XTest and focus
  Window targetWindow = 0;
  std::uintmax_t mark = 0;  // bytes of the input file already cleared
  ChildProcess recorder;    // the key recorder, once a test asks for it
  std::filesystem::path recordFile;
  Window recorderWindow = 0;
  std::size_t recordedRead = 0;  // lines of the record file already returned

  std::vector<std::string> DisplayEnvironment() const { return {"DISPLAY=" + display}; }

  void StartServer(const std::vector<std::string>& extraArguments) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) Fail("pipe failed");
    constexpr int kDisplayFd = 3;
    // Xvfb picks a free display number itself and writes it to the descriptor, so runs side by
    // side do not compete for one. -noreset keeps its state when the last client disconnects.
    std::vector<std::string> argv{"Xvfb", "-displayfd", std::to_string(kDisplayFd), "-nolisten", "tcp",
                                  "-noreset", "-screen", "0", "1024x768x24"};
    argv.insert(argv.end(), extraArguments.begin(), extraArguments.end());
    const pid_t pid = StartProcess(argv, {}, fds[1], kDisplayFd);
    // With the write end closed here, an Xvfb that exits early ends the read at once instead of
    // using up the whole start timeout.
    close(fds[1]);
    // In a ChildProcess at once, so it is stopped on every way out.
    server = ChildProcess::Adopt(pid);
    std::string number;
    try {
      number = ReadDisplayNumber(fds[0]);
    } catch (...) {
      close(fds[0]);
      throw;
    }
    close(fds[0]);
    display = ":" + number;
    connection.reset(XOpenDisplay(display.c_str()));
    if (!connection) Fail("cannot connect to Xvfb on " + display);
  }

  // The shell sets its terminal raw before it makes the ready file, so keys sent after the start
  // are not held back until Enter or echoed. Then cat copies the bytes to the file. The path is
  // passed as $1 and not pasted into the script, so it needs no quoting.
  void StartTarget() {
    inputFile = folder / "received";
    const std::string className = "brellix-target-" + std::to_string(getpid());
    // Alt arrives as ESC before the key (Alt+a as ESC a), as terminals usually send it.
    targetWindow = StartClient(
        target,
        {"xterm", "-name", className, "-u8", "-fa", "IPAGothic", "-fs", "12", "-geometry", "80x10+0+0",
         "-xrm", "XTerm*metaSendsEscape: true", "-e", "/bin/sh", "-c",
         "stty raw -echo && : > \"$1.ready\" && exec cat > \"$1\"", "sh", inputFile.string()},
        {"DISPLAY=" + display, "LC_ALL=C.UTF-8", "LANG=C.UTF-8"}, className, inputFile.string() + ".ready");
    // Nothing here starts a window manager, so the focus has to be given by hand.
    FocusTarget();
  }

  void StartRecorder() {
    recordFile = folder / "recorded";
    const std::string className = "brellix-keys-" + std::to_string(getpid());
    recorderWindow = StartClient(recorder, {BRELLIX_XKEYS_PATH, display, className, recordFile.string()}, {},
                                 className, recordFile.string() + ".ready");
  }

  // Starts a client and waits until its window is shown and it has made its ready file.
  Window StartClient(ChildProcess& child, const std::vector<std::string>& argv,
                     const std::vector<std::string>& environment, const std::string& instance,
                     const std::string& ready) {
    child = ChildProcess::Spawn(argv, environment);
    Window window = 0;
    const auto deadline = SteadyClock::now() + kStartTimeout;
    // Both are needed: a window can be on screen before the program in it is ready for keys.
    while (window == 0 || !std::filesystem::exists(ready)) {
      // A client that fails to start is reported at once, not after the full timeout.
      if (!child.Running()) Fail(argv[0] + " exited");
      if (SteadyClock::now() >= deadline) Fail(argv[0] + " did not come up");
      if (window == 0) window = FindViewableWindow(instance);
      std::this_thread::sleep_for(kPollStep);
    }
    return window;
  }

  // A top-level window whose WM_CLASS instance is the given name, once it is shown.
  Window FindViewableWindow(const std::string& instance) {
    Display* dpy = connection.get();
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    // Looks at direct children of the root, which is where client windows are while no window
    // manager puts frames around them.
    if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count) == 0) return 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
      XClassHint hint{};
      if (XGetClassHint(dpy, children[i], &hint) == 0) continue;
      const bool match = hint.res_name != nullptr && instance == hint.res_name;
      // Xlib allocates both names, and they may be freed only after the comparison above.
      if (hint.res_name != nullptr) XFree(hint.res_name);
      if (hint.res_class != nullptr) XFree(hint.res_class);
      XWindowAttributes attributes{};
      // Setting the focus to a window that is not viewable is an X error, and Xlib's default
      // handler ends the process on one.
      if (match && XGetWindowAttributes(dpy, children[i], &attributes) != 0 &&
          attributes.map_state == IsViewable) {
        found = children[i];
      }
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  void Focus(Window window) {
    Display* dpy = connection.get();
    XWindowAttributes attributes{};
    XGetWindowAttributes(dpy, window, &attributes);
    // Keys go to the window under the pointer when it lies inside the focus window.
    XWarpPointer(dpy, None, window, 0, 0, 0, 0, attributes.width / 2, attributes.height / 2);
    XSetInputFocus(dpy, window, RevertToPointerRoot, CurrentTime);
    // Waits until the server has handled the requests, so keys sent next, even by another process,
    // meet the new focus.
    XSync(dpy, False);
  }

  void FocusTarget() { Focus(targetWindow); }

  void Fake(Source source, bool down) {
    Display* dpy = connection.get();
    if (source == Source::LeftButton) {
      // The last argument of the XTest calls is a delay in milliseconds; CurrentTime is 0, so the
      // event is made at once.
      XTestFakeButtonEvent(dpy, 1, down ? True : False, CurrentTime);
    } else {
      // Looked up at each call because the keycode depends on the layout set at that moment.
      const KeyCode keycode = XKeysymToKeycode(dpy, KeysymOf(source));
      if (keycode == 0) Fail("no keycode for " + std::string(SourceName(source)));
      XTestFakeKeyEvent(dpy, keycode, down ? True : False, CurrentTime);
    }
    XSync(dpy, False);
  }

  std::string ReadAll() const {
    if (inputFile.empty()) return {};
    const std::string all = ReadWholeFile(inputFile);
    // With mark at 4 and "sosAs" in the file, this gives "s". The check matters because substr
    // throws when it starts beyond the end.
    return mark < all.size() ? all.substr(mark) : std::string();
  }
};

Desktop::Desktop() : Desktop(Options{}) {}

Desktop::Desktop(const Options& options) : impl_(std::make_unique<Impl>()) {
  char pattern[] = "/tmp/brellix-e2e-XXXXXX";
  if (mkdtemp(pattern) == nullptr) Fail("mkdtemp failed");
  impl_->folder = pattern;
  // The destructor does not run for an object whose constructor throws, so the same clean-up is
  // repeated here. The server must come before the layout, which needs the display and the
  // connection.
  try {
    impl_->StartServer(options.serverArguments);
    SetLayout(options.layout);
    if (options.startTarget) impl_->StartTarget();
  } catch (...) {
    impl_->recorder.Stop();
    impl_->target.Stop();
    impl_->connection.reset();
    impl_->server.Stop();
    std::error_code ignored;
    std::filesystem::remove_all(impl_->folder, ignored);
    throw;
  }
}

Desktop::~Desktop() {
  impl_->recorder.Stop();
  impl_->target.Stop();
  // Closed while the server still runs, since Xlib ends the whole process when it finds its
  // connection broken.
  impl_->connection.reset();
  impl_->server.Stop();
  std::error_code ignored;
  std::filesystem::remove_all(impl_->folder, ignored);
}

// Leaves the target and the recorder to the destructor, which may repeat these two steps without
// effect. Methods that use the connection must not be called afterwards.
void Desktop::EndServer() {
  impl_->connection.reset();
  impl_->server.Stop();
}

const std::string& Desktop::DisplayName() const { return impl_->display; }
pid_t Desktop::ServerPid() const { return impl_->server.Pid(); }
pid_t Desktop::TargetPid() const { return impl_->target.Pid(); }

void Desktop::FocusTarget() { impl_->FocusTarget(); }

void Desktop::FocusRecorder() {
  // Started on first use, so tests that record no keys do not pay for it.
  if (impl_->recorderWindow == 0) impl_->StartRecorder();
  impl_->Focus(impl_->recorderWindow);
}

// Returns the new lines, which may be more than count, or fewer once the time is up. If 2 lines
// were returned before and the file now holds 5, the result is the last 3, and the next call
// starts after the fifth.
std::vector<std::string> Desktop::RecordedKeys(std::size_t count, milliseconds timeout) {
  const auto deadline = SteadyClock::now() + timeout;
  std::vector<std::string> lines;
  for (;;) {
    lines.clear();
    std::istringstream all(impl_->recordFile.empty() ? std::string() : ReadWholeFile(impl_->recordFile));
    std::size_t index = 0;
    for (std::string line; std::getline(all, line); ++index) {
      if (index >= impl_->recordedRead) lines.push_back(line);
    }
    if (lines.size() >= count || SteadyClock::now() >= deadline) break;
    std::this_thread::sleep_for(kPollStep);
  }
  impl_->recordedRead += lines.size();
  return lines;
}

void Desktop::SetLayout(const std::string& layout) {
  if (Run({"setxkbmap", layout}) != 0) Fail("setxkbmap " + layout + " failed");
  XSync(impl_->connection.get(), False);
}

// Waits for the program to exit, without a time limit; 127 also stands for one that could not be
// executed.
int Desktop::Run(const std::vector<std::string>& argv) {
  return ChildProcess::Spawn(argv, impl_->DisplayEnvironment()).Wait();
}

// Stays down until the test calls Release for the same source.
void Desktop::Press(Source source) { impl_->Fake(source, true); }
void Desktop::Release(Source source) { impl_->Fake(source, false); }

// Returns while the helper is still playing. The result must be kept, since the destructor of a
// dropped Hold stops the helper.
Hold Desktop::HoldFor(Source source, int milliseconds, int delayMilliseconds) {
  int fd = -1;
  ChildProcess child = StartPlayer(impl_->display, source, {delayMilliseconds, milliseconds}, &fd);
  return Hold(std::move(child), fd);
}

Playing Desktop::Play(Source source, std::string_view code, const MorseTiming& timing) {
  // The same seed gives the same draws, so a jittered run can be repeated.
  std::mt19937 draws(timing.seed);
  std::uniform_real_distribution<double> factor(1.0 - timing.jitter, 1.0 + timing.jitter);
  auto jittered = [&](int asked) {
    // With a jitter of 0.1 the factor lies between 0.9 and 1.1, so 100 may become 108. The floor
    // of 1 keeps a short length from rounding to nothing; without jitter the length passes
    // unchanged, even 0.
    return timing.jitter == 0 ? asked : std::max(1, static_cast<int>(std::lround(asked * factor(draws))));
  };
  // For a ton, a space and a too, with delay 500, ton 100, too 300, signGap 50, codeGap 200 and no
  // jitter: the lead is 500, the first press 100 and its gap 200 + 50 = 250, the second press 300
  // with gap 0. The helper gets 500, 100, 250, 300.
  KeyedCode asked;
  asked.askedLead = timing.delay;
  // The silence being built: the lead until the first sign, then the sign's gap.
  int* silence = &asked.askedLead;
  for (std::size_t i = 0; i < code.size();) {
    if (code[i] == kSpace) {
      *silence += jittered(timing.codeGap);
      ++i;
      continue;
    }
    KeyedSign sign;
    if (code.substr(i, kTonSign.size()) == kTonSign) {
      i += kTonSign.size();
    } else if (code[i] == kTooSign) {
      sign.too = true;
      ++i;
    } else {
      Fail("not a sign of a code: \"" + std::string(code) + "\"");
    }
    // The gap between signs is added once the next sign is known, so the last sign has no gap
    // unless spaces follow it.
    if (!asked.signs.empty()) asked.signs.back().askedGap += jittered(timing.signGap);
    sign.askedPress = jittered(sign.too ? timing.too : timing.ton);
    asked.signs.push_back(sign);
    // Set again after push_back, which may move the signs in memory and leave the old pointer
    // dangling.
    silence = &asked.signs.back().askedGap;
  }
  // Playing::Wait relies on there being at least one sign when it looks at the last one.
  if (asked.signs.empty()) Fail("a code without signs: \"" + std::string(code) + "\"");

  std::vector<int> lengths{asked.askedLead};
  for (const KeyedSign& sign : asked.signs) {
    lengths.push_back(sign.askedPress);
    lengths.push_back(sign.askedGap);
  }
  if (lengths.back() == 0) lengths.pop_back();  // no silence kept after the last release
  int fd = -1;
  ChildProcess child = StartPlayer(impl_->display, source, lengths, &fd);
  return Playing(std::move(child), fd, std::move(asked));
}

// These names are also the helper's command-line arguments, so they must stay in step with what it
// accepts.
const char* SourceName(Source source) {
  switch (source) {
    case Source::ShiftLeft: return "shift_l";
    case Source::ShiftRight: return "shift_r";
    case Source::CtrlLeft: return "ctrl_l";
    case Source::CtrlRight: return "ctrl_r";
    case Source::LeftButton: return "button1";
  }
  return "";
}

PlayingEdges Desktop::PlayEdges(const std::vector<TimedEdge>& edges) {
  std::vector<std::string> arguments{"--edges"};
  for (const TimedEdge& edge : edges) {
    // An edge becomes its time, then + for down or - for up, then the source, so a press of the
    // left Shift ends in "+shift_l".
    arguments.push_back(std::to_string(edge.at) + (edge.down ? "+" : "-") + SourceName(edge.source));
  }
  int fd = -1;
  ChildProcess child = StartHelper(impl_->display, arguments, &fd);
  return PlayingEdges(std::move(child), fd, edges.size());
}

PlayingEdges::PlayingEdges(ChildProcess child, int outputFd, std::size_t count)
    : child_(std::move(child)), outputFd_(outputFd), count_(count) {}

PlayingEdges::PlayingEdges(PlayingEdges&& other) noexcept
    : child_(std::move(other.child_)), outputFd_(other.outputFd_), count_(other.count_), made_(std::move(other.made_)) {
  other.outputFd_ = -1;
}

PlayingEdges::~PlayingEdges() {
  child_.Stop();
  if (outputFd_ >= 0) close(outputFd_);
}

// The first call blocks until the helper exits; later ones return the stored result. A list of
// another length than the edges asked for is not stored.
std::optional<std::vector<double>> PlayingEdges::Wait() {
  if (outputFd_ < 0) return made_;
  std::vector<double> made = ReadKeptLengths(child_, outputFd_);
  if (made.size() == count_) made_ = std::move(made);
  return made_;
}

Hold::Hold(ChildProcess child, int outputFd) : child_(std::move(child)), outputFd_(outputFd) {}

Hold::Hold(Hold&& other) noexcept
    : child_(std::move(other.child_)), outputFd_(other.outputFd_), held_(other.held_) {
  other.outputFd_ = -1;
}

Hold::~Hold() {
  // Stopped before the descriptor closes, so a hold that is given up midway does not play on.
  child_.Stop();
  if (outputFd_ >= 0) close(outputFd_);
}

double Hold::Wait() {
  if (outputFd_ < 0) return held_;
  const std::vector<double> kept = ReadKeptLengths(child_, outputFd_);
  // Two lengths were asked for, so another count means the helper failed, and held_ keeps the
  // value it had.
  if (kept.size() == 2) held_ = kept[1];  // after the delay
  return held_;
}

Playing::Playing(ChildProcess child, int outputFd, KeyedCode asked)
    : child_(std::move(child)), outputFd_(outputFd), asked_(std::move(asked)) {}

Playing::Playing(Playing&& other) noexcept
    : child_(std::move(other.child_)),
      outputFd_(other.outputFd_),
      asked_(std::move(other.asked_)),
      keyed_(std::move(other.keyed_)) {
  other.outputFd_ = -1;
}

Playing::~Playing() {
  child_.Stop();
  if (outputFd_ >= 0) close(outputFd_);
}

std::optional<KeyedCode> Playing::Wait() {
  if (outputFd_ < 0) return keyed_;
  const std::vector<double> kept = ReadKeptLengths(child_, outputFd_);
  // One lead and two lengths per sign, less the final gap if Play left it out. Two signs without a
  // space at the end give 1 + 4 - 1 = 4.
  const std::size_t expected = 1 + 2 * asked_.signs.size() - (asked_.signs.back().askedGap == 0 ? 1 : 0);
  if (kept.size() != expected) return std::nullopt;
  // Starts from the asked lengths, so the result holds both what was asked and what was kept.
  KeyedCode keyed = asked_;
  keyed.lead = kept[0];
  for (std::size_t i = 0; i < keyed.signs.size(); ++i) {
    keyed.signs[i].press = kept[1 + 2 * i];
    // Sign i has its press at 1 + 2i and its gap at 2 + 2i. With 4 lengths, the second sign's gap
    // would be at index 4, which is not there, so it is 0.
    keyed.signs[i].gap = 2 + 2 * i < kept.size() ? kept[2 + 2 * i] : 0;
  }
  keyed_ = keyed;
  return keyed_;
}

// Judges by the measured lengths, not by the signs asked for, so it shows what a listener with
// these limits would read. With tooLength 200 and charGap 400, a press of 200 is still a ton, 201
// is a too, and a gap of 450 gives one space, however long it was meant to be.
std::string CodeOf(const KeyedCode& keyed, double tooLength, double charGap) {
  std::string code;
  if (keyed.lead > charGap) code += kSpace;
  for (const KeyedSign& sign : keyed.signs) {
    if (sign.press > tooLength) {
      code += kTooSign;
    } else {
      code += kTonSign;
    }
    if (sign.gap > charGap) code += kSpace;
  }
  return code;
}

std::string Describe(const KeyedCode& keyed) {
  std::string text = "lead " + FormatMilliseconds(keyed.lead);
  for (const KeyedSign& sign : keyed.signs) {
    text += ", ";
    // The sign shown is the one asked for, so a press that came out too long can be told from its
    // length.
    text += sign.too ? std::string(1, kTooSign) : std::string(kTonSign);
    text += " " + FormatMilliseconds(sign.press) + " (asked " + std::to_string(sign.askedPress) + "), gap " +
            FormatMilliseconds(sign.gap) + " (asked " + std::to_string(sign.askedGap) + ")";
  }
  return text;
}

// The server reports 256 bits, one per keycode, and any set bit is a key held down; mouse buttons
// are not among them.
bool Desktop::AnyKeyDown() {
  char keys[32] = {};
  XQueryKeymap(impl_->connection.get(), keys);
  for (char byte : keys) {
    if (byte != 0) return true;
  }
  return false;
}

bool Desktop::CapsLockOn() {
  XkbStateRec state{};
  XkbGetState(impl_->connection.get(), XkbUseCoreKbd, &state);
  // Looks at the locked modifiers, so a modifier that is merely held down does not count.
  return (state.locked_mods & LockMask) != 0;
}

// A flat list, perKeycode symbols for one keycode after another from the lowest. Keycodes 8 to 255
// with 7 symbols each give 248 * 7 = 1736 entries.
std::vector<unsigned long> Desktop::KeyboardMapping() {
  Display* dpy = impl_->connection.get();
  int low = 0, high = 0, perKeycode = 0;
  XDisplayKeycodes(dpy, &low, &high);
  KeySym* symbols = XGetKeyboardMapping(dpy, static_cast<KeyCode>(low), high - low + 1, &perKeycode);
  std::vector<unsigned long> mapping;
  if (symbols != nullptr) {
    mapping.assign(symbols, symbols + static_cast<std::ptrdiff_t>(high - low + 1) * perKeycode);
    XFree(symbols);
  }
  return mapping;
}

std::string Desktop::Received() const { return impl_->ReadAll(); }
std::string Desktop::ReceivedText() const { return ApplyBackspaces(impl_->ReadAll()); }

bool Desktop::WaitForReceived(const std::string& expected, milliseconds timeout) const {
  // The raw bytes are only added to, so a wrong byte can end this wait before the timeout.
  return WaitUntilEqual(expected, timeout, [this] { return Received(); });
}

bool Desktop::WaitForText(const std::string& expected, milliseconds timeout) const {
  // Text can shrink under Backspace, so only the timeout ends this wait early.
  const auto deadline = SteadyClock::now() + timeout;
  while (ReceivedText() != expected) {
    if (SteadyClock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollStep);
  }
  return true;
}

// Moves the mark instead of emptying the file, because cat keeps its own write position and would
// leave a run of zero bytes before its next output. Bytes that arrive after the size is read count
// as new.
void Desktop::ClearReceived() {
  std::error_code error;
  const auto size = std::filesystem::file_size(impl_->inputFile, error);
  impl_->mark = error ? 0 : size;
}

std::string ApplyBackspaces(const std::string& bytes) {
  std::string text;
  for (char c : bytes) {
    // Removes one whole UTF-8 character: for "a" and a ton sign, 0xA5 and 0xBD go as continuation
    // bytes, then the lead byte 0xEF, and "a" stays. On empty text a backspace does nothing.
    if (c == '\x7f' || c == '\b') {
      while (!text.empty() && IsContinuationByte(text.back())) text.pop_back();
      if (!text.empty()) text.pop_back();
    } else {
      text += c;
    }
  }
  return text;
}

// A file that cannot be opened gives an empty string, so waits may poll for one that does not
// exist yet.
std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace brellix::e2e
