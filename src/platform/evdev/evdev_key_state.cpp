// The state of Ctrl, Shift and the left button kept from the kernel's input
// event streams.
//
// Each device's own view is kept apart: which of the five watched keys it holds.
// The sample is their union, so the same key held on two devices stays down until
// both let go, and a device that goes away takes its keys with it. A device that
// can be asked (a real evdev node) starts from EVIOCGKEY; a plain stream (a FIFO
// replaying recorded events) starts with nothing held.
//
// When the kernel's buffer for us overflowed it sends SYN_DROPPED: the events up
// to the next SYN_REPORT are incomplete and are discarded, then the state is read
// again with EVIOCGKEY, or, from a device that cannot be asked, everything it
// held is let go (a key stuck down would key a too that never ends). A
// SYN_DROPPED with nothing queued after it (the kernel flushed the queue) ends
// the drop at once: the next report is whole and is applied.
//
// A sample also tells whether another key of a keyboard, another mouse button
// or a step of the wheel came since the last one (the user typing: Shift for a
// capital, Ctrl+S, Ctrl+wheel); which one it was is never kept. A repeat is no
// new press; joystick and touch buttons are not counted. The program's own keys
// (a virtual keyboard, a portal) are the compositor's and never reach these
// devices.
//
// A sample also tells each down and up of the sources since the last one (each
// Ctrl and Shift key by its side), across all devices in the order of their
// times, with its age: how long before the sample it came. A real device is
// told (EVIOCSCLOCKID) to stamp its events on the monotonic clock, which the
// sample reads too, so the ages are exact. A plain stream's stamps are of a
// clock of its writer's (a recording's, the same for all its devices): they are
// put on ours through the smallest (our reading after an event was read) - (its
// stamp) seen on the streams, so that no edge is placed later than it was read.
// The first sample of a run tells no edges: what came before it was keyed while
// nobody sampled.
//
// Only what the keying loop needs is read: real devices are told (EVIOCSMASK) to
// deliver key events alone, and no key is ever written anywhere.
#include "platform/evdev/evdev_key_state.h"

#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <linux/input.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/posix/descriptor.h"

