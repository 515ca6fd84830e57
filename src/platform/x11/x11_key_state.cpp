// The key state is that of the keys themselves: the keys that count as Shift or
// Ctrl are those bound to Shift_L, Shift_R, Control_L or Control_R in the live
// keymap, and a key is down when the server last reported it pressed. A modifier
// that StickyKeys latched or locked, or a Shift Lock key, leaves the keys up, so
// it never reads as a press. The left button is the physical first button, so a
// left-handed pointer map does not move it.
//
// While sampling runs, the state is kept from the server's raw input events
// (XInput 2.1 or later: raw events come whatever window has the focus and
// whoever grabs the devices), read on a connection of the sampler's own from
// what has already arrived, so a sample makes no round trip. The state is read
// afresh by query (XQueryKeymap, XQueryPointer) when it may not follow from the
// events: at each start of sampling, after a keymap or pointer-map change,
// after a device was added, removed, attached, detached, enabled or disabled,
// and when more events are waiting than a sample takes (the rest are then
// skipped). At the usual buffer size the socket holds only some 270 events
// (each of the server's writes is charged far more than its size), and the
// server keeps the rest back until there is room; so a sample that finds many
// events makes one round trip, which brings all that the server holds, before
// it counts them. Events already covered by such a reading are told by their
// serial numbers and skipped. When sampling stops, the events are deselected, so the
// server does not queue key events for the program while nobody keys.
//
// Without XInput 2.1 (or a second connection), every sample makes the two
// queries instead.
//
// A sample also tells whether another key went down since the last one (the
// user typing: Shift for a capital, Ctrl+S): any key of the keyboard with a
// symbol other than those of the sources, or, in the events, a pointer button
// other than the first (Ctrl+wheel zooms). A key without symbols is left out:
// the program presses one itself while a source is held, so that an input
// method does not take a source press for a bare tap. Events show every press,
// even one let go before the next sample; the queries show a key that is down
// now and was not at the last sample. The keys the program typed itself are
// read off when it says so (SenderTyped).
#include "platform/x11/x11_key_state.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <array>
#include <vector>

#include "platform/x11/x11_parts.h"

namespace brellix::x11 {
namespace {

using KeyBits = std::array<unsigned char, 32>;

// More events than this waiting at one sample are not worth reading one by one.
constexpr int kMostEventsPerSample = 512;

// A sample that finds this many events asks the server for the ones it still
// holds: well under what the socket takes, far over what a person keys in a pass.
constexpr int kEventsBeforeCatchingUp = 64;

// The core pointer's first button in XQueryPointer's mask when its logical number is n.
constexpr unsigned int kButtonMasks[] = {0, Button1Mask, Button2Mask, Button3Mask, Button4Mask, Button5Mask};

struct KeysymsFree {
  void operator()(KeySym* symbols) const { XFree(symbols); }
};

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

bool AnyDown(const KeyBits& keys, const KeyBits& wanted) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if ((keys[i] & wanted[i]) != 0) return true;
  }
  return false;
}

bool IsSet(const KeyBits& bits, int keycode) {
  return (bits[static_cast<std::size_t>(keycode / 8)] >> (keycode % 8) & 1U) != 0;
}

KeyBits Both(const KeyBits& a, const KeyBits& b) {
  KeyBits both{};
  for (std::size_t i = 0; i < both.size(); ++i) both[i] = static_cast<unsigned char>(a[i] & b[i]);
  return both;
}

// Whether a key down in `now` was not down in `before`.
bool AnyNewlyDown(const KeyBits& now, const KeyBits& before) {
  for (std::size_t i = 0; i < now.size(); ++i) {
    if ((now[i] & ~before[i]) != 0) return true;
  }
  return false;
}

void SetBit(KeyBits& bits, int keycode, bool on) {
  const auto byte = static_cast<std::size_t>(keycode / 8);
  const auto bit = static_cast<unsigned char>(1U << (keycode % 8));
  bits[byte] = static_cast<unsigned char>(on ? bits[byte] | bit : bits[byte] & ~bit);
}

