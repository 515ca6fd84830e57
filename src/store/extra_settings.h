#pragma once
// The settings that go beyond the 18-byte "wendix.dat", which other programs
// read and which therefore stays as it is. They live in "brellix.ini" beside it,
// in the data folder: UTF-8 text, one "Name=Value" line per setting, "#" lines
// and blank lines ignored. Every later addition of a setting belongs here.
//
// The file is the user's text as much as ours: a save rewrites only the line of
// a setting this version owns whose value the program now holds otherwise, and
// writes every other line (comments, blank lines, lines with a name this version
// does not know, so a later version's settings too) back byte for byte, with its
// own line end. A file that cannot be read, or holds a line that is neither, or
// a bad value of one of the older settings (adaptive timing and the feedback), is
// not used: the defaults are, and the file is kept until the user mends or
// removes it. A keying setting's line is forgiven alone: its setting keeps its
// default (or the value of an earlier line of the same name), the main window
// says so when the program starts, and the line stays as the user wrote it until
// the user chooses another value for that setting.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace brellix {

inline constexpr char kExtraSettingsFileName[] = "brellix.ini";
// No settings file of ours is larger; a larger one is not read.
inline constexpr std::size_t kMaxExtraSettingsFileSize = 64 * 1024;
// The sidetone's pitch in Hz, and its volume (which the end-of-letter cues share).
inline constexpr std::uint16_t kMinSidetonePitch = 400;
inline constexpr std::uint16_t kMaxSidetonePitch = 1000;
inline constexpr std::uint16_t kDefaultSidetonePitch = 600;
inline constexpr std::uint8_t kMaxSidetoneVolume = 100;
inline constexpr std::uint8_t kDefaultSidetoneVolume = 50;

// How presses of the sources become the signs of the Input role ("KeyingMode=").
enum class KeyingStyle : std::uint8_t {
  ByLength,     // "length": a press's length makes a ton or a too (the default)
  TwoSwitches,  // "two-switches": the ton switch gives a ton, the too switch a too, whatever the length
  IambicA,      // "iambic-a": a paddle; a held side repeats its element, a squeeze alternates
  IambicB,      // "iambic-b": as A, and a squeeze let go during an element adds the opposite one
};
// A source given a part in the keying modes ("TonSwitch=", "TooSwitch=", "EndSwitch=").
// (Not "None": the X11 headers make that word a macro.)
enum class KeySwitch : std::uint8_t {
  Unused,      // "none"
  Click,       // "click": the left mouse button
  Ctrl,        // "ctrl": either Ctrl key
  Shift,       // "shift": either Shift key
  LeftCtrl,    // "left-ctrl"
  RightCtrl,   // "right-ctrl"
  LeftShift,   // "left-shift"
  RightShift,  // "right-shift"
};
// The paddle's speed in words per minute: a unit (a ton, the space between
// elements) is 1200 / PaddleSpeed ms.
inline constexpr std::uint16_t kMinPaddleSpeed = 5;
inline constexpr std::uint16_t kMaxPaddleSpeed = 60;
inline constexpr std::uint16_t kDefaultPaddleSpeed = 20;

// A line of a keying setting that the record does not follow.
struct UnusedSettingLine {
  std::size_t number = 0;  // 1 for the file's first line
  std::string text;        // the line as written, without its end
  std::string used;        // the setting as the record holds it instead, as a line: "KeyingMode=length"
  bool repeated = false;   // an earlier line gave the setting; otherwise its value is none of the setting's
  friend bool operator==(const UnusedSettingLine&, const UnusedSettingLine&) = default;
};

struct ExtraSettings {
  // The ton/too limit and the character gap follow the user's own speed
  // ("AdaptiveTiming=1"); off, they are TooLength and CharGap as set.
  bool AdaptiveTiming = false;
  // A tone sounds while a source with a role is down ("Sidetone=1"), at
  // "SidetonePitch=" Hz and "SidetoneVolume=" (0..100). A value outside its
  // range makes the line damaged, like any value that is no number.
  bool Sidetone = false;
  std::uint16_t SidetonePitch = kDefaultSidetonePitch;
  std::uint8_t SidetoneVolume = kDefaultSidetoneVolume;
  // A short cue when a code is finished: sent, translated while sending is off,
  // or nothing matched ("LetterSound=1").
  bool LetterSound = false;
  // The last characters typed show in the window's tooltip and the
  // notification icon's tip ("TypedLine=1").
  bool TypedLine = false;
  // How the Input role is keyed, and the sources that key it outside the
  // length mode: a USB paddle adapter sends the left and the right Ctrl.
  KeyingStyle Style = KeyingStyle::ByLength;  // "KeyingMode="
  KeySwitch TonSwitch = KeySwitch::LeftCtrl;
  KeySwitch TooSwitch = KeySwitch::RightCtrl;
  KeySwitch EndSwitch = KeySwitch::Unused;
  std::uint16_t PaddleSpeed = kDefaultPaddleSpeed;
  // The file's lines as read, each with its own end ("\n", "\r\n", or none for
  // a last line without one): joined, they are the file byte for byte.
  std::vector<std::string> lines{};
  // The record was loaded in place of a file that exists but could not be
  // read or is damaged: that file must not be replaced by the defaults.
  bool fileUnread = false;
  // The keying settings' lines the record does not follow, as the file was read.
  std::vector<UnusedSettingLine> unusedLines{};
  friend bool operator==(const ExtraSettings&, const ExtraSettings&) = default;
};


// The record a file's bytes give; nothing when they are damaged.
std::optional<ExtraSettings> ParseExtraSettings(std::span<const std::uint8_t> bytes);

// The file's bytes for the record: the lines read, with the value of each setting
// of ours written into its own line where the line gives another (a line not
// used gives the value used in its place: the default, or an earlier line's);
// a setting without a line gets one at the end when its value is not the
// default, so a file gains no line for a feedback the user never turned on. A
// record read from no file gives a short file of our own.
std::vector<std::uint8_t> ExtraSettingsFileBytes(const ExtraSettings& settings);

// Fills the record from "brellix.ini" in the data folder: the defaults when there
// is none, and the defaults marked fileUnread when it cannot be read or is damaged.
void LoadExtraSettings(ExtraSettings& settings, FileSystem& files);

// What the program says when it starts with the record LoadExtraSettings gave:
// that "brellix.ini" in the data folder is not used, or which of its lines are
// not (the first few) and what is used instead. Empty when the whole file is used.
Reason ExtraSettingsLoadReport(const ExtraSettings& settings, FileSystem& files);

// Why the record must not replace "brellix.ini" in `folder`: it is marked
// fileUnread and that file is still there, or the file there now cannot be read
// or is damaged (edited since). Empty when it may.
Reason ExtraSettingsRefusal(const ExtraSettings& settings, FileSystem& files, const std::string& folder);

// Writes the record's settings into "brellix.ini" in `folder` as the file is now
// (lines edited by hand since it was read stay), replacing the file as a whole so
// a failure leaves the old one as it was. Writes nothing while there is no file
// and the record holds only defaults, so that a user who never changes these
// settings never has the file. Refuses as ExtraSettingsRefusal says.
FileResult WriteExtraSettings(const ExtraSettings& settings, FileSystem& files, const std::string& folder);

}  // namespace brellix