namespace brellix {
namespace {

// The keys watched, one bit each in a device's held set.
enum HeldBits : std::uint8_t {
  kLeftCtrlBit = 1,
  kRightCtrlBit = 2,
  kLeftShiftBit = 4,
  kRightShiftBit = 8,
  kLeftButtonBit = 16,
};

struct WatchedKey {
  std::uint16_t code;
  std::uint8_t bit;
};
// Microseconds of the monotonic clock, the one real devices are told to stamp with.
std::int64_t MonotonicMicroseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

std::int64_t StampOf(const input_event& event) {
  return static_cast<std::int64_t>(event.input_event_sec) * 1000000 + static_cast<std::int64_t>(event.input_event_usec);
}

// A watched key's change on one device, as its event stamped it.
struct KeyChange {
  std::int64_t stamp;  // on the device's clock, microseconds
  std::size_t device;  // index into the devices being read
  std::uint8_t bit;    // HeldBits
  bool down;
};

constexpr std::array<WatchedKey, 5> kWatchedKeys = {{
    {KEY_LEFTCTRL, kLeftCtrlBit},
    {KEY_RIGHTCTRL, kRightCtrlBit},
    {KEY_LEFTSHIFT, kLeftShiftBit},
    {KEY_RIGHTSHIFT, kRightShiftBit},
    {BTN_LEFT, kLeftButtonBit},
}};

constexpr const char* kDeviceFolder = "/dev/input";
// Events taken per read call, and read calls per device in one sample: a device
// that floods cannot hold a sample up for long.
constexpr std::size_t kEventsPerRead = 64;
constexpr int kMaxReadsPerSample = 16;

Reason NoAccessReason() {
  return BRELLIX_REASON(
      "brellix::Reason",
        "入力デバイス (/dev/input) を読む権限がないため、Ctrl・Shift・左ボタンの状態を読めません。\n"
    "次のどちらかを行ってから、ログインし直してください。\n"
    "・利用者を input グループに加える: sudo usermod -aG input 利用者名\n"
    "・使うスイッチのデバイス 1 台だけを読めるようにする: /etc/udev/rules.d/70-brellix.rules に\n"
    "  SUBSYSTEM==\"input\", KERNEL==\"event*\", ATTRS{name}==\"デバイス名\", TAG+=\"uaccess\"\n"
    "  の 1 行を書き、スイッチを差し直す (デバイス名は /proc/bus/input/devices の Name)");
}
Reason NoDeviceReason() {
  return BRELLIX_REASON("brellix::Reason",
                        "キーボードやマウスの入力デバイスが /dev/input に見つからないため、"
                        "Ctrl・Shift・左ボタンの状態を読めません。");
}

// A key of a keyboard or a mouse button other than the left one, rather than a
// button of a joystick or a touch surface.
bool IsAnotherKey(std::uint16_t code) {
  const auto within = [code](unsigned first, unsigned last) { return code >= first && code <= last; };
  if (within(BTN_RIGHT, BTN_TASK)) return true;
  return code != KEY_RESERVED && !within(BTN_MISC, KEY_OK - 1) && !within(BTN_DPAD_UP, BTN_DPAD_RIGHT) &&
         !within(BTN_TRIGGER_HAPPY, BTN_TRIGGER_HAPPY40);
}

// The wheel's axes, whose steps count as another key.
constexpr std::array<std::uint16_t, 4> kWheelAxes = {REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES};

bool IsWheel(std::uint16_t code) {
  for (std::uint16_t axis : kWheelAxes) {
    if (axis == code) return true;
  }
  return false;
}

std::uint8_t BitOfCode(std::uint16_t code) {
  for (const WatchedKey& key : kWatchedKeys) {
    if (key.code == code) return key.bit;
  }
  return 0;
}

// One bit per key code, as EVIOCGKEY, EVIOCGBIT and EVIOCSMASK take them.
using KeyCodeBits = std::array<unsigned char, KEY_MAX / CHAR_BIT + 1>;

// The HeldBits of the watched keys whose bits are set.
std::uint8_t WatchedIn(const KeyCodeBits& bits) {
  std::uint8_t found = 0;
  for (const WatchedKey& key : kWatchedKeys) {
    if ((bits[key.code / CHAR_BIT] >> (key.code % CHAR_BIT) & 1U) != 0) found |= key.bit;
  }
  return found;
}

// One input device or recorded stream, and what it holds now.
struct Device {
  std::string path;
  Descriptor fd;
  bool askable = false;   // EVIOCGKEY answers: a real evdev node
  bool dropping = false;  // after SYN_DROPPED, until the next SYN_REPORT
  bool dropAlone = false;  // nothing came after the SYN_DROPPED yet
  std::uint8_t held = 0;  // HeldBits
  bool otherKeyWentDown = false;  // since the last sample
  std::array<unsigned char, sizeof(input_event)> partial{};  // a record cut by a short read
  std::size_t partialSize = 0;
  bool stampsMonotonic = false;  // told to stamp with our clock
  std::vector<KeyChange>* changes = nullptr;  // where the watched keys' changes go while a sample reads
  std::size_t index = 0;

  void Forget() {
    held = 0;
    dropping = false;
    dropAlone = false;
    partialSize = 0;
  }

  // Reads the held keys from the kernel; false if the device cannot be asked.
  bool AskKernel() {
    KeyCodeBits keys{};
    if (::ioctl(fd.get(), EVIOCGKEY(keys.size()), keys.data()) < 0) return false;
    held = WatchedIn(keys);
    return true;
  }

  void EndDrop() {
    dropping = false;
    dropAlone = false;
    if (askable && !AskKernel()) held = 0;
  }

