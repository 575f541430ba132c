// Text rules on Windows paths: no file system calls except where a function
// says so.
#ifndef PLATFORM_PATH_HELPERS_H_
#define PLATFORM_PATH_HELPERS_H_

#include <string>

namespace platform {

// Returns the text of path after its last backslash or slash; the whole text
// when it has none.
std::wstring FileNameOf(const std::wstring& path);

// Returns the file name of path without its last extension.
std::wstring FileStem(const std::wstring& path);

// Returns the folder of path under the usual path grammar, without a trailing
// separator; keeps roots ("X:\", "X:", "\\server\share\", "\") whole.
std::wstring ParentFolder(const std::wstring& path);

// Returns text with its ASCII letters in lower case and every other unit
// unchanged: file names of running processes and of listed folders are
// compared so.
std::wstring AsciiLower(std::wstring text);

// Returns the text inside one pair of double quotes around all of it; else
// text unchanged.
std::wstring StripQuotes(const std::wstring& text);

// Returns an icon reference ("file,3", "file,-101", "file,") without its
// index; keeps a text whose part after the last comma is no index whole.
std::wstring StripIconIndex(const std::wstring& icon_reference);

// Answers true when path lies under windows_folder's System32, SysWOW64 or
// SystemApps (letter case ignored; a folder whose name only begins so counts
// too).
bool IsSystemPathUnder(const std::wstring& path, const std::wstring& windows_folder);
// Answers the same against this system's Windows folder, and true when that
// is unknown.
bool IsSystemPath(const std::wstring& path);

}  // namespace platform

#endif  // PLATFORM_PATH_HELPERS_H_
