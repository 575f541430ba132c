// The registry value reader against a real key under HKEY_CURRENT_USER,
// saved before the test and put back after it.
#include "platform/registry_value.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support/saved_registry_key.h"

namespace {

using namespace std::string_literals;

constexpr wchar_t kTestKey[] = L"Software\\Mirovel\\RegistryValueTest";
constexpr DWORD kWhole = MAXDWORD;  // every unit of the case's text

struct Case {
  const wchar_t* name;
  DWORD type;
  std::wstring text;
  DWORD bytes;  // what is written of text; kWhole: all of it
  // What the reader gives.
  std::wstring units;
  bool has_odd_byte;
  BYTE odd_byte;
  std::wstring text_before_first_nul;
};

std::wstring Letters(size_t units) {
  std::wstring text;
  for (size_t i = 0; i < units; ++i) text += static_cast<wchar_t>(L'a' + i % 26);
  return text;
}

class RegistryValueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(saved_.saved()) << saved_.error();
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kTestKey, 0, nullptr, 0,
                              KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_, nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    if (key_ != nullptr) RegCloseKey(key_);
    EXPECT_TRUE(saved_.Restore()) << saved_.error();
  }

  // Writes exactly the case's bytes. The bytes after them in memory are no
  // NUL, so the registry adds no terminator the data lacks.
  void Write(const Case& c) {
    const std::wstring padded = c.text + L"ZZ";
    const DWORD bytes =
        c.bytes == kWhole ? static_cast<DWORD>(c.text.size() * sizeof(wchar_t)) : c.bytes;
    ASSERT_EQ(RegSetValueExW(key_, c.name, 0, c.type, reinterpret_cast<const BYTE*>(padded.data()),
                             bytes),
              ERROR_SUCCESS)
        << c.name;
  }

  test_support::SavedRegistryKey saved_{HKEY_CURRENT_USER, kTestKey};
  HKEY key_ = nullptr;
};

TEST_F(RegistryValueTest, GivesEveryUnitAsStored) {
  const std::wstring long_text = Letters(2000);
  const std::wstring odd_long = Letters(700) + L'b';
  const Case cases[] = {
      {L"Empty", REG_SZ, L"", kWhole, L"", false, 0, L""},
      {L"Terminated", REG_SZ, L"text\0"s, kWhole, L"text\0"s, false, 0, L"text"},
      {L"No terminator", REG_SZ, L"text", kWhole, L"text", false, 0, L"text"},
      {L"Odd size", REG_SZ, L"texy", 7, L"tex", true, 'y', L"texy"},
      {L"One byte", REG_SZ, L"A", 1, L"", true, 'A', L"A"},
      {L"Odd size after a NUL", REG_SZ, L"te\0y"s, 7, L"te\0"s, true, 'y', L"te"},
      {L"Embedded NUL", REG_SZ, L"one\0two\0"s, kWhole, L"one\0two\0"s, false, 0, L"one"},
      {L"Only NULs", REG_SZ, L"\0\0\0"s, kWhole, L"\0\0\0"s, false, 0, L""},
      {L"Several terminators", REG_SZ, L"text\0\0\0"s, kWhole, L"text\0\0\0"s, false, 0, L"text"},
      {L"Fills the first read", REG_SZ, Letters(512), kWhole, Letters(512), false, 0, Letters(512)},
      {L"Long", REG_SZ, long_text + L'\0', kWhole, long_text + L'\0', false, 0, long_text},
      {L"Long, odd, no terminator", REG_SZ, odd_long,
       static_cast<DWORD>(odd_long.size() * sizeof(wchar_t) - 1), Letters(700), true, 'b',
       odd_long},
      {L"Expandable", REG_EXPAND_SZ, L"%SystemRoot%\\x\0"s, kWhole, L"%SystemRoot%\\x\0"s, false, 0,
       L"%SystemRoot%\\x"},
      {L"Multi-string", REG_MULTI_SZ, L"a\0b\0\0"s, kWhole, L"a\0b\0\0"s, false, 0, L"a"},
      {L"Number", REG_DWORD, L"\x0007\0"s, kWhole, L"\x0007\0"s, false, 0, L"\x0007"},
  };
  for (const Case& c : cases) Write(c);
  for (const Case& c : cases) {
    const platform::RegistryValue value = platform::ReadRegistryValue(key_, c.name);
    EXPECT_EQ(value.status, ERROR_SUCCESS) << c.name;
    EXPECT_TRUE(value.ok()) << c.name;
    EXPECT_EQ(value.type, c.type) << c.name;
    EXPECT_EQ(value.units, c.units) << c.name;
    EXPECT_EQ(value.has_odd_byte, c.has_odd_byte) << c.name;
    EXPECT_EQ(value.odd_byte, c.odd_byte) << c.name;
    EXPECT_EQ(value.byte_count(), c.units.size() * sizeof(wchar_t) + (c.has_odd_byte ? 1 : 0))
        << c.name;
    EXPECT_EQ(platform::TextBeforeFirstNul(value), c.text_before_first_nul) << c.name;
  }
}

TEST_F(RegistryValueTest, ReadsTheDefaultValue) {
  Write({nullptr, REG_SZ, L"default\0"s, kWhole, {}, false, 0, {}});
  const platform::RegistryValue value = platform::ReadRegistryValue(key_, nullptr);
  EXPECT_TRUE(value.ok());
  EXPECT_EQ(value.units, L"default\0"s);
}

TEST_F(RegistryValueTest, MissingValueGivesTheRegistrysError) {
  const platform::RegistryValue value = platform::ReadRegistryValue(key_, L"Missing");
  EXPECT_EQ(value.status, ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(value.ok());
  EXPECT_EQ(value.type, static_cast<DWORD>(REG_NONE));
  EXPECT_EQ(value.units, L"");
  EXPECT_FALSE(value.has_odd_byte);
  EXPECT_EQ(platform::TextBeforeFirstNul(value), L"");
}

TEST_F(RegistryValueTest, KeyWithoutReadAccessGivesTheRegistrysError) {
  HKEY write_only = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kTestKey, 0, KEY_SET_VALUE, &write_only),
            ERROR_SUCCESS);
  Write({L"Present", REG_SZ, L"text\0"s, kWhole, {}, false, 0, {}});
  const platform::RegistryValue value = platform::ReadRegistryValue(write_only, L"Present");
  RegCloseKey(write_only);
  EXPECT_EQ(value.status, ERROR_ACCESS_DENIED);
  EXPECT_FALSE(value.ok());
  EXPECT_EQ(value.units, L"");
}

}  // namespace
