#include "store/all_settings.h"

#include "store/app_folder.h"

namespace brellix {
namespace {

SettingsKept NothingKept(const char* fileName, Reason why) {
  // %1 the file's name, %2 why it could not be written.
  return {false, std::nullopt,
          BRELLIX_REASON("brellix::Reason",
                         "設定を保存できませんでした（%1）。\n%2\n設定はどれも変わっていません。ﾌｧｲﾙも前のままです。")
              .With(fileName)
              .With(std::move(why))};
}

}  // namespace

SettingsKept SaveAllSettings(const Settings& settings, const ExtraSettings& extrasBefore,
                             const ExtraSettings& extras, FileSystem& files) {
  const std::string folder = DataFolder(files);
  const bool extrasAsked = !(extras == extrasBefore);
  if (extrasAsked) {
    Reason refusal = ExtraSettingsRefusal(extras, files, folder);
    if (!refusal.empty()) return NothingKept(kExtraSettingsFileName, std::move(refusal));
  }
  // "wendix.dat" goes first: its save fails in more ways (the old file must be read
  // for its tail, and the tail copied), and putting it back is cheap, its first 18
  // bytes over the same tail. "brellix.ini", once not refused, has only its write.
  SettingsFileBefore before;
  const FileResult settingsWritten = WriteSettingsFile(settings, files, folder, before);
  if (!settingsWritten.ok) return NothingKept(kSettingsFileName, settingsWritten.reason);
  if (!extrasAsked) return {true, extras, {}};
  const FileResult extrasWritten = WriteExtraSettings(extras, files, folder);
  if (extrasWritten.ok) {
    ExtraSettings held = extras;
    held.fileUnread = false;  // a file there now is the one just written, no longer one to protect
    return {true, std::move(held), {}};
  }
  if (RestoreSettingsFile(before, files, folder).ok) return NothingKept(kExtraSettingsFileName, extrasWritten.reason);
  // %1 the file that could not be written, %2 why, %3 the file that holds the new settings.
  return {true, std::nullopt,
          BRELLIX_REASON("brellix::Reason",
                         "設定を一部しか保存できませんでした（%1）。\n%2\n%3 には新しい設定を保存しました。"
                         "%1 の設定は前のままです。")
              .With(kExtraSettingsFileName)
              .With(extrasWritten.reason)
              .With(kSettingsFileName)};
}

}  // namespace brellix
