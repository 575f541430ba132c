// The channel "mvutils" end to end through the staged client: dispatch and
// "getRegionCountry" against the prefix's real registry.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "test_support/console_session.h"
#include "test_support/saved_registry_key.h"

namespace {

using nlohmann::json;

constexpr wchar_t kGeoKey[] = L"Control Panel\\International\\Geo";

// The user's Geo key as the test found it, put back whatever the test did.
class GeoKeyGuard : public test_support::SavedRegistryKey {
 public:
  GeoKeyGuard() : SavedRegistryKey(HKEY_CURRENT_USER, kGeoKey) {}
};

void SetGeo(const wchar_t* name, DWORD type, const std::wstring& text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kGeoKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

void DeleteGeo(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kGeoKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
    RegDeleteValueW(key, name);
    RegCloseKey(key);
  }
}

json Region(const std::string& name, const std::string& nation) {
  return json{{"channel", "mvutils"},
              {"method", "getRegionCountry"},
              {"success", {{"name", name}, {"nation", nation}}}};
}

TEST(MvUtilsChannel, RegionComesFromTheUsersGeoKeyWhateverTheArgument) {
  GeoKeyGuard guard;
  ASSERT_TRUE(guard.saved()) << guard.error();
  SetGeo(L"Name", REG_SZ, L"FR");
  SetGeo(L"Nation", REG_SZ, L"84");
  test_support::ConsoleSession client;
  ASSERT_TRUE(client.started());
  for (const char* argument : {"", " null", " {\"x\":1}", " [1,2]", " \"text\"", " 7"}) {
    EXPECT_EQ(client.Call(std::string("mvutils getRegionCountry") + argument), Region("FR", "84"))
        << "argument:" << argument;
  }
}

TEST(MvUtilsChannel, RegionValuesThatCannotBeReadAreEmpty) {
  GeoKeyGuard guard;
  ASSERT_TRUE(guard.saved()) << guard.error();
  DeleteGeo(L"Name");
  SetGeo(L"Nation", REG_DWORD, L"xx");  // another type
  test_support::ConsoleSession client;
  ASSERT_TRUE(client.started());
  EXPECT_EQ(client.Call("mvutils getRegionCountry"), Region("", ""));
  SetGeo(L"Name", REG_SZ, std::wstring(63, L'n'));    // fits in 128 bytes with its NUL
  SetGeo(L"Nation", REG_SZ, std::wstring(64, L'n'));  // does not
  EXPECT_EQ(client.Call("mvutils getRegionCountry"), Region(std::string(63, 'n'), ""));
}

TEST(MvUtilsChannel, UnknownAndMiscasedNamesAreNotImplemented) {
  test_support::ConsoleSession client;
  ASSERT_TRUE(client.started());
  for (const char* method :
       {"ping", "GetRegionCountry", "getregioncountry", "KillSwitchEnable", "NRPTENABLE"}) {
    const auto answer = client.Call(std::string("mvutils ") + method + " {}");
    ASSERT_TRUE(answer) << method;
    EXPECT_EQ((*answer)["notImplemented"], true) << method;
  }
  // Exact names only: the real one, as raw bytes, then with a trailing blank
  // and with an embedded NUL.
  const struct {
    const char* hex;
    bool implemented;
  } raw_names[] = {
      {"0710676574526567696F6E436F756E747279", true},
      {"0711676574526567696F6E436F756E74727920", false},
      {"0711676574526567696F6E436F756E74727900", false},
  };
  for (const auto& name : raw_names) {
    const auto answer = client.Call(std::string("mvutils !") + name.hex);
    ASSERT_TRUE(answer) << name.hex;
    EXPECT_EQ(answer->contains("success"), name.implemented) << answer->dump();
    EXPECT_EQ(answer->contains("notImplemented"), !name.implemented) << answer->dump();
  }
  // Bytes that are no method call never reach the plug-in: the wrapper
  // answers them, once and without success (Flutter's as not implemented,
  // ours with an error).
  const auto garbage = client.Call("mvutils !FF00");
  ASSERT_TRUE(garbage);
  EXPECT_FALSE(garbage->contains("success")) << garbage->dump();
  EXPECT_TRUE(garbage->contains("error") || garbage->contains("notImplemented")) << garbage->dump();
  EXPECT_EQ(client.Finish(), 0u);
}

}  // namespace
