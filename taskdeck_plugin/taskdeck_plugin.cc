#include "taskdeck_plugin.h"

#include <flutter/standard_method_codec.h>
#include <method_entries/encodable_in_place.h>
#include <method_entries/guarded_call.h>
#include <method_entries/window_proc_delegate.h>

#include "forwarding_message.h"
#include "launch_argument.h"
#include "method_table.h"

namespace taskdeck {

namespace {

using flutter::EncodableValue;

constexpr char kChannelName[] = "taskdeck";

// Brings a window to the front as a user would expect from a second launch.
void BringForward(HWND window) {
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
}

}  // namespace

// static
void TaskdeckPlugin::RegisterWithRegistrar(flutter::PluginRegistrarWindows* registrar) {
  auto channel = std::make_unique<Channel>(registrar->messenger(), kChannelName,
                                           &flutter::StandardMethodCodec::GetInstance());
  auto plugin = std::make_unique<TaskdeckPlugin>(registrar, std::move(channel));
  TaskdeckPlugin* plugin_pointer = plugin.get();
  // Hands the plug-in to the registrar before anything points at it: should
  // adding fail (out of memory), the plug-in is gone and nothing was bound.
  registrar->AddPlugin(std::move(plugin));
  plugin_pointer->Bind();
}

TaskdeckPlugin::TaskdeckPlugin(flutter::PluginRegistrarWindows* registrar,
                               std::unique_ptr<Channel> channel)
    : registrar_(registrar), channel_(std::move(channel)) {
  const std::string launch_action = ReadLaunchAction();
  if (!launch_action.empty()) pending_actions_.push_back(launch_action);
}

TaskdeckPlugin::~TaskdeckPlugin() {
  // Leaves the channel's handler alone: the registrar destroys its plug-ins
  // at engine shutdown, when the messenger reaches no engine any more, and
  // unbinding the handler would call into the stopped engine. Unregisters the
  // delegate, which belongs to the registrar, still whole.
  if (window_proc_id_ != method_entries::kNoDelegateId) {
    registrar_->UnregisterTopLevelWindowProcDelegate(window_proc_id_);
  }
}

void TaskdeckPlugin::Bind() {
  channel_->SetMethodCallHandler(
      [this](const auto& call, auto result) { OnMethodCall(call, std::move(result)); });
  try {
    window_proc_id_ = method_entries::RegisterWindowProcDelegate(
        *registrar_,
        [this](HWND window, UINT message, WPARAM wparam, LPARAM lparam) -> std::optional<LRESULT> {
          // Catches everything the delegate throws, since Flutter's wrapper
          // catches nothing: out of memory while delivering, the message goes
          // on to the other delegates and the host.
          try {
            return OnWindowMessage(window, message, wparam, lparam);
          } catch (...) {
            return std::nullopt;
          }
        });
  } catch (...) {
    // Fails the registration whole, while the engine still runs: the plug-in
    // stays with its registrar, unused.
    channel_->SetMethodCallHandler(nullptr);
    throw;
  }
}

void TaskdeckPlugin::OnMethodCall(const flutter::MethodCall<EncodableValue>& method_call,
                                  std::unique_ptr<flutter::MethodResult<EncodableValue>> result) {
  // Runs the handler's one guard, which gives every answer.
  method_entries::AnswerCall(kMethodTable, kGuardFallbacks, *this, method_call, *result);
}

std::optional<LRESULT> TaskdeckPlugin::OnWindowMessage(HWND window, UINT message, WPARAM,
                                                       LPARAM lparam) {
  const COPYDATASTRUCT* data = AsForwardMessage(message, lparam);
  if (data == nullptr) return std::nullopt;
  BringForward(window);
  // Delivers only a valid action: an empty or malformed payload only brings
  // the window forward.
  if (std::optional<std::string> action = ForwardedAction(*data)) DeliverAction(*action);
  return 1;
}

void TaskdeckPlugin::AllowCopyDataMessages() {
  flutter::FlutterView* view = registrar_->GetView();
  if (view == nullptr) return;
  HWND root = GetAncestor(view->GetNativeWindow(), GA_ROOT);
  if (root == nullptr) return;
  ChangeWindowMessageFilterEx(root, WM_COPYDATA, MSGFLT_ALLOW, nullptr);
}

void TaskdeckPlugin::MarkReady() noexcept {
  ready_ = true;
  pending_actions_.clear();
}

void TaskdeckPlugin::DeliverAction(const std::string& action) {
  if (!ready_) {
    pending_actions_.push_back(action);
    return;
  }
  channel_->InvokeMethod(
      "action", std::make_unique<EncodableValue>(method_entries::EncodableInPlace(action)));
}

}  // namespace taskdeck
