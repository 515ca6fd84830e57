// Feeds arbitrary bytes to the brellix.ini reader: a file it takes is written
// back byte for byte while nothing changes, every value lies within its range,
// and a record with every setting changed writes a file that reads back as it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "fuzz_check.h"
#include "store/extra_settings.h"

namespace {

using brellix::ExtraSettings;
using brellix::KeySwitch;
using brellix::KeyingStyle;

// Each setting moved to another value of its own.
ExtraSettings EveryValueChanged(ExtraSettings s) {
  s.AdaptiveTiming = !s.AdaptiveTiming;
  s.Sidetone = !s.Sidetone;
  s.SidetonePitch = s.SidetonePitch == brellix::kMaxSidetonePitch ? brellix::kMinSidetonePitch : s.SidetonePitch + 1;
  s.SidetoneVolume = s.SidetoneVolume == brellix::kMaxSidetoneVolume ? 0 : s.SidetoneVolume + 1;
  s.LetterSound = !s.LetterSound;
  s.TypedLine = !s.TypedLine;
  s.Style = static_cast<KeyingStyle>((static_cast<int>(s.Style) + 1) % 4);
  s.TonSwitch = static_cast<KeySwitch>((static_cast<int>(s.TonSwitch) + 1) % 8);
  s.TooSwitch = static_cast<KeySwitch>((static_cast<int>(s.TooSwitch) + 3) % 8);
  s.EndSwitch = static_cast<KeySwitch>((static_cast<int>(s.EndSwitch) + 5) % 8);
  s.PaddleSpeed = s.PaddleSpeed == brellix::kMaxPaddleSpeed ? brellix::kMinPaddleSpeed : s.PaddleSpeed + 1;
  return s;
}

// The settings' values alone, without the lines they came from.
ExtraSettings ValuesOf(ExtraSettings s) {
  s.lines.clear();
  s.unusedLines.clear();
  s.fileUnread = false;
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const std::optional<ExtraSettings> parsed = brellix::ParseExtraSettings(bytes);
  if (!parsed) return 0;

  FUZZ_CHECK(parsed->SidetonePitch >= brellix::kMinSidetonePitch && parsed->SidetonePitch <= brellix::kMaxSidetonePitch);
  FUZZ_CHECK(parsed->SidetoneVolume <= brellix::kMaxSidetoneVolume);
  FUZZ_CHECK(static_cast<int>(parsed->Style) < 4);
  for (const KeySwitch key : {parsed->TonSwitch, parsed->TooSwitch, parsed->EndSwitch}) {
    FUZZ_CHECK(static_cast<int>(key) < 8);
  }
  FUZZ_CHECK(parsed->PaddleSpeed >= brellix::kMinPaddleSpeed && parsed->PaddleSpeed <= brellix::kMaxPaddleSpeed);
  for (const brellix::UnusedSettingLine& line : parsed->unusedLines) {
    FUZZ_CHECK(line.number >= 1 && line.number <= parsed->lines.size());
  }

  // Nothing changed: the file as it was, byte for byte (an empty file gains our header).
  const std::vector<std::uint8_t> same = brellix::ExtraSettingsFileBytes(*parsed);
  if (size > 0) FUZZ_CHECK(same == std::vector<std::uint8_t>(bytes.begin(), bytes.end()));

  // Everything changed: the file reads back as the record holds it, and a second save changes nothing.
  const ExtraSettings changed = EveryValueChanged(*parsed);
  const std::vector<std::uint8_t> saved = brellix::ExtraSettingsFileBytes(changed);
  const std::optional<ExtraSettings> again = brellix::ParseExtraSettings(saved);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(ValuesOf(*again) == ValuesOf(changed));
  FUZZ_CHECK(brellix::ExtraSettingsFileBytes(*again) == saved);
  return 0;
}
