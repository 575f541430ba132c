#include "taskdeck_plugin.h"

#include <flutter/standard_method_codec.h>
#include <platform/guarded_entry_call.h>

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
  // Should adding fail (out of memory), the plug-in's destructor unbinds
  // what its constructor bound.
  registrar->AddPlugin(std::make_unique<TaskdeckPlugin>(registrar, std::move(channel)));
}

TaskdeckPlugin::TaskdeckPlugin(flutter::PluginRegistrarWindows* registrar,
                               std::unique_ptr<Channel> channel)
    : registrar_(registrar), channel_(std::move(channel)) {
  // Nothing may point at this object unless it is fully made: a constructor
  // that throws frees it without running the destructor. So the launch
  // action, which allocates, is read before anything is bound, and the
  // handler is unbound again if registering the delegate fails.
  const std::string launch_action = ReadLaunchAction();
  if (!launch_action.empty()) pending_actions_.push_back(launch_action);
  channel_->SetMethodCallHandler(
      [this](const auto& call, auto result) { OnMethodCall(call, std::move(result)); });
  try {
    window_proc_id_ = registrar_->RegisterTopLevelWindowProcDelegate(
        [this](HWND window, UINT message, WPARAM wparam, LPARAM lparam) -> std::optional<LRESULT> {
          // The delegate's one guard: Flutter's wrapper catches nothing.
          // Out of memory while delivering, the message goes on to the
          // other delegates and the host.
          try {
            return OnWindowMessage(window, message, wparam, lparam);
          } catch (...) {
            return std::nullopt;
          }
        });
  } catch (...) {
    channel_->SetMethodCallHandler(nullptr);
    throw;
  }
}

TaskdeckPlugin::~TaskdeckPlugin() {
  registrar_->UnregisterTopLevelWindowProcDelegate(window_proc_id_);
  // A handler stays bound after its channel object is gone; it must not
  // outlive the object it calls (a registrar that failed to take this
  // object destroys it at once).
  channel_->SetMethodCallHandler(nullptr);
}

void TaskdeckPlugin::OnMethodCall(const flutter::MethodCall<EncodableValue>& method_call,
                                  std::unique_ptr<MethodResult> result) {
  // The handler's one guard: Flutter's wrapper catches nothing, so nothing
  // may leave here. Each entry answers last, so an entry that throws has
  // not answered yet.
  platform::CallGuarded(kMethodTable, *this, method_call, *result, nullptr);
}

std::optional<LRESULT> TaskdeckPlugin::OnWindowMessage(HWND window, UINT message, WPARAM,
                                                       LPARAM lparam) {
  const COPYDATASTRUCT* data = AsForwardMessage(message, lparam);
  if (data == nullptr) return std::nullopt;
  BringForward(window);
  // An empty or malformed payload only brings the window forward.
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

void TaskdeckPlugin::MarkReady() {
  ready_ = true;
  pending_actions_.clear();
}

void TaskdeckPlugin::DeliverAction(const std::string& action) {
  if (!ready_) {
    pending_actions_.push_back(action);
    return;
  }
  channel_->InvokeMethod("action",
                         std::make_unique<EncodableValue>(std::in_place_type<std::string>, action));
}

}  // namespace taskdeck