// Which keys count as Shift and Ctrl, which as another key, and what the
// first physical button is called in the core pointer's map.
struct SourceMaps {
  KeyBits shiftKeys{};
  KeyBits ctrlKeys{};
  KeyBits otherKeys{};  // keys with a symbol, the sources' own left out
  unsigned int leftButtonMask = Button1Mask;  // 0: the first button is switched off in the map

  void Read(Display* display) {
    shiftKeys = {};
    ctrlKeys = {};
    otherKeys = {};
    int low = 0, high = 0;
    XDisplayKeycodes(display, &low, &high);
    int perKeycode = 0;
    std::unique_ptr<KeySym, KeysymsFree> symbols(
        XGetKeyboardMapping(display, static_cast<KeyCode>(low), high - low + 1, &perKeycode));
    if (symbols) {
      for (int code = low; code <= high; ++code) {
        for (int i = 0; i < perKeycode; ++i) {
          const KeySym symbol = symbols.get()[(code - low) * perKeycode + i];
          if (symbol == XK_Shift_L || symbol == XK_Shift_R) SetBit(shiftKeys, code, true);
          if (symbol == XK_Control_L || symbol == XK_Control_R) SetBit(ctrlKeys, code, true);
          if (symbol != NoSymbol) SetBit(otherKeys, code, true);
        }
        if (IsSet(shiftKeys, code) || IsSet(ctrlKeys, code)) SetBit(otherKeys, code, false);
      }
    }
    // map[0] is the logical button that the first physical button gives.
    std::array<unsigned char, 256> map{};
    const int buttons = XGetPointerMapping(display, map.data(), static_cast<int>(map.size()));
    const int logical = buttons > 0 ? map[0] : 0;
    leftButtonMask = logical >= 1 && logical <= 5 ? kButtonMasks[logical] : 0;
  }
};

// The keys down and the first button, as the server answers two queries.
struct QueriedState {
  KeyBits keys{};
  bool leftButton = false;
};

QueriedState Query(Display* display, const SourceMaps& maps) {
  QueriedState state;
  XQueryKeymap(display, reinterpret_cast<char*>(state.keys.data()));
  if (maps.leftButtonMask != 0) {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    // The mask is filled even when the pointer is on another screen.
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &winX, &winY, &mask);
    state.leftButton = (mask & maps.leftButtonMask) != 0;
  }
  return state;
}

KeySample Reading(const KeyBits& keys, bool leftButton, bool otherKey, const SourceMaps& maps) {
  return KeySample{AnyDown(keys, maps.ctrlKeys), AnyDown(keys, maps.shiftKeys),
                   leftButton && maps.leftButtonMask != 0, otherKey};
}

class EventKeySampler final : public X11KeyStateSampler {
 public:
  // Nothing is asked of the server before the first sample, so the program starts sooner.
  EventKeySampler(Display* display, MappingWatch& watch, bool mayFollowEvents)
      : display_(display), watch_(watch), triedEvents_(!mayFollowEvents) {}

  KeySample Sample() override {
    const std::uint64_t generation = watch_.Generation();
    if (!mapsRead_ || generation != generation_) {
      generation_ = generation;
      ReadMaps();
      lost_ = true;
    } else if (watch_.SymbolChanges() != symbolChanges_) {
      // The program's own spare keycodes changed: no state is lost, but which
      // keys have no symbols may have.
      ReadMaps();
    }
    if (!Watching()) {
      const QueriedState state = Query(display_, maps_);
      const KeyBits others = Both(state.keys, maps_.otherKeys);
      const bool otherKey = AnyNewlyDown(others, othersDown_);
      othersDown_ = others;
      return Reading(state.keys, state.leftButton, otherKey, maps_);
    }
    ReadEvents();
    if (lost_) Resync();
    KeyBits keys = baseline_.keys;
    bool leftButton = baseline_.leftButton;
    for (const DeviceState& device : devices_) {
      for (std::size_t i = 0; i < keys.size(); ++i) keys[i] |= device.keys[i];
      leftButton = leftButton || device.leftButton;
    }
    const bool otherKey = otherKeyWentDown_;
    otherKeyWentDown_ = false;
    return Reading(keys, leftButton, otherKey, maps_);
  }