  // The queue is empty: a SYN_DROPPED that nothing followed has ended.
  void Drained() {
    if (dropping && dropAlone && partialSize == 0) EndDrop();
  }

  void Apply(const input_event& event) {
    if (event.type == EV_SYN && event.code == SYN_DROPPED) {
      dropping = true;
      dropAlone = true;
      if (!askable) held = 0;
      return;
    }
    if (dropping) {
      dropAlone = false;
      if (event.type == EV_SYN && event.code == SYN_REPORT) EndDrop();
      return;
    }
    if (event.type == EV_REL && event.value != 0 && IsWheel(event.code)) otherKeyWentDown = true;
    if (event.type != EV_KEY) return;
    const std::uint8_t bit = BitOfCode(event.code);
    if (bit == 0) {
      // 1 is a press; 2, a repeat, is no new one.
      if (event.value == 1 && IsAnotherKey(event.code)) otherKeyWentDown = true;
      return;
    }
    // 1 is a press and 2 a repeat while held; 0 is the release.
    const bool down = event.value != 0;
    if (changes != nullptr && down != ((held & bit) != 0)) changes->push_back({StampOf(event), index, bit, down});
    if (down) {
      held |= bit;
    } else {
      held &= static_cast<std::uint8_t>(~bit);
    }
  }
};

enum class OpenOutcome { Opened, NotNeeded, Denied, Missing };

// Limits a real device's events to its keys, buttons and wheel: the watched
// keys, and the others for whether one went down.
void MaskToKeys(int fd) {
  KeyCodeBits keys{};
  for (unsigned code = 0; code <= KEY_MAX; ++code) {
    if (BitOfCode(static_cast<std::uint16_t>(code)) != 0 || IsAnotherKey(static_cast<std::uint16_t>(code))) {
      keys[code / CHAR_BIT] |= static_cast<unsigned char>(1U << (code % CHAR_BIT));
    }
  }
  input_mask mask{};
  mask.type = EV_KEY;
  mask.codes_size = static_cast<std::uint32_t>(keys.size());
  mask.codes_ptr = reinterpret_cast<std::uintptr_t>(keys.data());
  ::ioctl(fd, EVIOCSMASK, &mask);
  std::array<unsigned char, REL_MAX / CHAR_BIT + 1> axes{};
  for (std::uint16_t axis : kWheelAxes) axes[axis / CHAR_BIT] |= static_cast<unsigned char>(1U << (axis % CHAR_BIT));
  input_mask wheel{};
  wheel.type = EV_REL;
  wheel.codes_size = static_cast<std::uint32_t>(axes.size());
  wheel.codes_ptr = reinterpret_cast<std::uintptr_t>(axes.data());
  ::ioctl(fd, EVIOCSMASK, &wheel);
  for (const std::uint32_t type : {EV_ABS, EV_MSC, EV_SW, EV_LED, EV_SND, EV_REP, EV_FF}) {
    input_mask none{};
    none.type = type;
    ::ioctl(fd, EVIOCSMASK, &none);
  }
}

// Opens a device; a real device without any of the watched keys is not kept
// unless it was named explicitly.
OpenOutcome OpenDevice(Device& device, bool keepWithoutWatchedKeys) {
  Descriptor fd(::open(device.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return (errno == EACCES || errno == EPERM) ? OpenOutcome::Denied : OpenOutcome::Missing;
  KeyCodeBits capabilities{};
  const bool isEvdev = ::ioctl(fd.get(), EVIOCGBIT(EV_KEY, capabilities.size()), capabilities.data()) >= 0;
  if (isEvdev && !keepWithoutWatchedKeys && WatchedIn(capabilities) == 0) return OpenOutcome::NotNeeded;
  device.fd = std::move(fd);
  device.Forget();
  device.askable = false;
  device.stampsMonotonic = false;
  if (isEvdev) {
    MaskToKeys(device.fd.get());
    device.askable = device.AskKernel();
    int clock = CLOCK_MONOTONIC;
    device.stampsMonotonic = ::ioctl(device.fd.get(), EVIOCSCLOCKID, &clock) == 0;
  }
  return OpenOutcome::Opened;
}

enum class ReadEnd { Drained, StreamEnded, DeviceGone };

// Applies everything the device has queued, without blocking.
ReadEnd ReadDevice(Device& device) {
  std::array<unsigned char, kEventsPerRead * sizeof(input_event)> buffer{};
  for (int round = 0; round < kMaxReadsPerSample; ++round) {
    std::memcpy(buffer.data(), device.partial.data(), device.partialSize);
    const ssize_t got = ::read(device.fd.get(), buffer.data() + device.partialSize,
                               buffer.size() - device.partialSize);
    if (got == 0) return ReadEnd::StreamEnded;
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        device.Drained();
        return ReadEnd::Drained;
      }
      return ReadEnd::DeviceGone;  // ENODEV: unplugged
    }
    const std::size_t total = device.partialSize + static_cast<std::size_t>(got);
    std::size_t offset = 0;
    for (; offset + sizeof(input_event) <= total; offset += sizeof(input_event)) {
      input_event event{};
      std::memcpy(&event, buffer.data() + offset, sizeof event);
      device.Apply(event);
    }
    device.partialSize = total - offset;
    std::memcpy(device.partial.data(), buffer.data() + offset, device.partialSize);
  }
  return ReadEnd::Drained;
}

bool IsEventNodeName(const char* name) { return std::strncmp(name, "event", 5) == 0; }

}  // namespace

struct EvdevKeyState::Impl {
  std::vector<Device> devices;  // every device being read, or (paths) waited for
  std::vector<KeyChange> changes;  // the watched keys' changes read in this sample
  std::vector<std::uint8_t> heldBefore;  // what each device held before this sample read it
  bool runStarts = true;           // the next sample is the first of a run of sampling
  // Our monotonic microseconds less the plain streams' stamps: the smallest seen.
  std::optional<std::int64_t> streamOffset;
  std::int64_t previousSample = 0;  // when the last sample had read everything, on our clock
  bool fixedPaths = false;      // the paths were given: keep looking for the absent ones
  std::string folder;           // otherwise: the folder scanned and followed
  Descriptor folderWatch;         // inotify on the folder

