// Icons of real files through Wine's shell and GDI+.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include <test_support/wine_paths.h>
#include <win_constants/gdiplus.h>

#include "icon_encoder.h"
#include "icon_png_check.h"
#include "inventory_test_support.h"

namespace mvutils {
namespace {

class IconEncoderTest : public ::testing::Test {
 protected:
  // The plug-in starts GDI+ for the process; so does this suite.
  static void SetUpTestSuite() {
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token_, &input, nullptr);
  }
  static void TearDownTestSuite() { Gdiplus::GdiplusShutdown(token_); }

  static ULONG_PTR token_;
};
ULONG_PTR IconEncoderTest::token_ = 0;

// The libraries that a DLL's import table names, in lower case.
std::vector<std::string> ImportedLibraries(const std::wstring& dll) {
  std::vector<std::string> names;
  // Mapped as an image, its imports unresolved and its code not run.
  HMODULE module = LoadLibraryExW(dll.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  if (module == nullptr) return names;
  const auto* base = reinterpret_cast<const BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (const auto* entry =
           reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       imports.VirtualAddress != 0 && entry->Name != 0; ++entry) {
    std::string name = reinterpret_cast<const char*>(base + entry->Name);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    names.push_back(name);
  }
  FreeLibrary(module);
  return names;
}

std::wstring WindowsFile(const wchar_t* name) {
  wchar_t windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  return std::wstring(windows) + L"\\" + name;
}

TEST_F(IconEncoderTest, FilesWithIconsGiveWhole256PixelPngs) {
  const std::wstring paths[] = {
      inventory_test::FixturePath(L"inventory_fixture_described.exe"),
      WindowsFile(L"notepad.exe"),
  };
  for (const std::wstring& path : paths) {
    const std::string text = GetFileIconBase64(path);
    ASSERT_FALSE(text.empty()) << path;
    EXPECT_EQ(text.find_first_not_of(kBase64Alphabet), text.find('='))
        << path << ": only alphabet characters before the padding";
    const std::vector<std::uint8_t> png = inventory_test::DecodeBase64(text);
    ASSERT_FALSE(png.empty()) << path << ": not valid base64";
    const inventory_test::PngFacts facts = inventory_test::ReadPngFacts(png);
    EXPECT_TRUE(facts.signature) << path;
    EXPECT_TRUE(facts.ends_with_iend) << path;
    EXPECT_EQ(facts.width, 256u) << path;
    EXPECT_EQ(facts.height, 256u) << path;
  }
}

// The icon function is shell32's ordinal 6, bound when an icon is asked for:
// the plug-in imports nothing from shell32, so a shell32 without it cannot
// keep the plug-in from loading (only the icon fails), and ordinal 6 is the
// function of that name.
TEST_F(IconEncoderTest, IconFunctionIsShell32Ordinal6BoundAtRunTime) {
  const std::vector<std::string> imports =
      ImportedLibraries(test_support::ExecutableDir() + L"mvutils_plugin.dll");
  ASSERT_NE(std::find(imports.begin(), imports.end(), "kernel32.dll"), imports.end())
      << "the import table was not read";
  EXPECT_EQ(std::find(imports.begin(), imports.end(), "shell32.dll"), imports.end());

  HMODULE shell32 = LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  ASSERT_NE(shell32, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(shell32, MAKEINTRESOURCEA(6))),
            reinterpret_cast<void*>(GetProcAddress(shell32, "SHDefExtractIconW")));
  FreeLibrary(shell32);
}

TEST_F(IconEncoderTest, NoIconGivesEmptyText) {
  const std::wstring paths[] = {
      inventory_test::FixturePath(L"inventory_fixture_plain.exe"),  // no icon resource
      inventory_test::FixturePath(L"no_such_file.exe"),
      L"",
      // A NUL ends the text for the shell, which would then name notepad.
      WindowsFile(L"notepad.exe") + L'\0' + L"junk",
  };
  for (const std::wstring& path : paths) {
    EXPECT_EQ(GetFileIconBase64(path), "") << path;
    EXPECT_TRUE(ExtractIconPng(path).empty()) << path;
  }
}

}  // namespace
}  // namespace mvutils
