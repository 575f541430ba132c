#include "application_folder.h"

namespace task_relay {

std::wstring ApplicationFolder(const std::wstring& relay_path) {
  const size_t file_name = relay_path.rfind(L'\\');
  const std::wstring relay_folder =
      file_name == std::wstring::npos ? relay_path : relay_path.substr(0, file_name);
  const size_t folder_name = relay_folder.rfind(L'\\');
  if (folder_name == std::wstring::npos) return std::wstring();
  return relay_folder.substr(0, folder_name + 1);
}

}  // namespace task_relay
