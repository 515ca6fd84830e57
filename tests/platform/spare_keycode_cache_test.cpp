// The spare-keycode cache as plain logic: which keycodes are spares, and which
// character goes onto which spare, without an X server.
#include "platform/x11/spare_keycode_cache.h"

#include <gtest/gtest.h>

#include <map>

namespace brellix::x11 {
namespace {

using Cache = SpareKeycodeCache;
using Contents = Cache::KeyContents;
using std::chrono::milliseconds;

constexpr std::uint32_t A = 0x1003042, B = 0x1003044, C = 0x1003046, D = 0x1003048, E = 0x100304a, F = 0x100304b;

Cache::TimePoint At(int ms) { return Cache::TimePoint{} + milliseconds(ms); }

// A keymap of keycodes 8 to 15: 8 to 10 hold layout symbols, 11 carries a
// modifier and nothing else, 12 to 15 are free.
std::map<std::uint8_t, Contents> FreshKeymap() {
  std::map<std::uint8_t, Contents> keys;
  for (std::uint8_t code = 8; code <= 15; ++code) keys[code] = Contents{};
  for (std::uint8_t code = 8; code <= 10; ++code) keys[code] = Contents{false, false, 0x61U + code};
  keys[11].carriesModifier = true;
  return keys;
}

std::vector<std::uint8_t> Keycodes(const Cache& cache) {
  std::vector<std::uint8_t> codes;
  for (const Cache::Spare& spare : cache.Spares()) codes.push_back(spare.keycode);
  return codes;
}

// A cache of four spares (12 to 15) holding the keysyms, each touched at its time.
Cache Loaded(const std::vector<std::uint32_t>& loaded, const std::vector<int>& touched) {
  Cache cache;
  std::map<std::uint8_t, Contents> keys = FreshKeymap();
  cache.Reconcile(8, 15, [&](std::uint8_t code) { return keys.at(code); });
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    std::vector<std::uint32_t> one;
    for (const Cache::Spare& spare : cache.Spares()) one.push_back(spare.loaded);
    one[i] = loaded[i];
    cache.Written(one, At(touched[i]));
  }
  return cache;
}

TEST(SpareKeycodeCache, SparesAreTheFreeKeycodesAndFollowTheKeymap) {
  std::map<std::uint8_t, Contents> keys = FreshKeymap();
  const auto contents = [&](std::uint8_t code) { return keys.at(code); };
  Cache cache;
  cache.Reconcile(8, 15, contents);
  EXPECT_EQ(Keycodes(cache), (std::vector<std::uint8_t>{12, 13, 14, 15}));
  cache.Written({A, B, C, 0}, At(0));
  // Someone else puts a key on 13; 14 still holds ours; 12 was emptied meanwhile.
  keys[12] = Contents{};
  keys[13] = Contents{false, false, 0x7a};
  keys[14] = Contents{false, false, C};
  cache.Reconcile(8, 15, contents);
  EXPECT_EQ(Keycodes(cache), (std::vector<std::uint8_t>{12, 14, 15}));
  EXPECT_FALSE(cache.LoadedWith(A));
  EXPECT_EQ(cache.LoadedWith(C), std::optional<std::uint8_t>(14));
  EXPECT_FALSE(cache.IsSpare(13));
}

TEST(SpareKeycodeCache, ABatchKeepsWhatIsLoadedAndFillsEmptyThenLeastRecentlyUsedSpares) {
  struct Row {
    const char* name;
    std::vector<std::uint32_t> loaded;  // on the spares 12 to 15, in turn
    std::vector<int> touched;           // when each was last written or typed
    std::vector<std::uint32_t> upcoming;
    std::vector<std::uint32_t> wanted;
  };
  const Row rows[] = {
      {"empty cache", {}, {}, {A, B, A}, {0, A, B, 0}},
      {"one already loaded", {0, A}, {0, 5}, {A, B}, {0, A, B, 0}},
      {"full: the least recently used goes, the lowest last", {A, B, C, D}, {1, 2, 3, 4}, {E}, {A, E, C, D}},
      {"full: upcoming ones stay, the others go oldest first", {A, B, C, D}, {4, 3, 2, 1}, {B, E, F}, {A, B, F, E}},
      {"more distinct characters than spares: the first ones", {}, {}, {A, B, C, D, E, F}, {D, A, B, C}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Cache cache = Loaded(row.loaded, row.touched);
    EXPECT_EQ(cache.Batch(row.upcoming), row.wanted);
  }
}

// The mask key goes on the lowest empty spare, which batches leave empty while
// another spare can take their characters.
TEST(SpareKeycodeCache, TheMaskIsTheLowestEmptySpare) {
  Cache cache = Loaded({}, {});
  EXPECT_EQ(cache.Mask(), std::optional<std::uint8_t>(12));
  cache.Written(cache.Batch({A, B, C}), At(0));
  EXPECT_EQ(cache.Mask(), std::optional<std::uint8_t>(12));
  cache.Written(cache.Batch({D, E}), At(10));  // D and E take the places of A and B
  EXPECT_EQ(cache.Mask(), std::optional<std::uint8_t>(12));
  cache.Written(cache.Batch({A, B, C, D}), At(20));  // a send that needs every spare
  EXPECT_EQ(cache.Mask(), std::nullopt);
  cache.Written(cache.AllEmpty(), At(30));
  EXPECT_EQ(cache.Mask(), std::optional<std::uint8_t>(12));
}

TEST(SpareKeycodeCache, AWriteRestsOnlyForASpareTouchedWithinTheRest) {
  Cache cache = Loaded({A, B}, {0, 100});
  cache.Typed(12, At(200));  // A typed at 200
  // Changing B (written at 100) at 240 rests until 150 after the last touch (200).
  EXPECT_EQ(cache.RestUntil({A, C, 0, 0}, At(240)), std::optional<Cache::TimePoint>(At(350)));
  // Changing A (typed at 200) at 300 too.
  EXPECT_EQ(cache.RestUntil({C, B, 0, 0}, At(300)), std::optional<Cache::TimePoint>(At(350)));
  // Loading an empty spare, or changing B long after, rests for nothing.
  EXPECT_FALSE(cache.RestUntil({A, B, C, 0}, At(201)));
  EXPECT_FALSE(cache.RestUntil({A, C, 0, 0}, At(251 + static_cast<int>(kSpareRest.count()))));
  EXPECT_EQ(cache.LastUse(), At(200));
}

}  // namespace
}  // namespace brellix::x11
