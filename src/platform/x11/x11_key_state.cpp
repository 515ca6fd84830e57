// The key state is that of the keys themselves: the keys that count as Shift or
// Ctrl are those bound to Shift_L, Shift_R, Control_L or Control_R in the live
// keymap, and a key is down when the server last reported it pressed. The
// symbol tells the side: a key bound to Control_L is the left Ctrl (so is Caps
// Lock made a Ctrl by a layout option), one bound to Control_R the right; a key
// bound to both sides of one modifier is the side its first such symbol names.
// A modifier that StickyKeys latched or locked, or a Shift Lock key, leaves the
// keys up, so it never reads as a press. The left button is the physical first
// button, so a left-handed pointer map does not move it.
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
// While it follows events, a sample also tells every down and up of the sources
// since the previous one (Ctrl and Shift by side), with its age: how long
// before the sample it came. The events carry the server's own time
// (milliseconds of the server's clock); it is put on the sampler's monotonic
// clock through an offset, the smallest (reading after an event was received) -
// (its server time) seen, so that no edge is ever placed later than the moment
// it was read. The offset is measured at each start of sampling by a property
// change, whose notice carries the server's time of it, taken between two
// readings of ours (a round trip, well under a millisecond here); every event
// read later can only make it smaller, and it is measured again when it is a
// minute old and edges are coming, so a drift of either clock is followed. The
// program's own keys (Shift for a capital, the user's held Ctrl let go around a
// key) come in pairs that leave the sources as they were: their edges are
// dropped when the sender says it typed.
//
// A sample looks at its two connections with one poll of both sockets, and
// reads one only where it may hold something: bytes on its socket, events in
// Xlib's queue, or requests made on it since it was last read through (their
// replies may have brought events along). An idle sample is then one system call.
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

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <poll.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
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

// The offset between the server's time and ours is measured again when it is
// this old and edges are coming (clocks drift by far less than a millisecond a minute).
constexpr std::chrono::milliseconds kOffsetRemeasure{60000};

// Milliseconds of the sampler's own monotonic clock, wrapping at 2^32 like the server's time.
std::uint32_t OwnMilliseconds() {
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// Whether a is earlier than b on a clock that wraps at 2^32.
bool Earlier(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b) < 0; }

// A source's change as an event told it, at the server's time.
struct StampedEdge {
  SampledSource source;
  bool down;
  Time stamp;
};

// The Ctrl and Shift keys by side, in the order of SourceMaps::sideKeys.
constexpr std::array<SampledSource, 4> kSides = {SampledSource::LeftCtrl, SampledSource::RightCtrl,
                                                 SampledSource::LeftShift, SampledSource::RightShift};

// The sources as the key bits and the first button read.
struct Sources {
  std::array<bool, kSides.size()> sides{};
  bool leftButton = false;
};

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

// A side's symbol: where it stands in kSides, and whether it is a Ctrl.
struct SideOfSymbol {
  std::size_t index;
  bool ctrl;
};

std::optional<SideOfSymbol> SideOf(KeySym symbol) {
  switch (symbol) {
    case XK_Control_L: return SideOfSymbol{0, true};
    case XK_Control_R: return SideOfSymbol{1, true};
    case XK_Shift_L: return SideOfSymbol{2, false};
    case XK_Shift_R: return SideOfSymbol{3, false};
    default: return std::nullopt;
  }
}

// Which keys count as which side's Ctrl and Shift, which as another key, and
// what the first physical button is called in the core pointer's map.
struct SourceMaps {
  std::array<KeyBits, kSides.size()> sideKeys{};  // in the order of kSides
  KeyBits otherKeys{};  // keys with a symbol, the sources' own left out
  unsigned int leftButtonMask = Button1Mask;  // 0: the first button is switched off in the map

