#include "app/desktop_platform.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <span>

#include "app/termination_signals.h"
#include "app/wayland_module.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/system_clock.h"
#include "platform/qt/qt_single_instance.h"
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

// Polling and XTest through the one connection to the X server.
class X11Platform final : public DesktopPlatform {
 public:
  explicit X11Platform(std::unique_ptr<X11Session> session) : session_(std::move(session)) {}
  KeyStateSampler& Sampler() override { return session_->Sampler(); }
  KeySender& Sender() override { return session_->Sender(); }
  Clock& TickClock() override { return clock_; }
  Pause& PassPause() override { return pause_; }
  std::string SessionKey() const override { return X11SessionKey(session_->DisplayName()); }
  std::string PrepareKeying() override { return {}; }
  void KeyingEnded() override {}

 private:
  std::unique_ptr<X11Session> session_;
  SystemClock clock_;
  SystemPause pause_;
};

// The module's bytes in an anonymous file of this process, loaded from there;
// null with the reason when that fails.
void* LoadModule(std::span<const unsigned char> image, std::string& why) {
  const Descriptor file(::memfd_create("brellix-wayland", MFD_CLOEXEC));
  if (!file.valid()) {
    why = std::strerror(errno);
    return nullptr;
  }
  for (std::size_t written = 0; written < image.size();) {
    const ssize_t now = ::write(file.get(), image.data() + written, image.size() - written);
    if (now < 0 && errno == EINTR) continue;
    if (now <= 0) {
      why = std::strerror(errno);
      return nullptr;
    }
    written += static_cast<std::size_t>(now);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(file.get());
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* reason = ::dlerror();
    why = reason != nullptr ? reason : "dlopen failed";
  }
  return module;  // the loaded module needs the file no longer
}

// The Wayland platform from its module. The module stays loaded until the
// program ends: the platform's objects, and what it registered with Qt, live in it.
DesktopPlatform::OpenResult LoadWaylandPlatform() {
  std::string why;
  void* module = LoadModule(WaylandModuleImage(), why);
  const auto* entry =
      module != nullptr ? static_cast<const WaylandModule*>(::dlsym(module, kWaylandModuleEntry)) : nullptr;
  if (entry == nullptr) {
    if (module != nullptr) why = "no entry";
    return {nullptr, "Wayland 用の部品を読み込めません。\ncannot load the Wayland module: " + why};
  }
  DesktopPlatform::OpenResult opened = entry->open();
  if (!opened.platform) return opened;
  // A signal's end request reaches the module's sends too.
  AlsoRaiseOnTermination(entry->raiseEndRequest);
  ChooseQtPlatform("wayland");
  return opened;
}

}  // namespace

DesktopPlatform::OpenResult DesktopPlatform::Open(PlatformKind kind) {
  if (kind == PlatformKind::X11) {
    X11Session::OpenResult x = X11Session::Open();
    if (!x.session) {
      const std::string display = Variable("DISPLAY");
      const std::string english =
          display.empty() ? "DISPLAY is not set." : "cannot open display \"" + display + "\".";
      return {nullptr, x.error + "\ncannot connect to an X server: " + english};
    }
    ChooseQtPlatform("xcb");
    return {std::make_unique<X11Platform>(std::move(x.session)), {}};
  }
  return LoadWaylandPlatform();
}

}  // namespace brellix
