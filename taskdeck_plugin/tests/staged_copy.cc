#include "staged_copy.h"

#include <windows.h>

#include <test_support/wine_paths.h>

#include <algorithm>

namespace taskdeck_test {

namespace {

bool CopyFolderFiles(const std::wstring& from, const std::wstring& to,
                     const std::wstring& relative_prefix, const std::vector<std::wstring>& omit) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((from + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool copied = true;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::wstring relative = relative_prefix + found.cFileName;
    if (std::find(omit.begin(), omit.end(), relative) != omit.end()) continue;
    copied = copied && CopyFileW((from + found.cFileName).c_str(), (to + found.cFileName).c_str(),
                                 FALSE) != 0;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return copied;
}

}  // namespace

StagedCopy::StagedCopy(const std::wstring& name, const std::vector<std::wstring>& omit) {
  const std::wstring stage = test_support::StageDir();
  const std::wstring folder = test_support::MakeTempDir(name);
  if (stage.empty() || folder.empty()) return;
  folder_ = folder;
  if (!CopyFolderFiles(stage, folder_, L"", omit) ||
      !CreateDirectoryW((folder_ + L"tools").c_str(), nullptr) ||
      !CopyFolderFiles(stage + L"tools\\", folder_ + L"tools\\", L"tools\\", omit)) {
    test_support::RemoveTree(folder_);
    folder_.clear();
  }
}

StagedCopy::~StagedCopy() { test_support::RemoveTree(folder_); }

bool StagedCopy::Put(const std::wstring& source, const std::wstring& relative_name) const {
  return !folder_.empty() && CopyFileW(source.c_str(), (folder_ + relative_name).c_str(), FALSE);
}

}  // namespace taskdeck_test
