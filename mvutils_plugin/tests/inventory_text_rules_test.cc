// The pure text rules of the inventory and the resolver, as tables.
#include <gtest/gtest.h>
#include <platform/path_helpers.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app_resolver.h"
#include "icon_encoder.h"
#include "process_inventory.h"

namespace mvutils {
namespace {

// One row of a text rule's table. Both members point at string literals, so a row owns nothing,
// and the tables may be built as temporaries in the call.
struct TextCase {
  const wchar_t* input;
  const wchar_t* expected;
};

using TextRule = std::wstring (*)(const std::wstring&);

// Runs rule on each input and compares the returned text with the expected one. EXPECT_EQ rather
// than ASSERT_EQ lets the remaining rows run after a mismatch, and the message names the rule and
// the input, since all rows share one source line.
void ExpectRule(const char* rule_name, TextRule rule, const std::vector<TextCase>& cases) {
  for (const TextCase& c : cases) {
    EXPECT_EQ(rule(c.input), c.expected) << rule_name << " of \"" << c.input << "\"";
  }
}

// Either slash ends the folder part, and only the last dot of the file name cuts it: "b.c.exe"
// leaves "b.c". A dot in a folder name does not count, a name that begins with its only dot has an
// empty stem, and so has a path that ends in a slash.
TEST(InventoryTextRules, FileStem) {
  ExpectRule("FileStem", platform::FileStem,
             {
                 {L"C:\\A\\b.c.exe", L"b.c"},
                 {L"C:\\A\\.hidden", L""},
                 {L"name", L"name"},
                 {L"C:\\dir\\", L""},
                 {L"C:\\x\\tool.exe", L"tool"},
                 {L"C:/x/y/tool.exe", L"tool"},
                 {L"C:\\dotted.dir\\tool", L"tool"},
                 {L"", L""},
             });
}

// The last separator of either kind decides, so a path mixing both still gives "c.exe". Without a
// separator the whole input is the name.
TEST(InventoryTextRules, FileNameOf) {
  ExpectRule("FileNameOf", platform::FileNameOf,
             {
                 {L"C:\\A\\b.exe", L"b.exe"},
                 {L"C:/A/b.exe", L"b.exe"},
                 {L"C:\\A/mixed\\c.exe", L"c.exe"},
                 {L"bare", L"bare"},
                 {L"C:\\dir\\", L""},
             });
}

// The blanks are space, tab, carriage return and line feed, taken from both ends only. The
// no-break space row fails if the rule is widened to Unicode white space.
TEST(InventoryTextRules, TrimWhitespace) {
  ExpectRule("TrimWhitespace", TrimWhitespace,
             {
                 {L"  a b  ", L"a b"},
                 {L"\t\r\n a \n", L"a"},
                 {L" \t\r\n", L""},
                 {L"", L""},
                 {L"\u00a0a\u00a0", L"\u00a0a\u00a0"},  // only the four blanks
             });
}

// Quotes go only when both ends have one. A lone quote character is not its own partner and stays,
// and blanks inside the pair are kept.
TEST(InventoryTextRules, StripQuotes) {
  ExpectRule("StripQuotes", platform::StripQuotes,
             {
                 {L"\"C:\\a b\\c.exe\"", L"C:\\a b\\c.exe"},
                 {L"\"\"", L""},
                 {L"\"", L"\""},
                 {L"\"open", L"\"open"},
                 {L"\"\"x\"\"", L"\"x\""},  // one pair only
                 {L"\" padded \"", L" padded "},
             });
}

// The suffix is the last comma with an optional minus and digits up to the end. A bare comma goes
// too, but ",-" stays, as does anything with a letter in it. In "C:\a,1\c.exe,2" only ",2" goes,
// because the earlier comma belongs to the folder.
TEST(InventoryTextRules, StripIconIndex) {
  ExpectRule("StripIconIndex", platform::StripIconIndex,
             {
                 {L"C:\\a\\b.exe,0", L"C:\\a\\b.exe"},
                 {L"\"C:\\a\\b.exe\",0", L"\"C:\\a\\b.exe\""},
                 {L"C:\\a\\b.exe,-101", L"C:\\a\\b.exe"},
                 {L"C:\\a\\b.exe,", L"C:\\a\\b.exe"},
                 {L"C:\\a\\b.exe,-", L"C:\\a\\b.exe,-"},
                 {L"C:\\a\\b.exe,icon", L"C:\\a\\b.exe,icon"},
                 {L"C:\\a\\b.exe,1a", L"C:\\a\\b.exe,1a"},
                 {L"C:\\a,b\\c.exe", L"C:\\a,b\\c.exe"},
                 {L"C:\\a,1\\c.exe,2", L"C:\\a,1\\c.exe"},
                 {L"C:\\a\\b.exe", L"C:\\a\\b.exe"},
             });
}

TEST(InventoryTextRules, ToLowerWide) {
  ExpectRule("ToLowerWide", ToLowerWide,
             {
                 {L"Chrome.EXE", L"chrome.exe"},
                 {L"already", L"already"},
                 {L"", L""},
             });
}

// The Windows folder is passed in, so the result does not depend on the machine. Letter case is
// ignored, the folder itself counts without a trailing slash, and the drive must match.
TEST(InventoryTextRules, SystemFolders) {
  struct Case {
    const wchar_t* path;
    bool is_system;
  };
  const Case cases[] = {
      {L"C:\\WINDOWS\\system32\\svchost.exe", true},
      {L"C:\\Windows\\SysWOW64\\a.exe", true},
      {L"C:\\Windows\\SystemApps\\a.exe", true},
      {L"C:\\Windows\\SystemAppsX\\a.exe", true},  // prefix only
      {L"C:\\Windows\\System32", true},
      {L"C:\\Windows\\explorer.exe", false},
      {L"C:\\Windows\\System\\a.exe", false},
      {L"D:\\Windows\\System32\\a.exe", false},
      {L"C:\\Program Files\\a.exe", false},
      {L"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::IsSystemPathUnder(c.path, L"C:\\Windows"), c.is_system) << c.path;
  }
}

// Names compare whole and with their letter case: "System" is never listed, while "system" and
// "System.exe" are not covered by the rule.
TEST(InventoryTextRules, NeverListedNames) {
  struct Case {
    const wchar_t* name;
    bool never_listed;
  };
  const Case cases[] = {
      {L"[System Process]", true}, {L"System", true},      {L"Mirovel.V2.exe", true},
      {L"mvservice.exe", true},    {L"system", false},     {L"mirovel.v2.exe", false},
      {L"MVService.exe", false},   {L"System.exe", false}, {L"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNeverListedName(c.name), c.never_listed) << c.name;
  }
}

// The rows cover each remainder of the length by three. One byte, "a" (0x61), splits into the
// six-bit values 24 and 16, giving "YQ" and two padding signs; two bytes need one sign. The last
// row is given its length of 5 because it holds a zero byte, at which a plain literal would end.
TEST(InventoryTextRules, Base64Encode) {
  struct Case {
    std::string bytes;
    const char* expected;
  };
  const Case cases[] = {
      {"abc", "YWJj"}, {"a", "YQ=="},          {"ab", "YWI="},
      {"", ""},        {"foobar", "Zm9vYmFy"}, {std::string("\xff\xfe\x00\x3e\x3f", 5), "//4APj8="},
  };
  for (const Case& c : cases) {
    // The bytes are copied by iterator range, so an embedded zero reaches the encoder like any
    // other byte.
    EXPECT_EQ(Base64Encode(std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end())), c.expected)
        << "\"" << c.bytes << "\"";
  }
}

}  // namespace
}  // namespace mvutils