  void Read(Display* display) {
    sideKeys = {};
    otherKeys = {};
    int low = 0, high = 0;
    XDisplayKeycodes(display, &low, &high);
    int perKeycode = 0;
    std::unique_ptr<KeySym, KeysymsFree> symbols(
        XGetKeyboardMapping(display, static_cast<KeyCode>(low), high - low + 1, &perKeycode));
    if (symbols) {
      for (int code = low; code <= high; ++code) {
        bool ctrl = false, shift = false, symbolic = false;
        for (int i = 0; i < perKeycode; ++i) {
          const KeySym symbol = symbols.get()[(code - low) * perKeycode + i];
          const std::optional<SideOfSymbol> side = SideOf(symbol);
          if (side) {
            // Of each modifier, the first side the key names.
            bool& taken = side->ctrl ? ctrl : shift;
            if (!taken) SetBit(sideKeys[side->index], code, true);
            taken = true;
          }
          symbolic = symbolic || symbol != NoSymbol;
        }
        SetBit(otherKeys, code, symbolic && !ctrl && !shift);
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

// The sources the keys down and the first button give.
Sources SourcesOf(const KeyBits& keys, bool leftButton, const SourceMaps& maps) {
  Sources sources;
  for (std::size_t i = 0; i < kSides.size(); ++i) sources.sides[i] = AnyDown(keys, maps.sideKeys[i]);
  sources.leftButton = leftButton && maps.leftButtonMask != 0;
  return sources;
}

KeySample Reading(const KeyBits& keys, bool leftButton, bool otherKey, const SourceMaps& maps) {
  const Sources sources = SourcesOf(keys, leftButton, maps);
  KeySample sample;
  for (std::size_t i = 0; i < kSides.size(); ++i) sample.SetDown(kSides[i], sources.sides[i]);
  sample.leftButton = sources.leftButton;
  sample.otherKey = otherKey;
  return sample;
}

class EventKeySampler final : public X11KeyStateSampler {
 public:
  // Nothing is asked of the server before the first sample, so the program starts sooner.
  EventKeySampler(Display* display, MappingWatch& watch, bool mayFollowEvents)
      : display_(display), watch_(watch), triedEvents_(!mayFollowEvents) {}

  KeySample Sample() override {
    if (watching_ && !MayHaveInput()) return Followed();
    const std::uint64_t generation = watch_.Generation();
    displayDrainedAt_ = NextRequest(display_);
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
    // The maps were read on the shared connection: its requests are its own, not news.
    displayDrainedAt_ = NextRequest(display_);
    return Followed();
  }

  void SamplingStopped() override {
    otherKeyWentDown_ = false;
    edges_.clear();
    if (!watching_) return;
    Select(false);
    watching_ = false;
  }

  void SenderTyped() override {
    // The queries see no key the sender pressed: it lets every one go before it returns.
    if (!watching_) return;
    // The sender's last request was answered after its keys were processed, so
    // once this round trip is answered their events are all here.
    const std::size_t before = edges_.size();
    XSync(events_.get(), False);
    ReadEvents();
    otherKeyWentDown_ = false;
    DropPairedEdges(before);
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
    // Whatever is still queued from before is older than this selection.
    skipBefore_ = NextRequest(events_.get());
    SelectSourceEvents(events_.get(), on);
    XFlush(events_.get());
  }

  // The state the events have led to, with the edges since the last sample.
  KeySample Followed() {
    const QueriedState held = Held();
    const bool otherKey = otherKeyWentDown_;
    otherKeyWentDown_ = false;
    KeySample sample = Reading(held.keys, held.leftButton, otherKey, maps_);
    sample.edges.SetTimed();
    if (!edges_.empty()) {
      const std::uint32_t now = OwnMilliseconds();
      if (!offsetKnown_ || now - offsetMeasuredAt_ >= static_cast<std::uint32_t>(kOffsetRemeasure.count())) {
        MeasureOffset();
      }
      for (const StampedEdge& edge : edges_) {
        // Never later than now: the offset is at most what any event read so far gives.
        const std::uint32_t at = static_cast<std::uint32_t>(edge.stamp) + offset_;
        sample.edges.Add({edge.source, edge.down, Earlier(now, at) ? 0 : now - at});
      }
      edges_.clear();
    }
    return sample;
  }

  // Whether either connection may hold something unread; one poll of both sockets.
  bool MayHaveInput() {
    Display* events = events_.get();
    if (XQLength(display_) > 0 || XQLength(events) > 0) return true;
    if (NextRequest(display_) != displayDrainedAt_ || NextRequest(events) != eventsDrainedAt_) return true;
    std::array<pollfd, 2> sockets = {{{ConnectionNumber(display_), POLLIN, 0}, {ConnectionNumber(events), POLLIN, 0}}};
    // An error or a hang-up counts as input: reading it lets Xlib report it.
    return ::poll(sockets.data(), sockets.size(), 0) != 0;
  }

  // Reads the events already received, without waiting; with one round trip
  // when there are many, as the server may hold more back.
  void ReadEvents() {
    ReadQueuedEvents();
    eventsDrainedAt_ = NextRequest(events_.get());
  }

  void ReadQueuedEvents() {
    Display* events = events_.get();
    int read = 0;
    bool caughtUp = false;
    readStamp_.reset();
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
    // Every event just read was made before this reading.
    if (readStamp_) NarrowOffset(OwnMilliseconds(), *readStamp_);
  }

  // The offset may only shrink towards the truth: (our reading) - (server
  // time) is never less than it for an event made before our reading.
  void NarrowOffset(std::uint32_t readAt, Time stamp) {
    const std::uint32_t candidate = readAt - static_cast<std::uint32_t>(stamp);
    if (!offsetKnown_ || Earlier(candidate, offset_)) {
      offset_ = candidate;
      offsetKnown_ = true;
    }
  }

  // Measures the offset by a property change on a window of the sampler's
  // own: its notice carries the server's time of the change, made after our
  // first reading and before our second, which is taken as the time.
  void MeasureOffset() {
    Display* events = events_.get();
    if (clockWindow_ == 0) {
      XSetWindowAttributes attributes{};
      attributes.event_mask = PropertyChangeMask;
      clockWindow_ = XCreateWindow(events, DefaultRootWindow(events), -1, -1, 1, 1, 0, 0, InputOnly,
                                   CopyFromParent, CWEventMask, &attributes);
      clockAtom_ = XInternAtom(events, "BRELLIX_SAMPLER_CLOCK", False);
    }
    XChangeProperty(events, clockWindow_, clockAtom_, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
    XEvent notice{};
    XIfEvent(
        events, &notice,
        [](Display*, XEvent* event, XPointer window) {
          return event->type == PropertyNotify && event->xproperty.window == *reinterpret_cast<Window*>(window)
                     ? True
                     : False;
        },
        reinterpret_cast<XPointer>(&clockWindow_));
    const std::uint32_t after = OwnMilliseconds();
    offsetKnown_ = false;  // a fresh measurement replaces the old one, which may have drifted
    NarrowOffset(after, notice.xproperty.time);
    offsetMeasuredAt_ = after;
  }

  // Of the edges from `first` on, those of each source that come in pairs
  // (down and up, or up and down) are the sender's keys: dropped. Of an odd
  // number, the last is the source's change: kept.
  void DropPairedEdges(std::size_t first) {
    std::array<std::size_t, kSampledSourceCount> count{};
    std::array<std::size_t, kSampledSourceCount> last{};
    for (std::size_t i = first; i < edges_.size(); ++i) {
      const auto source = static_cast<std::size_t>(edges_[i].source);
      ++count[source];
      last[source] = i;
    }
    std::size_t kept = first;
    for (std::size_t i = first; i < edges_.size(); ++i) {
      const auto source = static_cast<std::size_t>(edges_[i].source);
      if (i == last[source] && count[source] % 2 == 1) edges_[kept++] = edges_[i];
    }
    edges_.resize(kept);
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
    const Sources before = SourcesNow();
    ApplyRaw(cookie.evtype, *raw);
    const Sources after = SourcesNow();
    const auto edge = [&](SampledSource source, bool was, bool is) {
      if (was != is) edges_.push_back({source, is, raw->time});
    };
    for (std::size_t i = 0; i < kSides.size(); ++i) edge(kSides[i], before.sides[i], after.sides[i]);
    edge(SampledSource::LeftButton, before.leftButton, after.leftButton);
    readStamp_ = raw->time;
  }

  // The sources as the reading and the events since give them.
  Sources SourcesNow() const {
    const QueriedState held = Held();
    return SourcesOf(held.keys, held.leftButton, maps_);
  }

  // The keys and the first button down, as the reading and the events since give them.
  QueriedState Held() const {
    QueriedState held = baseline_;
    for (const DeviceState& device : devices_) {
      for (std::size_t i = 0; i < held.keys.size(); ++i) held.keys[i] |= device.keys[i];
      held.leftButton = held.leftButton || device.leftButton;
    }
    return held;
  }

  void ApplyRaw(int type, const XIRawEvent& event) {
    const XIRawEvent* raw = &event;
    const bool down = type == XI_RawKeyPress || type == XI_RawButtonPress;
    if (type == XI_RawKeyPress || type == XI_RawKeyRelease) {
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
    MeasureOffset();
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
  unsigned long displayDrainedAt_ = 0;  // the next request of each connection when it was last read through
  unsigned long eventsDrainedAt_ = 0;
  std::vector<StampedEdge> edges_;  // since the last sample
  std::optional<Time> readStamp_;   // the latest server time of the events being read
  std::uint32_t offset_ = 0;        // our milliseconds less the server's
  bool offsetKnown_ = false;
  std::uint32_t offsetMeasuredAt_ = 0;
  Window clockWindow_ = 0;
  Atom clockAtom_ = 0;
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

void SelectSourceEvents(_XDisplay* display, bool on) {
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
  // of masters other than this client's pair (told apart by the sampler).
  XIEventMask masks[] = {{XIAllMasterDevices, static_cast<int>(raw.size()), raw.data()},
                         {XIAllDevices, static_cast<int>(hierarchy.size()), hierarchy.data()}};
  XISelectEvents(display, DefaultRootWindow(display), masks, 2);
}

std::unique_ptr<X11KeyStateSampler> MakeX11KeyStateSampler(_XDisplay* display, MappingWatch& watch,
                                                            EventFollowing following) {
  return std::make_unique<EventKeySampler>(display, watch, following == EventFollowing::WhereTheServerCan);
}

std::unique_ptr<KeyStateSampler> MakeKeyMapSampler(_XDisplay* display, MappingWatch& watch) {
  return MakeX11KeyStateSampler(display, watch);
}

}  // namespace brellix::x11
