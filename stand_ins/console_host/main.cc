// The console host: stands in for the Flutter client. Like a Flutter app's
// runner it creates the engine and its view controller through the
// embedding's C interface (our stand-in), registers the plug-ins beside it
// as the generated registrant does, puts the view into its main window and
// offers that window's messages to the engine first. It turns protocol lines
// on standard input into channel calls (see line_protocol.h). Standard output
// carries protocol lines only; standard error carries the plug-ins'
// diagnostic lines, each marked "log: " (debug_output_echo.h), unless the
// command line holds kNoLogArgument.
#include <windows.h>

#include <flutter_stand_in.h>
#include <platform/client_names.h>

#include <cstdio>
#include <cwchar>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "debug_output_echo.h"
#include "host_channel.h"
#include "line_protocol.h"
#include "plugin_libraries.h"

namespace console_host {
namespace {

using platform::kClientWindowClass;
using platform::kClientWindowTitle;
// Posted to the main window when input lines are waiting.
constexpr UINT kInputMessage = WM_APP + 0x51;
// Leaves the diagnostic lines off standard error.
constexpr wchar_t kNoLogArgument[] = L"--no-log";

bool HasArgument(int argc, wchar_t** argv, const wchar_t* argument) {
  for (int i = 1; i < argc; ++i) {
    if (std::wcscmp(argv[i], argument) == 0) return true;
  }
  return false;
}

void WriteLine(const std::string& line) {
  static HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// Lines read off the platform thread, handed over in order.
class InputQueue {
 public:
  void Push(std::string line) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(std::move(line));
  }
  void Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }
  // Takes what is waiting; *closed tells whether input has ended.
  std::deque<std::string> TakeAll(bool* closed) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::deque<std::string> taken;
    taken.swap(lines_);
    *closed = closed_;
    return taken;
  }

 private:
  std::mutex mutex_;
  std::deque<std::string> lines_;
  bool closed_ = false;
};

struct PendingCall {
  Request request;
  bool answered = false;
  std::string line;
};

class ConsoleHost {
 public:
  bool Start(HINSTANCE instance);
  int Run();

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  static void OnReply(const uint8_t* data, size_t size, void* user_data);
  static void OnInterfaceMessage(const char* channel, const uint8_t* message, size_t size,
                                 FlutterStandInReplyRef reply, void* user_data);
  void ReadInput();
  void ProcessInput();
  void Handle(const std::string& line);
  void FlushAnswers();
  void Finish();
  static void OnFirstFrame(void* user_data);

  HWND window_ = nullptr;
  FlutterDesktopViewControllerRef controller_ = nullptr;
  FlutterDesktopEngineRef engine_ = nullptr;
  HWND view_ = nullptr;
  InputQueue input_;
  std::deque<std::unique_ptr<PendingCall>> calls_;
  bool finished_ = false;
};

ConsoleHost* g_host = nullptr;

bool ConsoleHost::Start(HINSTANCE instance) {
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = kClientWindowClass;
  if (!RegisterClassExW(&window_class)) return false;

  // Shown once the first frame is drawn, as a Flutter runner does.
  window_ = CreateWindowExW(0, kClientWindowClass, kClientWindowTitle, WS_OVERLAPPEDWINDOW, 100,
                            100, 800, 600, nullptr, nullptr, instance, nullptr);
  if (window_ == nullptr) return false;
  RECT frame = {};
  GetClientRect(window_, &frame);

  const FlutterDesktopEngineProperties properties = {
      L"data\\flutter_assets", L"data\\icudtl.dat", L"data\\app.so", nullptr, 0, nullptr};
  FlutterDesktopEngineRef engine = FlutterDesktopEngineCreate(&properties);
  if (engine == nullptr) return false;
  // Takes the engine over, and runs it.
  controller_ = FlutterDesktopViewControllerCreate(frame.right - frame.left,
                                                   frame.bottom - frame.top, engine);
  if (controller_ == nullptr) return false;
  engine_ = FlutterDesktopViewControllerGetEngine(controller_);
  view_ = FlutterDesktopViewGetHWND(FlutterDesktopViewControllerGetView(controller_));
  FlutterStandInSetInterfaceCallback(engine_, OnInterfaceMessage, this);

  // The generated registrant runs before the view joins the window.
  RegisterPluginLibraries(engine_);

  SetParent(view_, window_);
  MoveWindow(view_, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
             TRUE);
  SetFocus(view_);
  FlutterDesktopEngineSetNextFrameCallback(engine_, OnFirstFrame, this);
  FlutterDesktopViewControllerForceRedraw(controller_);
  return true;
}

// static
void ConsoleHost::OnFirstFrame(void* user_data) {
  auto* host = static_cast<ConsoleHost*>(user_data);
  ShowWindow(host->window_, SW_SHOWNORMAL);
}

int ConsoleHost::Run() {
  std::thread reader([this] { ReadInput(); });
  reader.detach();  // blocked in ReadFile until input ends; the process exit ends it
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (!finished_) Finish();
  return 0;
}

void ConsoleHost::ReadInput() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  std::string pending;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(in, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    pending.append(buffer, read);
    size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      input_.Push(std::move(line));
      pending.erase(0, end + 1);
    }
    PostMessageW(window_, kInputMessage, 0, 0);
  }
  if (!pending.empty()) {
    if (pending.back() == '\r') pending.pop_back();
    input_.Push(std::move(pending));
  }
  input_.Close();
  PostMessageW(window_, kInputMessage, 0, 0);
}

