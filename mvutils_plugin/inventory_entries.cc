// The channel entries of the inventory: each checks its argument, converts
// its text once, runs the lookup (process_inventory, icon_encoder,
// app_resolver, region; none of them knows a Flutter type) and returns what
// to answer.
#include <string>
#include <utility>

#include <method_entries/encodable_in_place.h>
#include <platform/text_conversion.h>

#include "app_resolver.h"
#include "channel_entries.h"
#include "channel_errors.h"
#include "icon_encoder.h"
#include "process_inventory.h"
#include "region.h"

namespace mvutils {

namespace {

flutter::EncodableValue ToProcessItem(const ProcessEntry& entry) {
  return method_entries::EncodableInPlace(flutter::EncodableMap{
      {flutter::EncodableValue("process"),
       method_entries::EncodableInPlace(platform::WideToUtf8(entry.exe_name))},
      {flutter::EncodableValue("path"),
       method_entries::EncodableInPlace(platform::WideToUtf8(entry.path))},
      {flutter::EncodableValue("name"),
       method_entries::EncodableInPlace(platform::WideToUtf8(entry.display_name))},
      {flutter::EncodableValue("isSystem"), flutter::EncodableValue(entry.is_system)},
  });
}

flutter::EncodableValue ToAnswer(const ResolvedApp& app, std::string icon) {
  return method_entries::EncodableInPlace(flutter::EncodableMap{
      {flutter::EncodableValue("found"), flutter::EncodableValue(app.found)},
      {flutter::EncodableValue("path"),
       method_entries::EncodableInPlace(platform::WideToUtf8(app.path))},
      {flutter::EncodableValue("name"),
       method_entries::EncodableInPlace(platform::WideToUtf8(app.name))},
      {flutter::EncodableValue("icon"), method_entries::EncodableInPlace(std::move(icon))},
  });
}

flutter::EncodableValue RegionAnswer(const std::string& name, const std::string& nation) {
  return method_entries::EncodableInPlace(flutter::EncodableMap{
      {flutter::EncodableValue("name"), method_entries::EncodableInPlace(name)},
      {flutter::EncodableValue("nation"), method_entries::EncodableInPlace(nation)},
  });
}

}  // namespace

Outcome HandleGetProcessList(MvUtilsPlugin& /*plugin*/, const flutter::EncodableValue* /*argument*/,
                             EntryProgress& /*progress*/) {
  flutter::EncodableList items;
  for (const ProcessEntry& entry : ListProcesses()) items.push_back(ToProcessItem(entry));
  return Outcome::Success(method_entries::EncodableInPlace(std::move(items)));
}

Outcome NoProcesses() {
  return Outcome::Success(flutter::EncodableValue(flutter::EncodableList()));
}

Outcome HandleGetProcessIcon(MvUtilsPlugin& /*plugin*/, const flutter::EncodableValue* argument,
                             EntryProgress& /*progress*/) {
  const auto* path = std::get_if<std::string>(argument);
  if (path == nullptr) return Outcome::Error(kIconFilePathError);
  return Outcome::Success(
      method_entries::EncodableInPlace(GetFileIconBase64(platform::Utf8ToWide(*path))));
}

Outcome NoIcon() { return Outcome::Success(flutter::EncodableValue(std::string())); }

Outcome HandleResolveApp(MvUtilsPlugin& /*plugin*/, const flutter::EncodableValue* argument,
                         EntryProgress& /*progress*/) {
  const auto* query = std::get_if<std::string>(argument);
  if (query == nullptr) return Outcome::Error(kResolveAppError);
  const ResolvedApp app = ResolveApp(platform::Utf8ToWide(*query));
  std::string icon = app.found ? GetFileIconBase64(app.path) : std::string();
  return Outcome::Success(ToAnswer(app, std::move(icon)));
}

// Answers a search that could not be made as one that found nothing.
Outcome NothingResolved() { return Outcome::Success(ToAnswer(ResolvedApp{}, std::string())); }

Outcome HandleGetRegionCountry(MvUtilsPlugin& /*plugin*/,
                               const flutter::EncodableValue* /*argument*/,
                               EntryProgress& /*progress*/) {
  const std::string name = ReadGeoValue(L"Name");
  const std::string nation = ReadGeoValue(L"Nation");
  return Outcome::Success(RegionAnswer(name, nation));
}

// Answers both values empty, as values that could not be read are.
Outcome NoRegion() { return Outcome::Success(RegionAnswer(std::string(), std::string())); }

}  // namespace mvutils
