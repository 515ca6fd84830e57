/*
 * Opens one X connection and builds on it a mapping watch, then a sampler and a sender that share
 * that watch. A missing display name or a failed connection comes back as a reason with a null
 * session, so a session that exists has all its parts. The accessors return references into the
 * session, which must outlive their use.
 */
#include "platform/x11/x11_session.h"

#include <X11/Xlib.h>

#include <cstdlib>

#include "platform/x11/x11_parts.h"

namespace brellix {
namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

}  // namespace

struct X11Session::Impl {
  // The display outlives the sampler and the sender (members die in reverse order).
  DisplayPtr display;
  std::string name;
  // Declared before the sampler and the sender, which are built on a reference to it, so it is
  // destroyed after them.
  std::unique_ptr<x11::MappingWatch> watch;
  std::unique_ptr<KeyStateSampler> sampler;
  std::unique_ptr<KeySender> sender;
};

X11Session::OpenResult X11Session::Open(const std::string& displayName) {
  std::string name = displayName;
  if (name.empty()) {
    const char* fromEnvironment = std::getenv("DISPLAY");
    if (fromEnvironment == nullptr || *fromEnvironment == '\0') {
      return {nullptr, BRELLIX_REASON("brellix::Reason", "X サーバーに接続できません: DISPLAY が設定されていません。")};
    }
    name = fromEnvironment;
  }
  DisplayPtr display(XOpenDisplay(name.c_str()));
  if (!display) {
    return {nullptr, BRELLIX_REASON("brellix::Reason", "X サーバーに接続できません: ディスプレイ \"%1\" を開けません。").With(name)};
  }
  auto impl = std::make_unique<Impl>();
  impl->watch = std::make_unique<x11::MappingWatch>(display.get());
  impl->sampler = x11::MakeKeyMapSampler(display.get(), *impl->watch);
  impl->sender = x11::MakeXTestKeySender(display.get(), *impl->watch);
  // Moved last: if building a part throws, the local display, declared before impl, closes only
  // after the parts are gone.
  impl->display = std::move(display);
  impl->name = std::move(name);
  return {std::unique_ptr<X11Session>(new X11Session(std::move(impl))), {}};
}

X11Session::X11Session(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

X11Session::~X11Session() {
  // The sender restores borrowed keycodes, so it goes before the display closes.
  impl_->sender.reset();
  impl_->sampler.reset();
}

const std::string& X11Session::DisplayName() const { return impl_->name; }
KeyStateSampler& X11Session::Sampler() { return *impl_->sampler; }
KeySender& X11Session::Sender() { return *impl_->sender; }
// Relies on Open having made the sender with MakeXTestKeySender.
KeyTyper& X11Session::Typer() { return x11::XTestTyperOf(*impl_->sender); }

}  // namespace brellix