void ConsoleHost::ProcessInput() {
  bool closed = false;
  std::deque<std::string> lines = input_.TakeAll(&closed);
  for (const std::string& line : lines) Handle(line);
  if (closed && !finished_) Finish();
}

void ConsoleHost::Handle(const std::string& line) {
  Request request = ParseRequestLine(line);
  if (request.kind == Request::Kind::kSkip) return;
  if (request.kind == Request::Kind::kError) {
    // Keeps its place among the answers.
    auto call = std::make_unique<PendingCall>();
    call->answered = true;
    call->line = FormatInputError(request.error);
    calls_.push_back(std::move(call));
    FlushAnswers();
    return;
  }
  calls_.push_back(std::make_unique<PendingCall>());
  PendingCall* call = calls_.back().get();
  call->request = std::move(request);
  if (call->request.channel == kHostChannel) {
    const std::vector<uint8_t> reply = AnswerHostCall(call->request.message);
    OnReply(reply.data(), reply.size(), call);
    return;
  }
  if (!FlutterStandInSendToPlugins(engine_, call->request.channel.c_str(),
                                   call->request.message.data(), call->request.message.size(),
                                   OnReply, call)) {
    call->answered = true;
    call->line = FormatNoReply(call->request);
  }
  FlushAnswers();
}

// static
void ConsoleHost::OnReply(const uint8_t* data, size_t size, void* user_data) {
  auto* call = static_cast<PendingCall*>(user_data);
  call->line = FormatAnswer(call->request, data, size);
  call->answered = true;
  g_host->FlushAnswers();
}

// static
void ConsoleHost::OnInterfaceMessage(const char* channel, const uint8_t* message, size_t size,
                                     FlutterStandInReplyRef reply, void* user_data) {
  auto* host = static_cast<ConsoleHost*>(user_data);
  WriteLine(FormatInvoke(channel, message, size));
  // The interface here has no handlers of its own: an empty answer.
  if (reply != nullptr) FlutterStandInRespondToPlugin(host->engine_, reply, nullptr, 0);
}

void ConsoleHost::FlushAnswers() {
  while (!calls_.empty() && calls_.front()->answered) {
    WriteLine(calls_.front()->line);
    calls_.pop_front();
  }
}

void ConsoleHost::Finish() {
  finished_ = true;
  for (const auto& call : calls_) {
    if (!call->answered) {
      call->answered = true;
      call->line = FormatNoReply(call->request);
    }
  }
  FlushAnswers();
  // Engine shutdown: the registrars, and with them the plug-ins, go while the
  // window is still there.
  FlutterDesktopViewControllerDestroy(controller_);
  controller_ = nullptr;
  engine_ = nullptr;
  view_ = nullptr;
  DestroyWindow(window_);
}

// static
LRESULT CALLBACK ConsoleHost::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // The engine and the plug-ins' delegates see every message first.
  if (g_host != nullptr && g_host->controller_ != nullptr) {
    LRESULT result = 0;
    if (FlutterDesktopViewControllerHandleTopLevelWindowProc(g_host->controller_, hwnd, message,
                                                             wparam, lparam, &result)) {
      return result;
    }
  }
  switch (message) {
    case WM_FONTCHANGE:
      if (g_host != nullptr && g_host->engine_ != nullptr) {
        FlutterDesktopEngineReloadSystemFonts(g_host->engine_);
      }
      return 0;
    case WM_SIZE:
      if (g_host != nullptr && g_host->view_ != nullptr) {
        RECT client = {};
        GetClientRect(hwnd, &client);
        MoveWindow(g_host->view_, client.left, client.top, client.right - client.left,
                   client.bottom - client.top, TRUE);
      }
      return 0;
    case kInputMessage:
      if (g_host != nullptr) g_host->ProcessInput();
      return 0;
    case WM_CLOSE:
      if (g_host != nullptr && !g_host->finished_) g_host->Finish();
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

}  // namespace
}  // namespace console_host

int wmain(int argc, wchar_t** argv) {
  // Before the plug-ins load, so that every line they write is shown.
  if (!console_host::HasArgument(argc, argv, console_host::kNoLogArgument)) {
    console_host::StartDebugOutputEcho(GetStdHandle(STD_ERROR_HANDLE));
  }
  HINSTANCE instance = GetModuleHandleW(nullptr);
  console_host::ConsoleHost host;
  console_host::g_host = &host;
  if (!host.Start(instance)) {
    const DWORD error = GetLastError();
    console_host::StopDebugOutputEcho();
    std::fprintf(stderr, "console host: cannot create the main window (error %lu)\n", error);
    return 2;
  }
  const int exit_code = host.Run();
  console_host::StopDebugOutputEcho();
  // A use of the embedding that a real one would refuse or crash on fails
  // the run, so that tests of the staged client notice it.
  if (FlutterStandInMisuseCount() != 0) {
    std::fprintf(stderr, "console host: the embedding was misused %d time(s)\n",
                 FlutterStandInMisuseCount());
    return 3;
  }
  return exit_code;
}
