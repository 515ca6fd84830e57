/*
 * Checks the conversion between UTF-8 and code page 932 in both directions, and the test of
 * whether a string may be stored. Encoding is strict: a character without an exact counterpart
 * makes it refuse the whole string with a reason. Decoding does not fail: it puts U+FFFD for what
 * it cannot read, and DecodeCp932Exactly also tells whether encoding the text would give the same
 * bytes again.
 */
#include "store/code_page.h"

#include <gtest/gtest.h>

#include "store_test_support.h"

namespace brellix {
namespace {

// Keeps "no refusal" as nullopt, so a test can compare acceptance and the wording of a refusal in
// one expectation.
std::optional<std::string> InJapanese(const std::optional<Reason>& refusal) {
  if (!refusal) return std::nullopt;
  return JapaneseText(*refusal);
}

using testing::Bytes;
using testing::Hex;

TEST(CodePage932, AsciiIsOneByteEachWayIncludingBackslashAndTilde) {
  // Starts with a NUL character at c = 0, so both directions must go by the length and not stop at
  // a terminator.
  std::string ascii;
  Bytes bytes;
  for (int c = 0; c < 0x80; ++c) {
    ascii += static_cast<char>(c);
    bytes.push_back(static_cast<std::uint8_t>(c));
  }
  const EncodedText encoded = EncodeCp932(ascii);
  ASSERT_TRUE(encoded.ok());
  EXPECT_EQ(encoded.bytes, bytes);
  EXPECT_EQ(DecodeCp932(bytes), ascii);
}

TEST(CodePage932, HalfWidthKatakanaAreTheBytesA1ToDF) {
  for (char32_t c = 0xFF61; c <= 0xFF9F; ++c) {
    // Builds the three UTF-8 bytes by hand. U+FF61 gives EF BD A1 and the byte A1; the last one,
    // U+FF9F, gives EF BE 9F and the byte A1 + 3E = DF.
    const std::string utf8 = {static_cast<char>(0xEF), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                              static_cast<char>(0x80 | (c & 0x3F))};
    const Bytes byte = {static_cast<std::uint8_t>(0xA1 + (c - 0xFF61))};
    SCOPED_TRACE(utf8);
    EXPECT_EQ(EncodeCp932(utf8).bytes, byte);
    EXPECT_EQ(DecodeCp932(byte), utf8);
  }
  EXPECT_EQ(EncodeCp932("\uFF65").bytes, Hex("A5"));  // the ton
}

TEST(CodePage932, DoubleByteCharactersRoundTrip) {
  // Some second bytes lie in the ASCII range, such as 41 in 83 41 and 5B in 81 5B, so a decoder
  // must take the pair together and not read them as "A" or "[".
  const struct {
    std::string text;
    Bytes bytes;
  } cases[] = {
      {"日本", Hex("93 FA 96 7B")},     {"あア", Hex("82 A0 83 41")}, {"ー", Hex("81 5B")},
      {"①", Hex("87 40")},              {"～", Hex("81 60")},         {"＼", Hex("81 5F")},
      {"漢字とｶﾅ-･", Hex("8A BF 8E 9A 82 C6 B6 C5 2D A5")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EncodeCp932(c.text).bytes, c.bytes);
    EXPECT_EQ(DecodeCp932(c.bytes), c.text);
  }
}

TEST(CodePage932, RefusesWhatItCannotHoldExactly) {
  const struct {
    std::string text;
    std::string reason;
  } cases[] = {
      {"a¥", "保存できない文字「¥」が含まれています。"},   // would read back as "\"
      {"‾", "保存できない文字「‾」が含まれています。"},    // would read back as "~"
      {"—", "保存できない文字「—」が含まれています。"},    // would read back as U+2015
      {"😀", "保存できない文字「😀」が含まれています。"},
      {"é", "保存できない文字「é」が含まれています。"},
      {"\xFF", "文字列に正しくない文字が含まれています。"},
      {"\xC0\xAF", "文字列に正しくない文字が含まれています。"},       // overlong "/"
      {"\xED\xA0\x80", "文字列に正しくない文字が含まれています。"},   // a surrogate
      {"\xE6\x97", "文字列に正しくない文字が含まれています。"},       // cut short
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const EncodedText encoded = EncodeCp932(c.text);
    EXPECT_EQ(JapaneseText(encoded.refusal), c.reason);
    // Nothing encoded before the bad character is handed out: for "a¥" the "a" is dropped too.
    EXPECT_TRUE(encoded.bytes.empty());
    EXPECT_EQ(InJapanese(CheckStorableText(c.text)), c.reason);
  }
}

TEST(CheckStorableText, AllowsUpTo255BytesInTheCodePage) {
  const std::string tooLong = "文字列が長すぎます（保存できるのは半角255文字、全角127文字までです）。";
  std::string kanji127;
  // The limit counts encoded bytes, not UTF-8 bytes: 127 kanji are 381 bytes in UTF-8 but 254 in
  // the code page, which leaves room for one "a" (255) but not for "ab" or another kanji (256).
  for (int i = 0; i < 127; ++i) kanji127 += "字";
  const struct {
    std::string text;
    std::optional<std::string> refusal;
  } cases[] = {
      {"", std::nullopt},
      {std::string(255, 'a'), std::nullopt},
      {std::string(256, 'a'), tooLong},
      {kanji127 + "a", std::nullopt},
      {kanji127 + "字", tooLong},
      {kanji127 + "ab", tooLong},
      {std::string(100, '-'), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.size());
    EXPECT_EQ(InJapanese(CheckStorableText(c.text)), c.refusal);
  }
}

TEST(CodePage932, UndecodableBytesBecomeOneReplacementCharacterEach) {
  const std::string bad = "\uFFFD";
  // After a bad lead byte decoding goes on at the very next byte, so nothing readable is
  // swallowed: 85 40 41 gives U+FFFD, then "@" and "A".
  const struct {
    Bytes bytes;
    std::string text;
  } cases[] = {
      {Hex("81"), bad},           {Hex("FC"), bad},           {Hex("E0 20 9F"), bad + " " + bad},
      {Hex("61 82"), "a" + bad},  {Hex("82 20"), bad + " "},  {Hex("85 40 41"), bad + "@A"},
      {Hex("85 A5"), bad + "･"},  {Hex("82 A0 81"), "あ" + bad},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(DecodeCp932(c.bytes), c.text);
  }
}

// Exact: the decoded text encodes back to the very bytes it was read from.
TEST(CodePage932, DecodingSaysWhetherTheTextEncodesBackToTheSameBytes) {
  // Text without U+FFFD can still be inexact: ED 40 decodes to a proper character, but encoding
  // writes that character with its other pair.
  const struct {
    const char* name;
    Bytes bytes;
    bool exact;
  } cases[] = {
      {"ASCII, kana and the five lone single bytes", Hex("61 5C 7E B1 A5 80 A0 FD FE FF"), true},
      {"double-byte characters", Hex("93 FA 96 7B 82 CC"), true},
      {"nothing", {}, true},
      {"a lead byte at the end", Hex("61 82"), false},
      {"a lead byte without a trail byte", Hex("82 20"), false},
      {"a pair the code page leaves unassigned", Hex("85 40"), false},
      {"an NEC-selected IBM character, written in the IBM row", Hex("ED 40"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodedText decoded = DecodeCp932Exactly(c.bytes);
    EXPECT_EQ(decoded.text, DecodeCp932(c.bytes));
    EXPECT_EQ(decoded.exact, c.exact);
  }
}

// The single bytes that iconv leaves out are mapped as the code page maps them.
TEST(CodePage932, TheFiveSingleBytesIconvLacksRoundTrip) {
  const struct {
    std::uint8_t byte;
    std::string text;
  } cases[] = {
      {0x80, "\u0080"}, {0xA0, "\uF8F0"}, {0xFD, "\uF8F1"}, {0xFE, "\uF8F2"}, {0xFF, "\uF8F3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.byte);
    EXPECT_EQ(DecodeCp932(Bytes{c.byte}), c.text);
    EXPECT_EQ(EncodeCp932(c.text).bytes, Bytes{c.byte});
  }
}

// Every byte that is a character on its own reads and writes back unchanged; only
// the 60 lead bytes of double-byte characters, alone, are no character.
TEST(CodePage932, EverySingleByteCharacterOfAll256RoundTrips) {
  int leadBytes = 0;
  // Counts in an int, because a std::uint8_t wraps to 0 after 255 and the loop would not end.
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const Bytes byte{static_cast<std::uint8_t>(b)};
    const std::string text = DecodeCp932(byte);
    // 0x81 to 0x9F are 31 values and 0xE0 to 0xFC are 29, which makes the 60 expected below.
    const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    if (lead) {
      ++leadBytes;
      EXPECT_EQ(text, "\uFFFD");
    } else {
      EXPECT_EQ(EncodeCp932(text).bytes, byte);
    }
  }
  EXPECT_EQ(leadBytes, 60);
}

}  // namespace
}  // namespace brellix
