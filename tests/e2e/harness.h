#pragma once
// End-to-end harness: a private X desktop for tests that need a real X server.
//
//   brellix::e2e::Desktop desktop;              // Xvfb on a free display + target xterm, focused
//   desktop.SetLayout("jp");                    // setxkbmap on that display
//   auto session = X11Session::Open(desktop.DisplayName());
//   ... type into the focused window ...
//   EXPECT_TRUE(desktop.WaitForReceived("abc")); // bytes the xterm received, in raw mode
//   desktop.ClearReceived();                    // forget them; later reads start here
//
//   desktop.Press(Source::CtrlLeft);            // XTest, from the harness's own connection
//   desktop.Release(Source::CtrlLeft);
//   auto hold = desktop.HoldFor(Source::ShiftRight, 80);  // asynchronous, by a helper
//   double held = hold.Wait();                             // process; the true length
//
//   MorseTiming timing{30, 90, 30, 90, 0.12};            // 40 WPM, every length ±12 %
//   auto playing = desktop.Play(Source::ShiftLeft, "･･･ --- ･･･ ", timing);
//   std::optional<KeyedCode> keyed = playing.Wait();     // the real press and gap lengths
//   CodeOf(*keyed, 60, 60);      // the code they make for those times: "･･･ --- ･･･ "
//
// The target is an xterm in a UTF-8 locale with a Japanese font, whose terminal is
// put in raw mode without echo and whose input is written unchanged to a file: a
// key arrives as the bytes the terminal sends for it (Backspace as 0x7F, Ctrl+A as
// 0x01, Alt+a as ESC a). ReceivedText() applies Backspace the way an editor would.
// Keys that a terminal sends nothing for (Break, Print) can be typed into the key
// recorder instead, which records the keysyms it gets (FocusRecorder, RecordedKeys).
// Every process the harness starts is stopped by its process id when the Desktop
// is destroyed (and gets SIGTERM if the test process dies first). Failures to set
// up throw std::runtime_error. Link the target `e2e_harness`; it carries no X
// headers, so it can be used next to Qt.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brellix::e2e {

// The keys and the button a test can hold.
enum class Source { ShiftLeft, ShiftRight, CtrlLeft, CtrlRight, LeftButton };
// The source's name for the helper process and in reports: shift_l, shift_r, ctrl_l, ctrl_r, button1.
const char* SourceName(Source source);

// A program started by the harness; stopped by its pid when destroyed.
class ChildProcess {
 public:
  ChildProcess() = default;
  // Starts argv[0] (looked up on PATH) with the extra "NAME=value" entries in its environment.
  static ChildProcess Spawn(const std::vector<std::string>& argv,
                            const std::vector<std::string>& extraEnvironment = {});
  // Takes charge of a child process started some other way.
  static ChildProcess Adopt(pid_t pid);
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ~ChildProcess();

  pid_t Pid() const { return pid_; }
  // True while the process has not exited.
  bool Running();
  // Waits for the exit and returns the exit status (128 + signal when killed).
  int Wait();
  // Ends the process: SIGTERM, then SIGKILL if it does not go within a second.
  void Stop();
  // Peak resident memory of the exited process in KiB (ru_maxrss); -1 until it has been waited for.
  long PeakKilobytes() const { return peakKilobytes_; }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  long peakKilobytes_ = -1;
};

// A hold made by the helper process.
class Hold {
 public:
  Hold(ChildProcess child, int outputFd);
  Hold(Hold&& other) noexcept;
  Hold& operator=(Hold&&) = delete;
  ~Hold();
  // Waits for the hold to end and returns how long it really lasted, in
  // milliseconds (a loaded machine can hold longer than asked); -1 on failure.
  double Wait();

 private:
  ChildProcess child_;
  int outputFd_ = -1;
  double held_ = -1;
};

// How a code is played, in milliseconds. A code is a string of tons "･" (U+FF65)
// and toos "-"; a space in it stands for a silence of codeGap, between two codes
// or before the first sign or after the last.
struct MorseTiming {
  int ton = 40;        // a short press
  int too = 350;       // a long press
  int signGap = 80;    // the silence between two signs of one code
  int codeGap = 900;   // the silence of a space
  double jitter = 0;   // every length times a factor drawn evenly from [1 - jitter, 1 + jitter]
  unsigned seed = 1;   // of those draws, so that a run can be repeated
  int delay = 0;       // a silence before everything else, without jitter
};

// One sign of a played code, as asked and as really keyed.
struct KeyedSign {
  bool too = false;    // the sign meant
  int askedPress = 0;  // the lengths asked for, jitter included
  int askedGap = 0;    // the silence after it: to the next sign, or the spaces after the last
  double press = -1;   // how long the source was really held
  double gap = -1;     // how long it was really let go afterwards
};

struct KeyedCode {
  int askedLead = 0;   // the silence before the first press: the delay and leading spaces
  double lead = -1;    // as really kept
  std::vector<KeyedSign> signs;
};