  void SamplingStopped() override {
    otherKeyWentDown_ = false;
    if (!watching_) return;
    Select(false);
    watching_ = false;
  }

  void SenderTyped() override {
    // The queries see no key the sender pressed: it lets every one go before it returns.
    if (!watching_) return;
    // The sender's last request was answered after its keys were processed, so
    // once this round trip is answered their events are all here.
    XSync(events_.get(), False);
    ReadEvents();
    otherKeyWentDown_ = false;
  }

  bool FollowsEvents() const override { return events_ != nullptr; }
  std::uint64_t Resyncs() const override { return resyncs_; }

 private:
  struct CoreDevices {
    int pointer = 0;
    int keyboard = 0;
  };

  // What one slave device has reported down since the last reading.
  struct DeviceState {
    int id = 0;
    KeyBits keys{};
    bool leftButton = false;
  };

  // Whether the state follows events; opens the connection at the first call
  // and selects the events at each start of sampling.
  bool Watching() {
    if (!triedEvents_) OpenEvents();
    if (events_ == nullptr) return false;
    if (!watching_) {
      Select(true);
      watching_ = true;
      lost_ = true;
    }
    return true;
  }

  void OpenEvents() {
    triedEvents_ = true;
    std::unique_ptr<Display, DisplayCloser> events(XOpenDisplay(DisplayString(display_)));
    if (!events) return;
    int event = 0, error = 0;
    if (XQueryExtension(events.get(), "XInputExtension", &xiOpcode_, &event, &error) != True) return;
    // 2.1 is the first version whose raw events come during another client's grab.
    int major = 2, minor = 2;
    if (XIQueryVersion(events.get(), &major, &minor) != Success || (major == 2 && minor < 1)) return;
    events_ = std::move(events);
  }

  void Select(bool on) {
    std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> raw{};
    std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> hierarchy{};
    if (on) {
      for (int type : {XI_RawKeyPress, XI_RawKeyRelease, XI_RawButtonPress, XI_RawButtonRelease}) {
        XISetMask(raw.data(), type);
      }
      XISetMask(hierarchy.data(), XI_HierarchyChanged);
    }
    // Raw events through the master devices come from attached slaves only, as
    // the core state does; a floating device is left out, and so are the events
    // of masters other than this client's pair (told apart in Apply).
    XIEventMask masks[] = {{XIAllMasterDevices, static_cast<int>(raw.size()), raw.data()},
                           {XIAllDevices, static_cast<int>(hierarchy.size()), hierarchy.data()}};
    // Whatever is still queued from before is older than this selection.
    skipBefore_ = NextRequest(events_.get());
    XISelectEvents(events_.get(), DefaultRootWindow(events_.get()), masks, 2);
    XFlush(events_.get());
  }

  // Reads the events already received, without waiting; with one round trip
  // when there are many, as the server may hold more back.
  void ReadEvents() {
    Display* events = events_.get();
    int read = 0;
    bool caughtUp = false;
    for (;;) {
      if (XEventsQueued(events, QueuedAfterReading) == 0) {
        if (caughtUp || read < kEventsBeforeCatchingUp) break;
        // The reply comes after every event the server made before it.
        XSync(events, False);
        caughtUp = true;
        continue;
      }
      XEvent event{};
      XNextEvent(events, &event);
      XGenericEventCookie& cookie = event.xcookie;
      if (event.type != GenericEvent || cookie.extension != xiOpcode_ || cookie.serial < skipBefore_) continue;
      if (++read > kMostEventsPerSample) {
        lost_ = true;  // the rest are skipped; a reading replaces them
        continue;
      }
      if (XGetEventData(events, &cookie) != True) continue;
      Apply(cookie);
      XFreeEventData(events, &cookie);
    }
  }

