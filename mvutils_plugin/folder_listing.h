// One listing of an install folder, which rules out the file names it cannot
// hold without asking the file system for each.
#ifndef MVUTILS_PLUGIN_FOLDER_LISTING_H_
#define MVUTILS_PLUGIN_FOLDER_LISTING_H_

#include <string>
#include <unordered_set>
#include <vector>

namespace mvutils {

// Answers true for a file name that only a directory entry of its own length
// can match, unit for unit, ASCII letters in either case: runs of letters,
// digits, '-' and '_' joined by single dots, and no device name. The file
// system gives such a name no other meaning (no trailing dots or blanks to
// drop, no wildcard, stream, short-name or device alias), so a folder whose
// listing has no such entry does not hold it.
bool IsListableName(const std::wstring& name);

// Holds the entries of one folder, long and short names. A folder that is not
// there holds nothing; one that cannot be listed otherwise, or is too big,
// rules nothing out.
class FolderListing {
 public:
  explicit FolderListing(const std::wstring& folder);

  // Answers false only when no entry can be the file name (see
  // IsListableName): none of the same length equals it, ASCII letters without
  // case, where any unit outside ASCII counts as equal. Takes the name with
  // its ASCII letters in lower case (platform::AsciiLower), as a caller that
  // asks many listings for one name makes it once.
  bool MayHold(const std::wstring& lower_name) const;

 private:
  void Add(const wchar_t* name);

  bool listed_ = false;
  std::unordered_set<std::wstring> plain_;  // entries of ASCII units only
  std::vector<std::wstring> wide_;          // the others
};

}  // namespace mvutils

#endif  // MVUTILS_PLUGIN_FOLDER_LISTING_H_
