#include "taskdeck_plugin.h"

#include <flutter/standard_method_codec.h>

#include <exception>

#include "forwarding_message.h"
#include "jump_list_builder.h"
#include "launch_argument.h"
#include "shortcut_items_parser.h"

namespace taskdeck {

namespace {

using flutter::EncodableList;
using flutter::EncodableValue;
using flutter::MethodResult;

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
  registrar->AddPlugin(std::make_unique<TaskdeckPlugin>(registrar, std::move(channel)));
}

TaskdeckPlugin::TaskdeckPlugin(flutter::PluginRegistrarWindows* registrar,
                               std::unique_ptr<Channel> channel)
    : registrar_(registrar), channel_(std::move(channel)) {
  channel_->SetMethodCallHandler([this](const auto& call, auto result) {
    // Nothing may escape into the host; an unanswered result is answered
    // by its destructor.
    try {
      OnMethodCall(call, std::move(result));
    } catch (const std::exception&) {
    }
  });
  window_proc_id_ = registrar_->RegisterTopLevelWindowProcDelegate(
      [this](HWND window, UINT message, WPARAM wparam, LPARAM lparam) -> std::optional<LRESULT> {
        try {
          return OnWindowMessage(window, message, wparam, lparam);
        } catch (const std::exception&) {
          return std::nullopt;
        }
      });
  const std::string launch_action = ReadLaunchAction();
  if (!launch_action.empty()) pending_actions_.push_back(launch_action);
}

TaskdeckPlugin::~TaskdeckPlugin() {
  registrar_->UnregisterTopLevelWindowProcDelegate(window_proc_id_);
}

void TaskdeckPlugin::OnMethodCall(const flutter::MethodCall<EncodableValue>& method_call,
                                  std::unique_ptr<MethodResult<EncodableValue>> result) {
  const std::string& method = method_call.method_name();
  if (method == "setItems") {
    SetItems(method_call.arguments(), *result);
  } else if (method == "ready") {
    Ready(*result);
  } else {
    result->NotImplemented();
  }
}

void TaskdeckPlugin::SetItems(const EncodableValue* argument,
                              MethodResult<EncodableValue>& result) {
  AllowCopyDataMessages();
  const std::optional<std::vector<ShortcutItem>> items = ParseShortcutItems(argument);
  if (!items) {
    result.Error("invalid_items", "Malformed shortcut list");
    return;
  }
  const HRESULT published = BuildJumpList(*items);
  if (FAILED(published)) {
    result.Error("jump_list_failed", "HRESULT " + std::to_string(static_cast<int32_t>(published)));
    return;
  }
  result.Success(EncodableValue(true));
}

void TaskdeckPlugin::Ready(MethodResult<EncodableValue>& result) {
  AllowCopyDataMessages();
  ready_ = true;
  EncodableList actions;
  actions.reserve(pending_actions_.size());
  for (std::string& action : pending_actions_) actions.emplace_back(std::move(action));
  pending_actions_.clear();
  result.Success(EncodableValue(std::move(actions)));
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

void TaskdeckPlugin::DeliverAction(const std::string& action) {
  if (!ready_) {
    pending_actions_.push_back(action);
    return;
  }
  channel_->InvokeMethod("action", std::make_unique<EncodableValue>(action));
}

}  // namespace taskdeck