  // Opens a device of the folder: one found by the first scan, one that has
  // appeared, or one whose permissions changed. A device already read is kept.
  OpenOutcome AddFromFolder(const std::string& name) {
    const std::string path = folder + "/" + name;
    for (const Device& device : devices) {
      if (device.path == path) return OpenOutcome::Opened;
    }
    Device device;
    device.path = path;
    const OpenOutcome outcome = OpenDevice(device, false);
    if (outcome == OpenOutcome::Opened) devices.push_back(std::move(device));
    return outcome;
  }

  void RemoveFromFolder(const std::string& name) {
    const std::string path = folder + "/" + name;
    std::erase_if(devices, [&](const Device& device) { return device.path == path; });
  }

  void FollowFolder() {
    if (!folderWatch.valid()) return;
    alignas(inotify_event) std::array<char, 4096> buffer{};
    for (;;) {
      const ssize_t got = ::read(folderWatch.get(), buffer.data(), buffer.size());
      if (got <= 0) return;
      for (ssize_t offset = 0; offset < got;) {
        inotify_event header{};
        std::memcpy(&header, buffer.data() + offset, sizeof header);
        const char* name = buffer.data() + offset + sizeof(inotify_event);
        if (header.len > 0 && IsEventNodeName(name)) {
          if (header.mask & (IN_DELETE | IN_MOVED_FROM)) {
            RemoveFromFolder(name);
          } else {
            AddFromFolder(name);
          }
        }
        offset += static_cast<ssize_t>(sizeof(inotify_event) + header.len);
      }
    }
  }
};

EvdevKeyState::EvdevKeyState(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
EvdevKeyState::~EvdevKeyState() = default;

std::vector<std::string> SplitDevicePaths(std::string_view value) {
  std::vector<std::string> paths;
  while (!value.empty()) {
    const std::size_t colon = value.find(':');
    const std::string_view part = value.substr(0, colon);
    if (!part.empty()) paths.emplace_back(part);
    if (colon == std::string_view::npos) break;
    value.remove_prefix(colon + 1);
  }
  return paths;
}

EvdevKeyState::OpenResult EvdevKeyState::Open() {
  const char* listed = std::getenv(kInputDevicesVariable);
  if (listed != nullptr && *listed != '\0') return OpenPaths(SplitDevicePaths(listed));
  return OpenFolder(kDeviceFolder);
}

EvdevKeyState::OpenResult EvdevKeyState::OpenPaths(const std::vector<std::string>& paths) {
  auto impl = std::make_unique<Impl>();
  impl->fixedPaths = true;
  bool anyOpened = false;
  std::string failures;
  for (const std::string& path : paths) {
    Device device;
    device.path = path;
    const int saved = (OpenDevice(device, true) == OpenOutcome::Opened) ? 0 : errno;
    if (device.fd.valid()) {
      anyOpened = true;
    } else {
      failures += "\n" + path + ": " + std::strerror(saved);
    }
    impl->devices.push_back(std::move(device));
  }
  if (!anyOpened) {
    // %1 the variable's name, %2 a line for each device: its path and the system's words.
    return {nullptr, BRELLIX_REASON("brellix::Reason", "%1 の入力デバイスを開けないため、Ctrl・Shift・左ボタンの状態を読めません。%2")
                         .With(std::string(kInputDevicesVariable))
                         .With(failures)};
  }
  return {std::unique_ptr<EvdevKeyState>(new EvdevKeyState(std::move(impl))), {}};
}

EvdevKeyState::OpenResult EvdevKeyState::OpenFolder(const std::string& folder) {
  auto impl = std::make_unique<Impl>();
  impl->folder = folder;
  // Watched before the scan, so a device added meanwhile is not missed.
  impl->folderWatch = Descriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (impl->folderWatch.valid() &&
      ::inotify_add_watch(impl->folderWatch.get(), folder.c_str(),
                          IN_CREATE | IN_ATTRIB | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM) < 0) {
    impl->folderWatch.Reset();
  }
  int denied = 0;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      if (IsEventNodeName(entry->d_name) && impl->AddFromFolder(entry->d_name) == OpenOutcome::Denied) ++denied;
    }
    ::closedir(dir);
  }
  if (impl->devices.empty()) return {nullptr, denied > 0 ? NoAccessReason() : NoDeviceReason()};
  return {std::unique_ptr<EvdevKeyState>(new EvdevKeyState(std::move(impl))), {}};
}

