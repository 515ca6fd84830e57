// The Windows desktop: the key sources polled, the keys typed through
// SendInput on the windows' thread (a key takes well under a millisecond),
// the system's tick count, the sound through waveOut. Qt's own Windows plugin
// shows the windows.
#include "app/desktop_platform.h"

#include "platform/end_request.h"
#include "platform/win32/win32_clock.h"
#include "platform/win32/win32_key_sender.h"
#include "platform/win32/win32_key_state.h"
#include "platform/win32/win32_tone_player.h"

namespace brellix {
namespace {

class Win32Platform final : public DesktopPlatform {
 public:
  Win32Platform() : sender_(clock_, pause_, [] { return EndRequested(); }) {}
  KeyStateSampler& Sampler() override { return keys_; }
  KeySender& Sender() override { return sender_; }
  Clock& TickClock() override { return clock_; }
  Pause& PassPause() override { return pause_; }
  std::string SessionKey() const override { return "windows"; }
  // The failure note is a plain window that takes no focus, as Windows allows.
  PassingNoteDesktop* NoteDesktop() override { return nullptr; }
  // Qt's Windows plugin ends the program through exit(), which runs the guard's own end.
  bool DisplayGone() const override { return false; }
  Reason PrepareKeying() override { return {}; }
  void KeyingEnded() override {}

 private:
  Win32Clock clock_;
  Win32Pause pause_;
  Win32KeyState keys_;
  Win32KeySender sender_;
};

}  // namespace

DesktopPlatform::OpenResult DesktopPlatform::Open(PlatformKind, EventPump&) {
  return {std::make_unique<Win32Platform>(), {}};
}

// Without a sound device Open gives the reason: the user is told once a run, and
// keying goes on in silence.
std::unique_ptr<TonePlayer> MakeDesktopTonePlayer() { return std::make_unique<Win32TonePlayer>(); }

}  // namespace brellix
