// Text rules on Windows paths: no file system calls except where a function
// says so.
#ifndef PLATFORM_PATH_HELPERS_H_
#define PLATFORM_PATH_HELPERS_H_

#include <string>

namespace platform {

// The text after the last backslash or slash; the whole text when none.
std::wstring FileNameOf(const std::wstring& path);

// The file name without its last extension.
std::wstring FileStem(const std::wstring& path);

// The folder of path under the usual path grammar, without a trailing
// separator; roots ("X:\", "X:", "\\server\share\", "\") stay whole.
std::wstring ParentFolder(const std::wstring& path);

// Returns text with its ASCII letters in lower case and every other unit
// unchanged: file names of running processes and of listed folders are
// compared so.
std::wstring AsciiLower(std::wstring text);

// The text inside one pair of double quotes around all of it; else the text.
std::wstring StripQuotes(const std::wstring& text);

// An icon reference ("file,3", "file,-101", "file,") without its index; a
// text whose part after the last comma is no index stays whole.
std::wstring StripIconIndex(const std::wstring& icon_reference);

// True when path lies under windows_folder's System32, SysWOW64 or
// SystemApps (letter case ignored; a folder whose name only begins so counts
// too).
bool IsSystemPathUnder(const std::wstring& path, const std::wstring& windows_folder);
// The same against this system's Windows folder; true when that is unknown.
bool IsSystemPath(const std::wstring& path);

}  // namespace platform

#endif  // PLATFORM_PATH_HELPERS_H_