namespace {

std::uint8_t SourceBits(SampledSource source) {
  switch (source) {
    case SampledSource::Ctrl: return kLeftCtrlBit | kRightCtrlBit;
    case SampledSource::Shift: return kLeftShiftBit | kRightShiftBit;
    case SampledSource::LeftButton: return kLeftButtonBit;
    case SampledSource::LeftCtrl: return kLeftCtrlBit;
    case SampledSource::RightCtrl: return kRightCtrlBit;
    case SampledSource::LeftShift: return kLeftShiftBit;
    case SampledSource::RightShift: return kRightShiftBit;
  }
  return 0;
}

// The sources whose edges a sample tells: the keys by side, and the button.
constexpr std::array<SampledSource, 5> kEdgeSources = {SampledSource::LeftCtrl, SampledSource::RightCtrl,
                                                       SampledSource::LeftShift, SampledSource::RightShift,
                                                       SampledSource::LeftButton};

// The edges of the sources the changes make, in the order of their times on
// our clock, from what each device held before them. Both lists are the
// sample's own and are used up: the changes put in order, `held` taken on.
void AddEdges(const std::vector<Device>& devices, std::vector<std::uint8_t>& held, std::vector<KeyChange>& changes,
              std::int64_t streamOffset, std::int64_t previous, std::int64_t now, SourceEdges& edges) {
  for (KeyChange& change : changes) {
    // A stamp is put on our clock, never later than now, nor earlier than the
    // previous sample, which would have read the event had it been there.
    const std::int64_t offset = devices[change.device].stampsMonotonic ? 0 : streamOffset;
    change.stamp = std::clamp(change.stamp + offset, std::min(previous, now), now);
  }
  std::stable_sort(changes.begin(), changes.end(),
                   [](const KeyChange& a, const KeyChange& b) { return a.stamp < b.stamp; });
  const auto unionOf = [&held] {
    std::uint8_t all = 0;
    for (std::uint8_t bits : held) all |= bits;
    return all;
  };
  for (const KeyChange& change : changes) {
    const std::uint8_t before = unionOf();
    if (change.down) {
      held[change.device] |= change.bit;
    } else {
      held[change.device] &= static_cast<std::uint8_t>(~change.bit);
    }
    const std::uint8_t after = unionOf();
    for (const SampledSource source : kEdgeSources) {
      const bool was = (before & SourceBits(source)) != 0;
      const bool is = (after & SourceBits(source)) != 0;
      if (was != is) edges.Add({source, is, static_cast<std::uint32_t>((now - change.stamp) / 1000)});
    }
  }
}

}  // namespace

