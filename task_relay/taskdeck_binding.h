// The two exports of taskdeck_plugin.dll the relay uses, bound at their
// first use so that the library is looked up only after the relay has
// pointed the DLL search at the application folder.
#ifndef TASK_RELAY_TASKDECK_BINDING_H_
#define TASK_RELAY_TASKDECK_BINDING_H_

#include <taskdeck_plugin/taskdeck_plugin_c_api.h>
#include <win_resources/scoped_handles.h>

namespace task_relay {

class TaskdeckBinding {
 public:
  TaskdeckBinding() = default;
  TaskdeckBinding(const TaskdeckBinding&) = delete;
  TaskdeckBinding& operator=(const TaskdeckBinding&) = delete;

  // Each returns its export, or null when the library or the export cannot be
  // bound.
  TaskdeckForwardToRunningInstanceOfFunction ForwardToRunningInstanceOf();
  TaskdeckGetLaunchArgumentFunction GetLaunchArgument();

 private:
  FARPROC Bind(const char* export_name);

  win_resources::ScopedLibrary library_;
  bool load_tried_ = false;
};

}  // namespace task_relay

#endif  // TASK_RELAY_TASKDECK_BINDING_H_
