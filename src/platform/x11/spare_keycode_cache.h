#pragma once
// Which character sits on which spare keycode (a keycode without symbols),
// as plain logic: the X11 sender writes the keymap, this decides what goes
// where. A client reads the mapping of a key when it gets to the key event,
// and each remap costs every client a keymap refresh, so characters stay on
// their spares across sends; a missing one goes onto an empty spare, else the
// least recently used, in a batch with the next missing characters of the
// send; and a spare written or typed within the rest is rested before it is
// written again.
//
// A spare is one shift level of a free keycode: with several levels a key,
// one keycode carries as many characters (the levels past the first are typed
// with the Shift and level-three modifiers pressed by the send, as a layout's
// own characters are). A character the send types with a modifier of its own
// (Shift, Ctrl, Alt) takes every level of one keycode, so that the modifier
// cannot turn it into another character and gets no modifier it did not ask
// for. The third and fourth levels are taken only when the first two of every
// keycode are wanted: a client that reads only the core keymap, without XKB,
// takes them for the first two. Free keycodes are few (about 19 on a US layout), and a spare written
// again while a client has still to look up a key typed through it would give
// that key the new character; the more characters fit at once, the rarer that
// is.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace brellix::x11 {

// How long a spare keycode stays as it is after being written or typed, so that
// a busy client has read both the mapping and the key events before the next write.
inline constexpr std::chrono::milliseconds kSpareRest{150};
// The most spare keycodes the cache holds; a text rarely has more distinct
// characters outside the layout than this in a row.
inline constexpr std::size_t kMaxSpareKeycodes = 64;

class SpareKeycodeCache {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  static constexpr std::uint32_t kEmpty = 0;  // NoSymbol
  // Ours, but on a keycode laid out for another number of levels: no
  // character, to be written over (as NoSymbol) before it is used.
  static constexpr std::uint32_t kStale = 0xFFFFFFFF;

  struct Spare {
    std::uint8_t keycode = 0;
    std::uint32_t loaded = kEmpty;  // the keysym the server has on it
    TimePoint lastTouch{};          // last write, or last key typed through it
    std::uint8_t level = 0;         // the shift level of the keycode it is
    friend bool operator==(const Spare&, const Spare&) = default;
  };

  // What a keycode of the keymap holds now.
  struct KeyContents {
    bool carriesModifier = false;
    bool empty = true;          // no symbols at all
    std::uint32_t only = 0;     // the one keysym on every level it has; 0 when mixed
    std::vector<std::uint32_t> levels{};  // the keysym of each level of its first group
  };

  // A character the send types through a spare.
  struct Wanted {
    std::uint32_t keysym = kEmpty;
    bool whole = false;  // typed with a modifier of its own: on every level of one keycode
  };

  // After a keymap change: spares that still hold what we put there (or are
  // still empty) stay; keycodes someone else took are dropped; free keycodes
  // fill the cache up again, from the top (no keyboard sends the highest
  // codes, and spares close together keep each write's range small).
  // `levelsPerKey` spares are made of each free keycode (1: one character
  // on every level). A keycode that was laid out for another number of
  // levels is given back as holding nothing we want, to be written over.
  void Reconcile(int minKeycode, int maxKeycode, const std::function<KeyContents(std::uint8_t)>& contents,
                 int levelsPerKey = 1);
  // The spares made of each keycode.
  int LevelsPerKey() const { return levelsPerKey_; }

  // The keycode for the mask key, a key with no symbol: the lowest empty
  // spare. Batches load the lowest spare only when every other is taken, so
  // it is that one unless a send needed every spare; nothing when none is empty.
  std::optional<std::uint8_t> Mask() const;
  // The spares, in keycode order.
  const std::vector<Spare>& Spares() const { return spares_; }
  bool Empty() const { return spares_.empty(); }
  bool IsSpare(std::uint8_t keycode) const;
  bool AnyLoaded() const;
  // The spare that has the keysym on it; nothing when none has.
  std::optional<std::uint8_t> LoadedWith(std::uint32_t keysym) const;
  // The spare that types the character: any level holding it, or for a
  // whole one the first level of a keycode holding it on every level.
  std::optional<Spare> Holding(const Wanted& character) const;

  // What every spare should hold for the send to go on, given the keysyms
  // that go through spares from the key in hand on: those already loaded keep
  // their spares, the missing ones go onto empty spares first, then onto the
  // least recently used (the lowest keycode last of all, for the mask key).
  // One entry per spare, in the order of Spares(). Whole characters go onto
  // keycodes of which no level is wanted, empty ones first, then the least
  // recently used.
  std::vector<std::uint32_t> Batch(const std::vector<Wanted>& upcoming) const;
  // The same for characters typed without modifiers of their own.
  std::vector<std::uint32_t> Batch(const std::vector<std::uint32_t>& upcoming) const;
  // Every spare empty.
  std::vector<std::uint32_t> AllEmpty() const { return std::vector<std::uint32_t>(spares_.size(), kEmpty); }

  // Until when a write of `wanted` must wait: kSpareRest after the last touch,
  // when a spare it changes was touched less than kSpareRest before `now`.
  std::optional<TimePoint> RestUntil(const std::vector<std::uint32_t>& wanted, TimePoint now) const;
  // The write of `wanted` is done: the changed spares hold it from `now`.
  void Written(const std::vector<std::uint32_t>& wanted, TimePoint now);
  // A key was typed through the keycode.
  void Typed(std::uint8_t keycode, TimePoint now);
  // The last key typed through any spare.
  TimePoint LastUse() const { return lastUse_; }

 private:
  bool HoldsWhole(std::uint8_t keycode, std::uint32_t keysym) const;

  int levelsPerKey_ = 1;
  std::vector<Spare> spares_;
  TimePoint lastUse_{};    // last key typed through any spare
  TimePoint lastTouch_{};  // the same, or the last write of a spare
};

}  // namespace brellix::x11
