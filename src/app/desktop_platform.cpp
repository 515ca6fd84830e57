#include "app/desktop_platform.h"

#include <poll.h>
#include <wayland-client.h>

#include <cstdlib>

#include "app/command_line.h"
#include "platform/background_key_sender.h"
#include "platform/evdev/evdev_key_state.h"
#include "platform/qt/qt_single_instance.h"
#include "platform/wayland/compositor_keymap.h"
#include "platform/wayland/layer_shell_note.h"
#include "platform/wayland/portal_key_sender.h"
#include "platform/wayland/virtual_keyboard_sender.h"
#include "platform/posix/system_clock.h"
#include "platform/pulse/pulse_tone_player.h"
#include "platform/x11/x11_note_desktop.h"
#include "platform/x11/x11_session.h"

namespace brellix {
namespace {

// Qt's platform plugin for the kind, unless the user has named one.
void ChooseQtPlatform(const char* plugin) {
  const char* named = std::getenv("QT_QPA_PLATFORM");
  if (named == nullptr || *named == '\0') ::setenv("QT_QPA_PLATFORM", plugin, 1);
}

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Polling and XTest through the one connection to the X server. The sends
// stay on the windows' thread: they share that connection with the sampler,
// and type about 10,000 characters a second.
class X11Platform final : public DesktopPlatform {
 public:
  explicit X11Platform(std::unique_ptr<X11Session> session) : session_(std::move(session)) {}
  KeyStateSampler& Sampler() override { return session_->Sampler(); }
  KeySender& Sender() override { return session_->Sender(); }
  Clock& TickClock() override { return clock_; }
  Pause& PassPause() override { return pause_; }
  std::string SessionKey() const override { return X11SessionKey(session_->DisplayName()); }
  PassingNoteDesktop* NoteDesktop() override {
    if (!notes_) notes_ = MakeX11NoteDesktop(session_->DisplayName());
    return notes_.get();
  }
  bool DisplayGone() const override { return false; }
  Reason PrepareKeying() override { return {}; }
  void KeyingEnded() override {}

 private:
  std::unique_ptr<X11Session> session_;
  std::unique_ptr<PassingNoteDesktop> notes_;
  SystemClock clock_;
  SystemPause pause_;
};

// The key state from the input devices, the user's permission on them looked
// at again at each start until it is there; all up meanwhile (the interval
// test of the options then sees nothing).
class EvdevSampler final : public KeyStateSampler {
 public:
  EvdevSampler() { Open(); }
  // The reason keying cannot start, empty once the devices are open.
  Reason Open() {
    if (devices_) return {};
    EvdevKeyState::OpenResult opened = EvdevKeyState::Open();
    devices_ = std::move(opened.sampler);
    return opened.error;
  }
  KeySample Sample() override { return devices_ ? devices_->Sample() : KeySample{}; }
  void SamplingStopped() override {
    if (devices_) devices_->SamplingStopped();
  }

 private:
  std::unique_ptr<EvdevKeyState> devices_;
};

// The virtual keyboard where the compositor offers one, else a portal session
// per keying run; nothing is typed before a run has readied one of them. The
// portal's keys wait for the user's own Shift and Ctrl, read from the devices;
// the virtual keyboard's carry modifiers of their own.
//
// Either's sends run on a thread of their own while the windows go on: the
// virtual keyboard waits on its pace for seconds in a long text (31,000 keys
// take 15 s), and on a compositor that stops answering up to its deadline; the
// portal makes two blocking bus calls a key. The virtual keyboard has a
// connection to the compositor of its own and reads no key state. The portal's
// reads of the user's keys go to the sampler the keying loop reads, which waits
// in the send meanwhile; its bus calls go through Qt's bus thread.
class WaylandSender final : public KeySender {
 public:
  WaylandSender(KeyStateSampler& userKeys, EventPump& pump) : userKeys_(userKeys), pump_(pump) {}
  // The reason for the user when neither can type here, empty when one can.
  Reason Prepare() {
    if (virtualKeyboard_) return {};
    VirtualKeyboardSender::OpenResult keyboard = VirtualKeyboardSender::Open();
    if (keyboard.sender) {
      virtualKeyboard_ = std::move(keyboard.sender);
      offThread_ = std::make_unique<BackgroundKeySender>(*virtualKeyboard_, pump_);
      return {};
    }
    CompositorKeymap::OpenResult keymap = CompositorKeymap::Open();
    if (!keymap.keymap) return NeitherReason(keyboard.error, keymap.error);
    PortalSessionOptions options;
    options.userKeys = &userKeys_;
    PortalKeySender::OpenResult portal = PortalKeySender::Start(std::move(keymap.keymap), options);
    if (!portal.sender) return NeitherReason(keyboard.error, portal.error);
    portal_ = std::move(portal.sender);
    offThread_ = std::make_unique<BackgroundKeySender>(*portal_, pump_);
    return {};
  }
  // The portal session ends with the keying run; the user is asked again at the next.
  void Finish() {
    if (!portal_) return;
    offThread_.reset();
    portal_.reset();
  }