  void ReadMaps() {
    maps_.Read(display_);
    mapsRead_ = true;
    symbolChanges_ = watch_.SymbolChanges();
  }

  void Apply(const XGenericEventCookie& cookie) {
    if (cookie.evtype == XI_HierarchyChanged) {
      lost_ = true;
      return;
    }
    const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
    if (raw->deviceid != core_.pointer && raw->deviceid != core_.keyboard) return;
    const bool down = cookie.evtype == XI_RawKeyPress || cookie.evtype == XI_RawButtonPress;
    if (cookie.evtype == XI_RawKeyPress || cookie.evtype == XI_RawKeyRelease) {
      if (raw->detail < 0 || raw->detail > 255) return;
      SetBit(Device(raw->sourceid).keys, raw->detail, down);
      if (down && IsSet(maps_.otherKeys, raw->detail)) otherKeyWentDown_ = true;
      // A release ends the press whoever reported it; the reading cannot tell devices apart.
      if (!down) SetBit(baseline_.keys, raw->detail, false);
    } else if (raw->detail == 1) {  // raw events carry the physical button, before any map
      Device(raw->sourceid).leftButton = down;
      if (!down) baseline_.leftButton = false;
    } else if (down) {
      otherKeyWentDown_ = true;  // the right button, the middle one, a step of the wheel
    }
  }

  DeviceState& Device(int id) {
    for (DeviceState& device : devices_) {
      if (device.id == id) return device;
    }
    return devices_.emplace_back(DeviceState{id, {}, false});
  }

  // The master pointer and keyboard whose state the queries give: this
  // client's pointer and the keyboard paired with it. A client that never chose
  // a pointer is given the first master pointer (the virtual core pointer).
  void FindCoreDevices() {
    int chosen = 0;
    if (XIGetClientPointer(events_.get(), None, &chosen) != True) chosen = 0;
    core_ = {};
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(events_.get(), XIAllMasterDevices, &count);
    for (int i = 0; i < count; ++i) {
      const XIDeviceInfo& device = devices[i];
      if (device.use != XIMasterPointer) continue;
      if (device.deviceid == chosen || (chosen == 0 && (core_.pointer == 0 || device.deviceid < core_.pointer))) {
        core_ = {device.deviceid, device.attachment};
      }
    }
    XIFreeDeviceInfo(devices);
  }

  // Reads the state afresh; the events it already holds are skipped.
  void Resync() {
    lost_ = false;
    ++resyncs_;
    skipBefore_ = NextRequest(events_.get());
    FindCoreDevices();
    baseline_ = Query(events_.get(), maps_);
    devices_.clear();
    ReadEvents();
  }

  Display* display_;  // shared with the sender: the maps are read here
  MappingWatch& watch_;
  std::uint64_t generation_ = 0;
  std::uint64_t symbolChanges_ = 0;
  bool mapsRead_ = false;
  SourceMaps maps_;
  bool otherKeyWentDown_ = false;  // since the last sample, from the events
  KeyBits othersDown_{};           // the other keys down at the last sample, from the queries

  std::unique_ptr<Display, DisplayCloser> events_;  // the raw events' own connection
  int xiOpcode_ = -1;
  bool triedEvents_ = false;
  bool watching_ = false;
  bool lost_ = true;
  unsigned long skipBefore_ = 0;
  std::uint64_t resyncs_ = 0;
  CoreDevices core_;
  QueriedState baseline_;  // the last reading, less the releases reported since
  std::vector<DeviceState> devices_;
};

}  // namespace

std::unique_ptr<X11KeyStateSampler> MakeX11KeyStateSampler(_XDisplay* display, MappingWatch& watch,
                                                            EventFollowing following) {
  return std::make_unique<EventKeySampler>(display, watch, following == EventFollowing::WhereTheServerCan);
}

std::unique_ptr<KeyStateSampler> MakeKeyMapSampler(_XDisplay* display, MappingWatch& watch) {
  return MakeX11KeyStateSampler(display, watch);
}

}  // namespace brellix::x11