// The code the real lengths make for a program that takes a press of up to
// tooLength as a ton and a silence longer than charGap as the end of a code:
// tons and toos, with one space for each such silence (before the first sign too).
std::string CodeOf(const KeyedCode& keyed, double tooLength, double charGap);
// The lengths asked and kept, for a failure message:
// "lead 0.1, ･ 40.3 (asked 40), gap 80.2 (asked 80), - 350.4 (asked 350), gap 900.5 (asked 900)".
std::string Describe(const KeyedCode& keyed);

// A code being played by the helper process.
class Playing {
 public:
  Playing(ChildProcess child, int outputFd, KeyedCode asked);
  Playing(Playing&& other) noexcept;
  Playing& operator=(Playing&&) = delete;
  ~Playing();
  // Waits for the code, its last silence included, to end and returns the
  // lengths really kept; nullopt when the helper failed.
  std::optional<KeyedCode> Wait();

 private:
  ChildProcess child_;
  int outputFd_ = -1;
  KeyedCode asked_;
  std::optional<KeyedCode> keyed_;
};

// A press (down) or a release of a source, `at` milliseconds after the start
// of a played run.
struct TimedEdge {
  Source source = Source::ShiftLeft;
  bool down = false;
  int at = 0;
  friend bool operator==(const TimedEdge&, const TimedEdge&) = default;
};

// Edges of several sources being played by the helper process.
class PlayingEdges {
 public:
  PlayingEdges(ChildProcess child, int outputFd, std::size_t count);
  PlayingEdges(PlayingEdges&& other) noexcept;
  PlayingEdges& operator=(PlayingEdges&&) = delete;
  ~PlayingEdges();
  // Waits for the last edge and returns when each was really made, in
  // milliseconds from the start; nullopt when the helper failed.
  std::optional<std::vector<double>> Wait();

 private:
  ChildProcess child_;
  int outputFd_ = -1;
  std::size_t count_ = 0;
  std::optional<std::vector<double>> made_;
};

class Desktop {
 public:
  struct Options {
    bool startTarget = true;     // start and focus the target xterm
    std::string layout = "us";   // keyboard layout set before the target starts
    std::vector<std::string> serverArguments;  // extra Xvfb arguments, e.g. {"-extension", "XTEST"}
  };

  Desktop();
  explicit Desktop(const Options& options);
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // The display, e.g. ":3", for X11Session::Open or DISPLAY.
  const std::string& DisplayName() const;
  pid_t ServerPid() const;
  // Ends the X server, as a display that goes away; the harness's own connection
  // goes first, so that the test lives on. Nothing that needs the server works after.
  void EndServer();
  pid_t TargetPid() const;

  // Gives the target xterm the keyboard focus (and puts the pointer on it).
  void FocusTarget();
  // Gives the keyboard focus to the key recorder, a window of its own started
  // on first use; FocusTarget() gives it back to the xterm.
  void FocusRecorder();
  // The keys pressed in the recorder since the last call, one string each as
  // the client saw it: the modifiers held, in the order Alt, Ctrl, Shift, then
  // the keysym name ("Alt+Ctrl+a", "Shift+A", "Break"); presses of Shift, Ctrl
  // and Alt themselves are left out. Waits until at least `count` have come or
  // the timeout passes.
  std::vector<std::string> RecordedKeys(std::size_t count,
                                        std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Switches the keyboard layout with setxkbmap, e.g. "us", "jp".
  void SetLayout(const std::string& layout);
  // Runs a program with DISPLAY set to this desktop and returns its exit status.
  int Run(const std::vector<std::string>& argv);

  // Presses or releases a key or the button now, through XTest.
  void Press(Source source);
  void Release(Source source);
  // Holds a source for the given time, starting after the delay, in a helper
  // process, so the caller can poll meanwhile. Wait() on the result joins it.
  Hold HoldFor(Source source, int milliseconds, int delayMilliseconds = 0);
  // Plays a whole code on a source in one helper process, asynchronously; a
  // malformed code (a character other than "･", "-" and space) throws.
  Playing Play(Source source, std::string_view code, const MorseTiming& timing = {});
  // Plays the edges of several sources (two switches, a paddle's sides) at their
  // times in one helper process, asynchronously; the times must not go back.
  PlayingEdges PlayEdges(const std::vector<TimedEdge>& edges);

  // True while any key of the keyboard is down.
  bool AnyKeyDown();
  // True while Caps Lock is locked on.
  bool CapsLockOn();
  // The keysyms of every keycode, as the core protocol gives them, to compare a
  // keymap before and after something that may remap keys.
  std::vector<unsigned long> KeyboardMapping();

  // Bytes the target has received since the last ClearReceived().
  std::string Received() const;
  // The same with Backspace (0x7F or 0x08) removing the character before it.
  std::string ReceivedText() const;
  // Waits until Received() equals the expected bytes; false on timeout or when
  // what arrived can no longer become them.
  bool WaitForReceived(const std::string& expected,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // Waits until ReceivedText() equals the expected text, as above.
  bool WaitForText(const std::string& expected,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // Forgets what has arrived so far.
  void ClearReceived();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Applies Backspace (0x7F, 0x08) to UTF-8 bytes: each removes the character before it.
std::string ApplyBackspaces(const std::string& bytes);
// Every byte of the file; empty when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);

}  // namespace brellix::e2e