void EvdevKeyState::SamplingStopped() { impl_->runStarts = true; }

KeySample EvdevKeyState::Sample() {
  impl_->FollowFolder();
  std::uint8_t held = 0;
  KeySample sample;
  sample.edges.SetTimed();
  impl_->changes.clear();
  // Kept from sample to sample, so that a pass allocates nothing once they have grown.
  std::vector<std::uint8_t>& heldBefore = impl_->heldBefore;
  heldBefore.clear();
  for (std::size_t i = 0; i < impl_->devices.size(); ++i) {
    Device& device = impl_->devices[i];
    heldBefore.push_back(device.fd.valid() ? device.held : 0);
    device.index = i;
    device.changes = &impl_->changes;
  }
  for (Device& device : impl_->devices) {
    if (!device.fd.valid() && impl_->fixedPaths) OpenDevice(device, true);
    if (!device.fd.valid()) continue;
    const std::size_t changesBefore = impl_->changes.size();
    const ReadEnd end = ReadDevice(device);
    if (!device.stampsMonotonic && impl_->changes.size() > changesBefore) {
      // Every event just read was stamped before this reading.
      const std::int64_t candidate = MonotonicMicroseconds() - impl_->changes.back().stamp;
      if (!impl_->streamOffset || candidate < *impl_->streamOffset) impl_->streamOffset = candidate;
    }
    switch (end) {
      case ReadEnd::Drained: break;
      case ReadEnd::StreamEnded:
        // The writer of a stream has gone: like an unplugged device. The stream
        // stays open, and a new writer starts afresh with nothing held.
        device.Forget();
        break;
      case ReadEnd::DeviceGone:
        device.fd.Reset();
        device.Forget();
        break;
    }
    held |= device.held;
    sample.otherKey = sample.otherKey || device.otherKeyWentDown;
    device.otherKeyWentDown = false;
  }
  for (Device& device : impl_->devices) device.changes = nullptr;
  const std::int64_t now = MonotonicMicroseconds();
  if (!impl_->runStarts && !impl_->changes.empty()) {
    AddEdges(impl_->devices, heldBefore, impl_->changes, impl_->streamOffset.value_or(0), impl_->previousSample, now,
             sample.edges);
  }
  impl_->runStarts = false;
  impl_->previousSample = now;
  if (!impl_->fixedPaths) {
    std::erase_if(impl_->devices, [](const Device& device) { return !device.fd.valid(); });
  }
  for (const SampledSource source : kEdgeSources) sample.SetDown(source, (held & SourceBits(source)) != 0);
  return sample;
}

}  // namespace brellix
