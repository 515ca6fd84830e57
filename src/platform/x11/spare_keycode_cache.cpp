#include "platform/x11/spare_keycode_cache.h"

#include <algorithm>
#include <map>

namespace brellix::x11 {

void SpareKeycodeCache::Reconcile(int minKeycode, int maxKeycode,
                                  const std::function<KeyContents(std::uint8_t)>& contents, int levelsPerKey) {
  const int before = levelsPerKey_;
  levelsPerKey_ = std::max(levelsPerKey, 1);
  // The spares of each keycode we have, by keycode.
  std::map<std::uint8_t, std::vector<Spare>> ours;
  for (const Spare& spare : spares_) ours[spare.keycode].push_back(spare);
  std::vector<Spare> kept;
  for (auto& [keycode, levels] : ours) {
    const KeyContents now = contents(keycode);
    if (now.carriesModifier) continue;
    bool stillOurs = true;
    if (now.empty) {
      for (Spare& spare : levels) spare.loaded = kEmpty;
    } else if (before == 1) {
      stillOurs = levels.front().loaded != kEmpty && now.only == levels.front().loaded;
    } else {
      bool anyLoaded = false;
      for (const Spare& spare : levels) {
        const std::uint32_t there = spare.level < now.levels.size() ? now.levels[spare.level] : kEmpty;
        stillOurs = stillOurs && there == spare.loaded;
        anyLoaded = anyLoaded || spare.loaded != kEmpty;
      }
      stillOurs = stillOurs && anyLoaded;
    }
    if (!stillOurs) continue;
    if (before != levelsPerKey_) {
      // Laid out again: what it holds is ours, but of the old layout.
      const bool empty = now.empty;
      const TimePoint touched = levels.front().lastTouch;
      levels.clear();
      for (int level = 0; level < levelsPerKey_; ++level) {
        levels.push_back(Spare{keycode, empty ? kEmpty : kStale, touched, static_cast<std::uint8_t>(level)});
      }
    }
    kept.insert(kept.end(), levels.begin(), levels.end());
  }
  std::size_t keycodes = 0;
  for (std::size_t i = 0; i < kept.size(); ++i) keycodes += i == 0 || kept[i].keycode != kept[i - 1].keycode;
  for (int code = maxKeycode; code >= minKeycode && keycodes < kMaxSpareKeycodes; --code) {
    const auto keycode = static_cast<std::uint8_t>(code);
    if (std::any_of(kept.begin(), kept.end(), [&](const Spare& s) { return s.keycode == keycode; })) continue;
    const KeyContents now = contents(keycode);
    if (!now.empty || now.carriesModifier) continue;
    for (int level = 0; level < levelsPerKey_; ++level) {
      kept.push_back(Spare{keycode, kEmpty, {}, static_cast<std::uint8_t>(level)});
    }
    ++keycodes;
  }
  std::sort(kept.begin(), kept.end(), [](const Spare& a, const Spare& b) {
    return a.keycode != b.keycode ? a.keycode < b.keycode : a.level < b.level;
  });
  spares_ = std::move(kept);
}

bool SpareKeycodeCache::IsSpare(std::uint8_t keycode) const {
  return std::any_of(spares_.begin(), spares_.end(), [&](const Spare& s) { return s.keycode == keycode; });
}

std::optional<std::uint8_t> SpareKeycodeCache::Mask() const {
  // The lowest keycode none of whose levels holds anything.
  for (std::size_t i = 0; i < spares_.size();) {
    std::size_t end = i;
    bool empty = true;
    for (; end < spares_.size() && spares_[end].keycode == spares_[i].keycode; ++end) {
      empty = empty && spares_[end].loaded == kEmpty;
    }
    if (empty) return spares_[i].keycode;
    i = end;
  }
  return std::nullopt;
}

bool SpareKeycodeCache::AnyLoaded() const {
  return std::any_of(spares_.begin(), spares_.end(), [](const Spare& s) { return s.loaded != kEmpty; });
}

std::optional<std::uint8_t> SpareKeycodeCache::LoadedWith(std::uint32_t keysym) const {
  if (const auto spare = Holding(Wanted{keysym, false})) return spare->keycode;
  return std::nullopt;
}

bool SpareKeycodeCache::HoldsWhole(std::uint8_t keycode, std::uint32_t keysym) const {
  return std::all_of(spares_.begin(), spares_.end(),
                     [&](const Spare& s) { return s.keycode != keycode || s.loaded == keysym; });
}

std::optional<SpareKeycodeCache::Spare> SpareKeycodeCache::Holding(const Wanted& character) const {
  if (character.keysym == kEmpty || character.keysym == kStale) return std::nullopt;
  for (const Spare& spare : spares_) {
    if (spare.loaded != character.keysym) continue;
    if (!character.whole || HoldsWhole(spare.keycode, character.keysym)) return spare;
  }
  return std::nullopt;
}

std::vector<std::uint32_t> SpareKeycodeCache::Batch(const std::vector<std::uint32_t>& upcoming) const {
  std::vector<Wanted> characters;
  for (std::uint32_t keysym : upcoming) characters.push_back(Wanted{keysym, false});
  return Batch(characters);
}

std::vector<std::uint32_t> SpareKeycodeCache::Batch(const std::vector<Wanted>& upcoming) const {
  // The characters coming up, as many as the spares hold (whole when any of
  // their keys is), and those of them that are missing.
  std::vector<Wanted> comingUp;
  std::size_t room = spares_.size();
  const auto takes = [&](bool whole) { return whole ? static_cast<std::size_t>(levelsPerKey_) : std::size_t{1}; };
  for (const Wanted& character : upcoming) {
    auto same = std::find_if(comingUp.begin(), comingUp.end(),
                             [&](const Wanted& c) { return c.keysym == character.keysym; });
    if (same == comingUp.end()) {
      if (takes(character.whole) > room) break;
      comingUp.push_back(character);
      room -= takes(character.whole);
    } else if (character.whole && !same->whole) {
      if (takes(true) - 1 > room) break;
      same->whole = true;
      room -= takes(true) - 1;
    }
  }
  std::vector<std::uint32_t> coming;
  std::vector<Wanted> missing;
  for (const Wanted& character : comingUp) {
    coming.push_back(character.keysym);
    if (!Holding(character)) missing.push_back(character);
  }
  std::vector<std::uint32_t> wanted;
  for (const Spare& spare : spares_) wanted.push_back(spare.loaded);
  std::vector<bool> free;
  for (const Spare& spare : spares_) {
    free.push_back(std::find(coming.begin(), coming.end(), spare.loaded) == coming.end());
  }
  // The first two levels first: a client that reads only the core keymap
  // sees levels three and four as one and two. Then the lowest keycode, the
  // mask key's, only when no other is left; then empty first, then the least
  // recently used.
  const auto isMask = [&](std::size_t i) { return spares_[i].keycode == spares_.front().keycode; };
  const auto older = [&](std::size_t a, std::size_t b) {
    const bool highA = spares_[a].level >= 2;
    const bool highB = spares_[b].level >= 2;
    if (highA != highB) return highB;
    if (isMask(a) != isMask(b)) return isMask(b);
    const bool emptyA = spares_[a].loaded == kEmpty;
    const bool emptyB = spares_[b].loaded == kEmpty;
    if (emptyA != emptyB) return emptyA;
    return spares_[a].lastTouch < spares_[b].lastTouch;
  };
  // Whole keycodes: the first level's index of each keycode all of whose levels are free.
  std::vector<std::size_t> wholeFree;
  for (std::size_t i = 0; i < spares_.size(); ++i) {
    if (spares_[i].level != 0) continue;
    bool all = true;
    for (std::size_t j = i; j < spares_.size() && spares_[j].keycode == spares_[i].keycode; ++j) all = all && free[j];
    if (all) wholeFree.push_back(i);
  }
  const auto keycodeTouch = [&](std::size_t first) {
    TimePoint latest{};
    bool empty = true;
    for (std::size_t j = first; j < spares_.size() && spares_[j].keycode == spares_[first].keycode; ++j) {
      latest = std::max(latest, spares_[j].lastTouch);
      empty = empty && spares_[j].loaded == kEmpty;
    }
    return std::pair{!empty, latest};
  };
  std::stable_sort(wholeFree.begin(), wholeFree.end(), [&](std::size_t a, std::size_t b) {
    if (isMask(a) != isMask(b)) return isMask(b);
    return keycodeTouch(a) < keycodeTouch(b);
  });
  const auto levelsOf = [&](std::size_t first) {
    std::size_t end = first;
    while (end < spares_.size() && spares_[end].keycode == spares_[first].keycode) ++end;
    return end;
  };
  std::size_t nextWhole = 0;
  for (const Wanted& character : missing) {
    if (!character.whole) continue;
    std::size_t first = spares_.size();
    if (nextWhole < wholeFree.size()) {
      first = wholeFree[nextWhole++];
    } else {
      // No keycode is free as a whole: the one with the fewest levels kept
      // gives them to free levels of other keycodes.
      std::size_t fewest = spares_.size() + 1;
      for (std::size_t i = 0; i < spares_.size(); i = levelsOf(i)) {
        const auto kept = static_cast<std::size_t>(
            std::count(free.begin() + static_cast<std::ptrdiff_t>(i), free.begin() + static_cast<std::ptrdiff_t>(levelsOf(i)), false));
        const std::size_t elsewhere = static_cast<std::size_t>(std::count(free.begin(), free.end(), true)) -
                                      (levelsOf(i) - i - kept);
        if (kept < fewest && kept <= elsewhere) {
          fewest = kept;
          first = i;
        }
      }
      if (first == spares_.size()) continue;
      for (std::size_t j = first; j < levelsOf(first); ++j) {
        if (free[j]) continue;
        for (std::size_t k = 0; k < spares_.size(); ++k) {
          if (free[k] && (k < first || k >= levelsOf(first))) {
            wanted[k] = wanted[j];
            free[k] = false;
            break;
          }
        }
      }
    }
    for (std::size_t j = first; j < levelsOf(first); ++j) {
      wanted[j] = character.keysym;
      free[j] = false;
    }
  }
  std::vector<std::size_t> single;
  for (std::size_t i = 0; i < spares_.size(); ++i) {
    if (free[i]) single.push_back(i);
  }
  std::stable_sort(single.begin(), single.end(), older);
  std::size_t nextSingle = 0;
  for (const Wanted& character : missing) {
    if (character.whole || nextSingle == single.size()) continue;
    wanted[single[nextSingle++]] = character.keysym;
  }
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
