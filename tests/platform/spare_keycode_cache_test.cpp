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

// With four levels a keycode, the spares 12 to 15 are 16 characters; a
// character typed with a modifier of its own takes a whole keycode.
TEST(SpareKeycodeCache, LevelsOfAKeycodeAreSparesAndAWholeCharacterTakesAllOfThem) {
  std::map<std::uint8_t, Contents> keys = FreshKeymap();
  const auto contents = [&](std::uint8_t code) { return keys.at(code); };
  Cache cache;
  cache.Reconcile(8, 15, contents, 4);
  ASSERT_EQ(cache.Spares().size(), 16U);
  EXPECT_EQ(cache.Spares()[5], (Cache::Spare{13, Cache::kEmpty, {}, 1}));
  using W = Cache::Wanted;
  struct Row {
    const char* name;
    std::vector<W> upcoming;
    std::vector<std::uint32_t> wanted;  // keycode 13's four levels, then 14's (12 is the mask key's, used last)
  };
  const Row rows[] = {
      {"plain ones share a keycode, on its first two levels", {{A, false}, {B, false}, {A, false}, {C, false}},
       {A, B, 0, 0, C, 0, 0, 0}},
      {"a whole one takes a keycode of its own", {{A, false}, {B, true}, {C, false}}, {B, B, B, B, A, C, 0, 0}},
      {"typed both ways: whole", {{A, false}, {A, true}}, {A, A, A, A, 0, 0, 0, 0}},
  };
  // Levels three and four once the first two of every keycode are wanted.
  {
    std::vector<W> nine;
    for (std::uint32_t k = 0; k < 9; ++k) nine.push_back(W{A + 2 * k, false});
    const std::vector<std::uint32_t> wanted = cache.Batch(nine);
    // Keycode 12, the mask key's, takes the last of the first levels.
    EXPECT_EQ(wanted, (std::vector<std::uint32_t>{A + 12, A + 14, 0, 0, A, A + 2, A + 16, 0, A + 4, A + 6, 0, 0,
                                                   A + 8, A + 10, 0, 0}));
  }
  // When every keycode keeps a level for the send, one of them gives its kept
  // character to a free level elsewhere.
  {
    Cache spread;
    spread.Reconcile(8, 15, contents, 4);
    std::vector<std::uint32_t> one(16, Cache::kEmpty);
    one[0] = A;
    one[5] = B;
    one[10] = C;
    one[15] = D;
    spread.Written(one, At(0));
    const std::vector<std::uint32_t> wanted = spread.Batch(std::vector<W>{{A, false}, {B, false}, {C, false},
                                                                          {D, false}, {E, true}});
    EXPECT_EQ(wanted, (std::vector<std::uint32_t>{E, E, E, E, A, B, 0, 0, 0, 0, C, 0, 0, 0, 0, D}));
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<std::uint32_t> wanted = cache.Batch(row.upcoming);
    EXPECT_EQ(std::vector<std::uint32_t>(wanted.begin() + 4, wanted.begin() + 12), row.wanted);
  }
  cache.Written(cache.Batch(rows[1].upcoming), At(0));
  EXPECT_EQ(cache.Holding(W{C, false}), (Cache::Spare{14, C, At(0), 1}));
  EXPECT_EQ(cache.Holding(W{B, true}), (Cache::Spare{13, B, At(0), 0}));
  EXPECT_FALSE(cache.Holding(W{A, true}));  // on one level only
  // What the server gives back for keycodes 13 and 14: still ours. A keycode
  // holding ours on one level and another's on another is no longer ours.
  keys[13] = Contents{false, false, B, {B, B, B, B}};
  keys[14] = Contents{false, false, 0, {A, C, 0, 0}};
  cache.Reconcile(8, 15, contents, 4);
  EXPECT_EQ(cache.LoadedWith(C), std::optional<std::uint8_t>(14));
  keys[14] = Contents{false, false, 0, {A, 0x7a, 0, 0}};
  cache.Reconcile(8, 15, contents, 4);
  EXPECT_FALSE(cache.LoadedWith(A));
  EXPECT_FALSE(cache.IsSpare(14));
  // Laid out for two levels now: 13 is still ours to empty, but holds no character.
  cache.Reconcile(8, 15, contents, 2);
  EXPECT_TRUE(cache.AnyLoaded());
  EXPECT_FALSE(cache.LoadedWith(B));
  EXPECT_EQ(cache.Spares().size(), 6U);
}

}  // namespace
}  // namespace brellix::x11
