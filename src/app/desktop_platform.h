#pragma once
// The platform the program runs on, made once at start for the chosen kind:
// the key-state sampler, the key sender, the clock and pause, the name of the
// desktop session, what readies keying at each Menu_Start, and the sound of keying.

#include <memory>
#include <string>

#include "app/platform_choice.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/key_sender.h"
#include "platform/key_state.h"
#include "platform/keying_preparation.h"
#include "platform/passing_messages.h"
#include "platform/tone_player.h"

#include "platform/reason.h"

namespace brellix {

// The desktop family's tone player: the user's sound server on Linux.
std::unique_ptr<TonePlayer> MakeDesktopTonePlayer();

class DesktopPlatform : public KeyingPreparation {
 public:
  struct OpenResult {
    std::unique_ptr<DesktopPlatform> platform;  // null when the desktop cannot be reached
    Reason error;                                 // why, for the user (Japanese and English lines)
  };

  // Connects to the session's desktop for the kind, before Qt starts (Qt's
  // platform plugins end the program when they find no display), and tells Qt
  // which of its platform plugins to use unless the user has chosen one. A
  // send that runs off the windows' thread gives `pump` a turn meanwhile.
  static OpenResult Open(PlatformKind kind, EventPump& pump);

  // Reads Ctrl, Shift and the left button desktop-wide.
  virtual KeyStateSampler& Sampler() = 0;
  // Types into the focused window.
  virtual KeySender& Sender() = 0;
  // The millisecond clock and the pause of the keying loops.
  virtual Clock& TickClock() = 0;
  virtual Pause& PassPause() = 0;
  // The session part of the single-instance names.
  virtual std::string SessionKey() const = 0;
  // How this desktop shows a passing note, made at the first call, once the
  // windows run on the desktop; null where a plain window does (GNOME).
  virtual PassingNoteDesktop* NoteDesktop() = 0;
  // True once the desktop's display has gone away, whereupon Qt ends the program
  // at once; safe from any thread. False where Qt ends it through exit() (X11),
  // which runs the exit handlers.
  virtual bool DisplayGone() const = 0;
  // The sidetone and the cues, through the user's sound server on X11 and Wayland alike.
  TonePlayer& Tones() { return *tones_; }

 private:
  std::unique_ptr<TonePlayer> tones_ = MakeDesktopTonePlayer();
};

}  // namespace brellix
