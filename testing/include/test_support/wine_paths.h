// Where the staged installation and the source tree are, as Windows paths.
#ifndef TESTING_TEST_SUPPORT_WINE_PATHS_H_
#define TESTING_TEST_SUPPORT_WINE_PATHS_H_

#include <string>

namespace test_support {

// A Linux path as Wine shows it: Z: followed by the path with backslashes.
std::wstring ToWindowsPath(const std::string& unix_path);

// The staged layout that ./dev test wrote (MIROVEL_STAGE_DIR), ending in a
// backslash. Empty when the variable is not set.
std::wstring StageDir();

// The source tree (MIROVEL_ROOT), ending in a backslash.
std::wstring SourceDir();

// The folder of the running test executable, ending in a backslash.
std::wstring ExecutableDir();

// A fresh empty folder under the temporary folder, ending in a backslash.
std::wstring MakeTempDir(const std::wstring& prefix);

// Deletes a folder and everything in it; missing is fine.
void RemoveTree(const std::wstring& folder);

}  // namespace test_support

#endif  // TESTING_TEST_SUPPORT_WINE_PATHS_H_
