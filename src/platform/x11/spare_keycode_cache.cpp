#include "platform/x11/spare_keycode_cache.h"

#include <algorithm>

namespace brellix::x11 {

void SpareKeycodeCache::Reconcile(int minKeycode, int maxKeycode,
                                  const std::function<KeyContents(std::uint8_t)>& contents) {
  std::vector<Spare> kept;
  for (Spare spare : spares_) {
    const KeyContents now = contents(spare.keycode);
    if (now.carriesModifier) continue;
    if (now.empty) {
      spare.loaded = kEmpty;
    } else if (spare.loaded == kEmpty || now.only != spare.loaded) {
      continue;
    }
    kept.push_back(spare);
  }
  for (int code = maxKeycode; code >= minKeycode && kept.size() < kMaxSpareKeycodes; --code) {
    const auto keycode = static_cast<std::uint8_t>(code);
    if (std::any_of(kept.begin(), kept.end(), [&](const Spare& s) { return s.keycode == keycode; })) continue;
    const KeyContents now = contents(keycode);
    if (!now.empty || now.carriesModifier) continue;
    kept.push_back(Spare{keycode, kEmpty, {}});
  }
  std::sort(kept.begin(), kept.end(), [](const Spare& a, const Spare& b) { return a.keycode < b.keycode; });
  spares_ = std::move(kept);
}

bool SpareKeycodeCache::IsSpare(std::uint8_t keycode) const {
  return std::any_of(spares_.begin(), spares_.end(), [&](const Spare& s) { return s.keycode == keycode; });
}

std::optional<std::uint8_t> SpareKeycodeCache::Mask() const {
  for (const Spare& spare : spares_) {
    if (spare.loaded == kEmpty) return spare.keycode;
  }
  return std::nullopt;
}

bool SpareKeycodeCache::AnyLoaded() const {
  return std::any_of(spares_.begin(), spares_.end(), [](const Spare& s) { return s.loaded != kEmpty; });
}

std::optional<std::uint8_t> SpareKeycodeCache::LoadedWith(std::uint32_t keysym) const {
  for (const Spare& spare : spares_) {
    if (spare.loaded == keysym && keysym != kEmpty) return spare.keycode;
  }
  return std::nullopt;
}

std::vector<std::uint32_t> SpareKeycodeCache::Batch(const std::vector<std::uint32_t>& upcoming) const {
  // The characters coming up, as many distinct ones as there are spares.
  std::vector<std::uint32_t> coming;
  std::vector<std::uint32_t> missing;
  for (std::uint32_t keysym : upcoming) {
    if (coming.size() == spares_.size()) break;
    if (std::find(coming.begin(), coming.end(), keysym) != coming.end()) continue;
    coming.push_back(keysym);
    if (!LoadedWith(keysym)) missing.push_back(keysym);
  }
  std::vector<std::size_t> free;
  for (std::size_t i = 0; i < spares_.size(); ++i) {
    if (std::find(coming.begin(), coming.end(), spares_[i].loaded) == coming.end()) free.push_back(i);
  }
  // Empty spares first, then the least recently used; the lowest spare, the
  // mask key's, only when no other is left.
  std::stable_sort(free.begin(), free.end(), [&](std::size_t a, std::size_t b) {
    if ((a == 0) != (b == 0)) return b == 0;
    const bool emptyA = spares_[a].loaded == kEmpty;
    const bool emptyB = spares_[b].loaded == kEmpty;
    if (emptyA != emptyB) return emptyA;
    return spares_[a].lastTouch < spares_[b].lastTouch;
  });
  std::vector<std::uint32_t> wanted;
  for (const Spare& spare : spares_) wanted.push_back(spare.loaded);
  for (std::size_t i = 0; i < missing.size() && i < free.size(); ++i) wanted[free[i]] = missing[i];
  return wanted;
}

std::optional<SpareKeycodeCache::TimePoint> SpareKeycodeCache::RestUntil(const std::vector<std::uint32_t>& wanted,
                                                                         TimePoint now) const {
  for (std::size_t i = 0; i < spares_.size(); ++i) {
    if (spares_[i].loaded != wanted[i] && now < spares_[i].lastTouch + kSpareRest) return lastTouch_ + kSpareRest;
  }
  return std::nullopt;
}

void SpareKeycodeCache::Written(const std::vector<std::uint32_t>& wanted, TimePoint now) {
  bool any = false;
  for (std::size_t i = 0; i < spares_.size(); ++i) {
    if (spares_[i].loaded == wanted[i]) continue;
    spares_[i].loaded = wanted[i];
    spares_[i].lastTouch = now;
    any = true;
  }
  if (any) lastTouch_ = now;
}

void SpareKeycodeCache::Typed(std::uint8_t keycode, TimePoint now) {
  lastUse_ = now;
  lastTouch_ = now;
  for (Spare& spare : spares_) {
    if (spare.keycode == keycode) spare.lastTouch = now;
  }
}

}  // namespace brellix::x11
