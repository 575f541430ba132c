// The jump-list plug-in: the channel "taskdeck", the launch action of its
// own process and the tasks that other processes forward to the main window.
#ifndef TASKDECK_PLUGIN_TASKDECK_PLUGIN_H_
#define TASKDECK_PLUGIN_TASKDECK_PLUGIN_H_

#include <windows.h>

#include <flutter/encodable_value.h>
#include <flutter/method_call.h>
#include <flutter/method_channel.h>
#include <flutter/method_result.h>
#include <flutter/plugin_registrar_windows.h>
#include <method_entries/window_proc_delegate.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace taskdeck {

class TaskdeckPlugin : public flutter::Plugin {
 public:
  using Channel = flutter::MethodChannel<flutter::EncodableValue>;

  static void RegisterWithRegistrar(flutter::PluginRegistrarWindows* registrar);

  // Reads the launch action of this process and binds nothing; registrar owns
  // this object and outlives it.
  TaskdeckPlugin(flutter::PluginRegistrarWindows* registrar, std::unique_ptr<Channel> channel);
  // Unregisters the delegate; calls nothing on the messenger.
  ~TaskdeckPlugin() override;

  TaskdeckPlugin(const TaskdeckPlugin&) = delete;
  TaskdeckPlugin& operator=(const TaskdeckPlugin&) = delete;

  // Binds the channel's handler and a window delegate to this object, once
  // the registrar owns it; binds nothing when it throws.
  void Bind();

  // Answers the call exactly once, and lets nothing it throws escape.
  void OnMethodCall(const flutter::MethodCall<flutter::EncodableValue>& method_call,
                    std::unique_ptr<flutter::MethodResult<flutter::EncodableValue>> result);

  // Receives the top-level window's messages and handles only the forwarding
  // message.
  std::optional<LRESULT> OnWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  // Lets processes of lower integrity deliver the forwarding message. The
  // channel's entries (channel_entries.h) call this and the two below.
  void AllowCopyDataMessages();
  // Returns the tasks picked before the interface was ready, oldest first.
  const std::vector<std::string>& pending_actions() const { return pending_actions_; }
  // Records that the queue was handed over: from now on picked tasks go to
  // the interface as "action".
  void MarkReady() noexcept;

 private:
  // Sends "action" once the interface is ready, else queues the identifier.
  void DeliverAction(const std::string& action);

  flutter::PluginRegistrarWindows* registrar_;
  std::unique_ptr<Channel> channel_;
  // Holds the delegate's id once Bind registered it.
  int32_t window_proc_id_ = method_entries::kNoDelegateId;
  std::vector<std::string> pending_actions_;
  bool ready_ = false;
};

}  // namespace taskdeck

#endif  // TASKDECK_PLUGIN_TASKDECK_PLUGIN_H_
