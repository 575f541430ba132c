#include "taskdeck_binding.h"

namespace task_relay {

namespace {

constexpr wchar_t kTaskdeckLibrary[] = L"taskdeck_plugin.dll";

}  // namespace

FARPROC TaskdeckBinding::Bind(const char* export_name) {
  if (!load_tried_) {
    load_tried_ = true;
    library_.reset(LoadLibraryW(kTaskdeckLibrary));
  }
  return library_ ? GetProcAddress(library_.get(), export_name) : nullptr;
}

TaskdeckForwardToRunningInstanceOfFunction TaskdeckBinding::ForwardToRunningInstanceOf() {
  return reinterpret_cast<TaskdeckForwardToRunningInstanceOfFunction>(
      Bind("TaskdeckForwardToRunningInstanceOf"));
}

TaskdeckGetLaunchArgumentFunction TaskdeckBinding::GetLaunchArgument() {
  return reinterpret_cast<TaskdeckGetLaunchArgumentFunction>(Bind("TaskdeckGetLaunchArgument"));
}

}  // namespace task_relay
