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
  ASSERT_TRUE(client.started()) << client.failure();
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
  ASSERT_TRUE(client.started()) << client.failure();
  EXPECT_EQ(client.Call("mvutils getRegionCountry"), Region("", ""));
  SetGeo(L"Name", REG_SZ, std::wstring(63, L'n'));    // fits in 128 bytes with its NUL
  SetGeo(L"Nation", REG_SZ, std::wstring(64, L'n'));  // does not
  EXPECT_EQ(client.Call("mvutils getRegionCountry"), Region(std::string(63, 'n'), ""));
}

// Writes exactly the given bytes. The bytes after them in memory are no NUL,
// so the registry does not add a terminator the data lacks.
void SetGeoBytes(const wchar_t* name, DWORD type, const std::wstring& text, DWORD bytes) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kGeoKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  std::wstring padded = text + L"ZZ";
  EXPECT_EQ(RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(padded.data()), bytes),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// A value's units, sizes and types as RegGetValueW with RRF_RT_REG_SZ and a
// 128-byte buffer gives them: the text up to its first NUL, an odd last byte
// as a unit's low byte, a REG_EXPAND_SZ expanded.
TEST(MvUtilsChannel, RegionValuesAreReadAsTheirTextUpToTheFirstNul) {
  using namespace std::string_literals;
  GeoKeyGuard guard;
  ASSERT_TRUE(guard.saved()) << guard.error();
  SetEnvironmentVariableW(L"MVGEOTEST_EXPANDED", L"expanded");
  SetEnvironmentVariableW(L"MVGEOTEST_A_LONG_NAME_FOR_A_SHORT_VALUE_OF_ONE_LETTER", L"x");
  constexpr DWORD kWhole = MAXDWORD;
  const std::wstring n62(62, L'n');
  const std::wstring n63(63, L'n');
  const std::wstring n64(64, L'n');
  const struct {
    const char* label;
    DWORD type;
    std::wstring text;
    DWORD bytes;  // kWhole: every unit of text
    std::string expected;
  } cases[] = {
      {"terminated", REG_SZ, L"FR\0"s, kWhole, "FR"},
      {"no terminator", REG_SZ, L"FR", kWhole, "FR"},
      {"odd size", REG_SZ, L"FRx", 5, "FRx"},
      {"one byte", REG_SZ, L"A", 1, "A"},
      {"empty", REG_SZ, L"", 0, ""},
      {"embedded NUL", REG_SZ, L"F\0R\0"s, kWhole, "F"},
      {"64 units, no terminator", REG_SZ, n64, kWhole, std::string(63, 'n')},
      {"62 units, two NULs", REG_SZ, n62 + L"\0\0"s, kWhole, std::string(62, 'n')},
      {"127 bytes", REG_SZ, n63 + L"x", 127, std::string(63, 'n')},
      {"65 units", REG_SZ, n64 + L"n", kWhole, ""},
      {"64 units and a terminator", REG_SZ, n64 + L"\0"s, kWhole, ""},
      {"expandable", REG_EXPAND_SZ, L"%MVGEOTEST_EXPANDED%!\0"s, kWhole, "expanded!"},
      {"expandable, unknown variable", REG_EXPAND_SZ, L"%MVGEOTEST_UNSET%\0"s, kWhole,
       "%MVGEOTEST_UNSET%"},
      {"expandable, expands to 64 units", REG_EXPAND_SZ,
       std::wstring(55, L'n') + L"%MVGEOTEST_EXPANDED%\0"s, kWhole,
       std::string(55, 'n') + "expanded"},
      {"expandable, expands beyond", REG_EXPAND_SZ,
       std::wstring(56, L'n') + L"%MVGEOTEST_EXPANDED%\0"s, kWhole, ""},
      {"expandable, stored longer than it expands", REG_EXPAND_SZ,
       std::wstring(40, L'n') + L"%MVGEOTEST_A_LONG_NAME_FOR_A_SHORT_VALUE_OF_ONE_LETTER%\0"s,
       kWhole, std::string(40, 'n') + "x"},
      {"expandable, embedded NUL", REG_EXPAND_SZ, L"%MVGEOTEST_EXPANDED%\0%MVGEOTEST_EXPANDED%\0"s,
       kWhole, "expanded"},
      {"multi-string", REG_MULTI_SZ, L"FR\0\0"s, kWhole, ""},
      {"binary", REG_BINARY, L"FR\0"s, kWhole, ""},
  };
  test_support::ConsoleSession client;
  ASSERT_TRUE(client.started()) << client.failure();
  for (const auto& c : cases) {
    const DWORD whole = static_cast<DWORD>(c.text.size() * sizeof(wchar_t));
    SetGeoBytes(L"Name", c.type, c.text, c.bytes == kWhole ? whole : c.bytes);
    const auto answer = client.Call("mvutils getRegionCountry");
    ASSERT_TRUE(answer) << c.label;
    EXPECT_EQ((*answer)["success"]["name"], c.expected) << c.label;
  }
  SetEnvironmentVariableW(L"MVGEOTEST_EXPANDED", nullptr);
  SetEnvironmentVariableW(L"MVGEOTEST_A_LONG_NAME_FOR_A_SHORT_VALUE_OF_ONE_LETTER", nullptr);
}

TEST(MvUtilsChannel, UnknownAndMiscasedNamesAreNotImplemented) {
  test_support::ConsoleSession client;
  ASSERT_TRUE(client.started()) << client.failure();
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
  // Bytes that are no method call are answered not implemented, as by
  // Flutter's wrapper.
  const auto garbage = client.Call("mvutils !FF00");
  ASSERT_TRUE(garbage);
  EXPECT_TRUE(garbage->contains("notImplemented")) << garbage->dump();
  EXPECT_EQ(client.Finish(), 0u);
}

}  // namespace