  SendResult Send(const std::vector<KeyStroke>& strokes) override {
    if (offThread_) return offThread_->Send(strokes);
    return {false, BRELLIX_REASON("brellix::Reason", "キーを送る手段が用意されていません。")};
  }
  // The portal types only keys of the desktop's keymap, so it has no key without a symbol to mask with.
  void MaskModifierPress() override {
    if (virtualKeyboard_) offThread_->MaskModifierPress();
  }

 private:
  // %1 why the virtual keyboard cannot be used, %2 why the portal cannot.
  static Reason NeitherReason(const Reason& keyboard, const Reason& portal) {
    return BRELLIX_REASON("brellix::Reason",
                          "このデスクトップでは文字を入力できません。\n%1\n%2\n"
                          "仮想キーボードを備えたデスクトップ (sway など) か、デスクトップのﾎﾟｰﾀﾙ "
                          "(xdg-desktop-portal と KDE か GNOME のもの) が必要です。")
        .With(keyboard)
        .With(portal);
  }

  KeyStateSampler& userKeys_;
  EventPump& pump_;
  std::unique_ptr<VirtualKeyboardSender> virtualKeyboard_;
  std::unique_ptr<PortalKeySender> portal_;
  std::unique_ptr<BackgroundKeySender> offThread_;  // sends to whichever is there; goes first
};

// A connection to the compositor of its own, which asks nothing: it hangs up
// when the compositor goes away, at the moment Qt's does.
class CompositorWatch {
 public:
  explicit CompositorWatch(wl_display* display) : display_(display) {}
  ~CompositorWatch() { wl_display_disconnect(display_); }
  CompositorWatch(const CompositorWatch&) = delete;
  CompositorWatch& operator=(const CompositorWatch&) = delete;
  bool Gone() const {
    pollfd watched{wl_display_get_fd(display_), POLLIN, 0};
    return ::poll(&watched, 1, 0) == 1 && (watched.revents & (POLLHUP | POLLERR)) != 0;
  }

 private:
  wl_display* display_;
};

class WaylandPlatform final : public DesktopPlatform {
 public:
  WaylandPlatform(EventPump& pump, wl_display* watched) : sender_(sampler_, pump), compositor_(watched) {}
  KeyStateSampler& Sampler() override { return sampler_; }
  KeySender& Sender() override { return sender_; }
  Clock& TickClock() override { return clock_; }
  Pause& PassPause() override { return pause_; }
  std::string SessionKey() const override { return WaylandSessionKey(Variable("WAYLAND_DISPLAY")); }
  PassingNoteDesktop* NoteDesktop() override {
    if (!notesTried_) notes_ = OpenLayerShellNotes();
    notesTried_ = true;
    return notes_.get();
  }
  // Qt ends the program with _exit() there, which runs no exit handler.
  bool DisplayGone() const override { return compositor_.Gone(); }
  Reason PrepareKeying() override {
    Reason reason = sampler_.Open();
    if (reason.empty()) reason = sender_.Prepare();
    return reason;
  }
  void KeyingEnded() override { sender_.Finish(); }
  Reason PrepareSampling() override { return sampler_.Open(); }

 private:
  EvdevSampler sampler_;
  WaylandSender sender_;
  SystemClock clock_;
  SystemPause pause_;
  std::unique_ptr<PassingNoteDesktop> notes_;
  bool notesTried_ = false;
  CompositorWatch compositor_;
};

}  // namespace

DesktopPlatform::OpenResult DesktopPlatform::Open(PlatformKind kind, EventPump& pump) {
  if (kind == PlatformKind::X11) {
    X11Session::OpenResult x = X11Session::Open();
    if (!x.session) {
      // Said in English as well where Japanese is chosen: nothing but the terminal shows it.
      const std::string display = Variable("DISPLAY");
      if (display.empty()) {
        return {nullptr, BRELLIX_REASON("brellix::Reason",
                                        "X サーバーに接続できません: DISPLAY が設定されていません。\n"
                                        "cannot connect to an X server: DISPLAY is not set.")};
      }
      return {nullptr, BRELLIX_REASON("brellix::Reason",
                                      "X サーバーに接続できません: ディスプレイ \"%1\" を開けません。\n"
                                      "cannot connect to an X server: cannot open display \"%1\".")
                           .With(TerminalSafe(display))};
    }
    ChooseQtPlatform("xcb");
    return {std::make_unique<X11Platform>(std::move(x.session)), {}};
  }
  // The windows are a Wayland client of their own; see that the display answers
  // first. The connection stays, to watch the compositor.
  const std::string name = Variable("WAYLAND_DISPLAY");
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    if (name.empty()) {
      return {nullptr, BRELLIX_REASON("brellix::Reason",
                                      "Wayland のディスプレイ (wayland-0) に接続できません。\n"
                                      "cannot connect to the Wayland display (WAYLAND_DISPLAY is not set).")};
    }
    return {nullptr, BRELLIX_REASON("brellix::Reason",
                                    "Wayland のディスプレイ (%1) に接続できません。\n"
                                    "cannot connect to the Wayland display \"%1\".")
                         .With(TerminalSafe(name))};
  }
  ChooseQtPlatform("wayland");
  return {std::make_unique<WaylandPlatform>(pump, display), {}};
}

std::unique_ptr<TonePlayer> MakeDesktopTonePlayer() { return std::make_unique<PulseTonePlayer>("Brellix"); }

}  // namespace brellix
