// The path rules, one table per rule; the plug-ins' own tests cover them
// again through their entries.
#include "platform/path_helpers.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  const wchar_t* input;
  const wchar_t* expected;
};

void ExpectRule(std::wstring (*rule)(const std::wstring&), const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(rule(c.input), c.expected) << c.input;
}

TEST(PathHelpers, FileNameAndStem) {
  ExpectRule(platform::FileNameOf, {{L"C:\\A\\b.exe", L"b.exe"},
                                    {L"C:\\A/mixed\\c.exe", L"c.exe"},
                                    {L"bare", L"bare"},
                                    {L"C:\\dir\\", L""}});
  ExpectRule(platform::FileStem, {{L"C:\\A\\b.c.exe", L"b.c"},
                                  {L"C:\\A\\.hidden", L""},
                                  {L"C:\\dotted.dir\\tool", L"tool"},
                                  {L"", L""}});
}

TEST(PathHelpers, ParentFolderKeepsRootsWhole) {
  ExpectRule(platform::ParentFolder,
             {{L"C:\\Program Files\\Mirovel\\a.exe", L"C:\\Program Files\\Mirovel"},
              {L"C:\\dir\\\\a.exe", L"C:\\dir"},
              {L"C:\\a.exe", L"C:\\"},
              {L"C:a.exe", L"C:"},
              {L"\\\\server\\share\\a.exe", L"\\\\server\\share\\"},
              {L"\\\\server\\share", L"\\\\server\\share"},
              {L"\\a.exe", L"\\"},
              {L"a.exe", L""}});
}

TEST(PathHelpers, ParentFolderDropsTheLastElementButNeverTheRoot) {
  ExpectRule(platform::ParentFolder,
             {{L"C:\\Program Files\\Mirovel\\Mirovel.V2.exe", L"C:\\Program Files\\Mirovel"},
              {L"C:\\dir\\\\a.exe", L"C:\\dir"},
              {L"C:\\a.exe", L"C:\\"},
              {L"\\\\server\\share\\a.exe", L"\\\\server\\share\\"},
              {L"\\\\server\\share\\dir\\a.exe", L"\\\\server\\share\\dir"}});
}

TEST(PathHelpers, AsciiLowerFoldsOnlyAsciiLetters) {
  ExpectRule([](const std::wstring& text) { return platform::AsciiLower(text); },
             {{L"Notepad.EXE", L"notepad.exe"},
              {L"AZ@[`az{", L"az@[`az{"},
              {L"\u00C4RGER.exe", L"\u00C4rger.exe"},
              {L"\u0130I.exe", L"\u0130i.exe"},
              {L"", L""}});
  EXPECT_EQ(platform::AsciiLower(std::wstring(L"A\0B", 3)), std::wstring(L"a\0b", 3));
}

TEST(PathHelpers, QuotesAndIconIndexes) {
  ExpectRule(
      platform::StripQuotes,
      {{L"\"C:\\a b\\c.exe\"", L"C:\\a b\\c.exe"}, {L"\"", L"\""}, {L"\"\"x\"\"", L"\"x\""}});
  ExpectRule(platform::StripIconIndex, {{L"C:\\a\\b.exe,0", L"C:\\a\\b.exe"},
                                        {L"C:\\a\\b.exe,-101", L"C:\\a\\b.exe"},
                                        {L"C:\\a\\b.exe,", L"C:\\a\\b.exe"},
                                        {L"C:\\a\\b.exe,-", L"C:\\a\\b.exe,-"},
                                        {L"C:\\a\\b.exe,1a", L"C:\\a\\b.exe,1a"},
                                        {L"C:\\a,1\\c.exe,2", L"C:\\a,1\\c.exe"}});
}

TEST(PathHelpers, SystemFolders) {
  EXPECT_TRUE(platform::IsSystemPathUnder(L"c:\\windows\\system32\\a.exe", L"C:\\Windows"));
  EXPECT_TRUE(platform::IsSystemPathUnder(L"C:\\Windows\\SysWOW64x\\a.exe", L"C:\\Windows"));
  EXPECT_TRUE(platform::IsSystemPathUnder(L"C:\\Windows\\SystemApps\\a.exe", L"C:\\Windows"));
  EXPECT_FALSE(platform::IsSystemPathUnder(L"C:\\Windows\\notepad.exe", L"C:\\Windows"));
  EXPECT_FALSE(platform::IsSystemPathUnder(L"D:\\Windows\\System32\\a.exe", L"C:\\Windows"));
  wchar_t windows_folder[MAX_PATH] = {};
  const UINT length = GetWindowsDirectoryW(windows_folder, MAX_PATH);
  ASSERT_GT(length, 0u);
  EXPECT_TRUE(platform::IsSystemPath(std::wstring(windows_folder, length) + L"\\system32\\a.exe"));
  EXPECT_FALSE(platform::IsSystemPath(L"Z:\\elsewhere\\a.exe"));
}

}  // namespace
