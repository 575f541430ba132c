// The relay in copies of the staged layout, with real clients (the console
// host) running or not, as a jump-list task would start it.
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>
#include <test_support/console_session.h>
#include <test_support/wine_paths.h>
#include <win_resources/scoped_handles.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cwctype>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client_processes.h"
#include "staged_copy.h"

namespace {

using nlohmann::json;
using taskdeck_test::ClientProcessesAt;
using taskdeck_test::RunToEnd;
using taskdeck_test::StagedCopy;
using test_support::ConsoleOptions;
using test_support::ConsoleSession;

constexpr DWORD kNoInvokeWaitMs = 500;

json Action(const char* action) {
  return json{{"channel", "taskdeck"}, {"invoke", "action"}, {"arguments", action}};
}

std::wstring Uppercase(std::wstring text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
  return text;
}

std::wstring WithoutTrailingBackslash(std::wstring path) {
  if (!path.empty() && path.back() == L'\\') path.pop_back();
  return path;
}

// A client started from path, ready for actions.
std::unique_ptr<ConsoleSession> StartReadyClient(const std::wstring& path) {
  ConsoleOptions options;
  options.executable = path;
  auto client = std::make_unique<ConsoleSession>(options);
  if (client->WaitForMainWindow() == nullptr) return nullptr;
  if (client->Call("taskdeck ready") !=
      json{{"channel", "taskdeck"}, {"method", "ready"}, {"success", json::array()}}) {
    return nullptr;
  }
  return client;
}

// How the launch recorder (in place of the client) was started.
struct LaunchRecord {
  std::wstring program;
  std::vector<std::wstring> arguments;
  std::wstring working_directory;
};

// Waits for the record and for the recorder to end, or gives up after
// timeout_ms: the record appears by a rename, and until the recorder has
// closed the handle of that rename the record cannot be opened without
// sharing deletion (Wine answers a sharing violation), nor deleted for good.
// Says why when the record is there but cannot be had.
std::optional<LaunchRecord> WaitForLaunchRecord(const StagedCopy& layout, DWORD timeout_ms) {
  const std::wstring path = layout.folder() + L"launch_record.txt";
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  while (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES ||
         !taskdeck_test::ProcessesRunningFrom(layout.client()).empty()) {
    if (GetTickCount64() >= deadline) {
      if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        ADD_FAILURE() << "the launch record is there, but its recorder still runs after "
                      << timeout_ms << " ms";
      }
      return std::nullopt;
    }
    Sleep(20);
  }
  win_resources::ScopedFileHandle file(
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) {
    ADD_FAILURE() << "the launch record cannot be opened: Windows code " << GetLastError();
    return std::nullopt;
  }
  std::wstring text(8192, L'\0');
  DWORD read = 0;
  ReadFile(file.get(), &text[0], static_cast<DWORD>(text.size() * sizeof(wchar_t)), &read, nullptr);
  text.resize(read / sizeof(wchar_t));
  file.reset();
  // A record left behind would be read as the next launch's.
  if (!DeleteFileW(path.c_str())) {
    ADD_FAILURE() << "the launch record cannot be deleted: Windows code " << GetLastError();
    return std::nullopt;
  }

  const size_t line_end = text.find(L'\n');
  if (line_end == std::wstring::npos) return std::nullopt;
  LaunchRecord record;
  record.working_directory = text.substr(line_end + 1, text.size() - line_end - 2);
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(text.substr(0, line_end).c_str(), &count);
  if (arguments == nullptr) return std::nullopt;
  win_resources::ScopedLocalMemory owner(arguments);
  record.program = arguments[0];
  for (int index = 1; index < count; ++index) record.arguments.push_back(arguments[index]);
  return record;
}

// A layout whose client is the launch recorder.
class RecordingLayout : public StagedCopy {
 public:
  explicit RecordingLayout(const std::wstring& name) : StagedCopy(name) {
    Put(test_support::ExecutableDir() + L"launch_recorder.exe", L"Mirovel.V2.exe");
  }
};

struct StartCase {
  const char* name;
  std::wstring relay_arguments;
  std::vector<std::wstring> client_arguments;
};

TEST(RelayTest, WithNoClientRunningStartsTheClientWithTheLaunchArgument) {
  RecordingLayout layout(L"relay-start");
  ASSERT_FALSE(layout.folder().empty());
  const StartCase cases[] = {
      {"launch argument", L"--taskdeck=connect", {L"--taskdeck=connect"}},
      {"no argument", L"", {}},
      {"65-character identifier", L"--taskdeck=" + std::wstring(65, L'a'), {}},
      {"invalid identifier", L"--taskdeck=bad/id", {}},
      {"other arguments dropped", L"--verbose --taskdeck=ok extra", {L"--taskdeck=ok"}},
  };
  for (const StartCase& test_case : cases) {
    EXPECT_EQ(RunToEnd(layout.relay(), test_case.relay_arguments), DWORD{0}) << test_case.name;
    const std::optional<LaunchRecord> record = WaitForLaunchRecord(layout, 20000);
    ASSERT_TRUE(record.has_value()) << test_case.name;
    EXPECT_EQ(Uppercase(record->program), Uppercase(layout.client())) << test_case.name;
    EXPECT_EQ(record->arguments, test_case.client_arguments) << test_case.name;
    EXPECT_EQ(record->working_directory, WithoutTrailingBackslash(layout.folder()))
        << test_case.name;
  }
}

TEST(RelayTest, WithNoClientRunningStartsTheStagedClient) {
  StagedCopy layout(L"relay-real-start");
  ASSERT_FALSE(layout.folder().empty());
  ASSERT_EQ(RunToEnd(layout.relay(), L"--taskdeck=connect"), DWORD{0});
  const DWORD client = taskdeck_test::WaitForClientAt(layout.client());
  ASSERT_NE(client, DWORD{0});
  const std::wstring command_line = taskdeck_test::ProcessCommandLine(client);
  taskdeck_test::KillProcess(client);
  EXPECT_NE(command_line.find(L" --taskdeck=connect"), std::wstring::npos) << command_line;
}

struct ForwardCase {
  const char* name;
  bool client_path_upper_case;
  std::wstring relay_arguments;
  std::optional<const char*> action;
};

TEST(RelayTest, HandsTheTaskToTheRunningClient) {
  StagedCopy layout(L"relay-forward");
  ASSERT_FALSE(layout.folder().empty());
  const ForwardCase cases[] = {
      {"launch argument", false, L"--taskdeck=connect", "connect"},
      {"client path in other letter case", true, L"--taskdeck=connect", "connect"},
      {"no argument", false, L"", std::nullopt},
      {"65-character identifier", false, L"--taskdeck=" + std::wstring(65, L'a'), std::nullopt},
  };
  for (const ForwardCase& test_case : cases) {
    const std::wstring client_path =
        test_case.client_path_upper_case ? Uppercase(layout.client()) : layout.client();
    std::unique_ptr<ConsoleSession> client = StartReadyClient(client_path);
    ASSERT_NE(client, nullptr) << test_case.name;
    HWND window = client->WaitForMainWindow();
    ShowWindow(window, SW_MINIMIZE);

    EXPECT_EQ(RunToEnd(layout.relay(), test_case.relay_arguments), DWORD{0}) << test_case.name;
    EXPECT_FALSE(IsIconic(window)) << test_case.name;
    if (test_case.action) {
      EXPECT_EQ(client->NextInvoke(), Action(*test_case.action)) << test_case.name;
    } else {
      EXPECT_EQ(client->NextInvoke(kNoInvokeWaitMs), std::nullopt) << test_case.name;
    }
    // No second client was started.
    EXPECT_EQ(ClientProcessesAt(layout.client()).size(), 1u) << test_case.name;
    EXPECT_EQ(client->Finish(), DWORD{0}) << test_case.name;
  }
}

TEST(RelayTest, ClientAtAnotherPathIsNotTheOneToForwardTo) {
  StagedCopy other(L"relay-other-client");
  RecordingLayout layout(L"relay-own-client");
  ASSERT_FALSE(other.folder().empty());
  ASSERT_FALSE(layout.folder().empty());
  std::unique_ptr<ConsoleSession> client = StartReadyClient(other.client());
  ASSERT_NE(client, nullptr);

  EXPECT_EQ(RunToEnd(layout.relay(), L"--taskdeck=connect"), DWORD{0});
  const std::optional<LaunchRecord> record = WaitForLaunchRecord(layout, 20000);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->arguments, std::vector<std::wstring>{L"--taskdeck=connect"});
  EXPECT_EQ(client->NextInvoke(kNoInvokeWaitMs), std::nullopt);
  EXPECT_EQ(client->Finish(), DWORD{0});
}

TEST(RelayTest, OfTwoClientsTheFirstInZOrderGetsTheTask) {
  StagedCopy layout(L"relay-two-clients");
  ASSERT_FALSE(layout.folder().empty());
  std::unique_ptr<ConsoleSession> clients[] = {StartReadyClient(layout.client()),
                                               StartReadyClient(layout.client())};
  ASSERT_NE(clients[0], nullptr);
  ASSERT_NE(clients[1], nullptr);
  const std::vector<DWORD> in_z_order = ClientProcessesAt(layout.client());
  ASSERT_EQ(in_z_order.size(), 2u);
  const int first = in_z_order.front() == clients[0]->process_id() ? 0 : 1;

  EXPECT_EQ(RunToEnd(layout.relay(), L"--taskdeck=connect"), DWORD{0});
  EXPECT_EQ(clients[first]->NextInvoke(), Action("connect"));
  EXPECT_EQ(clients[1 - first]->NextInvoke(kNoInvokeWaitMs), std::nullopt);
  for (auto& client : clients) EXPECT_EQ(client->Finish(), DWORD{0});
}

// Suspends or resumes every thread of a process.
void SetThreadsSuspended(DWORD process_id, bool suspended) {
  win_resources::ScopedFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Thread32First(snapshot.get(), &entry); more;
       more = Thread32Next(snapshot.get(), &entry)) {
    if (entry.th32OwnerProcessID != process_id) continue;
    win_resources::ScopedHandle thread(
        OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID));
    if (!thread) continue;
    if (suspended) {
      SuspendThread(thread.get());
    } else {
      ResumeThread(thread.get());
    }
  }
}

TEST(RelayTest, HungClientMakesTheRelayGiveUpAndStartNothing) {
  StagedCopy layout(L"relay-hung-client");
  ASSERT_FALSE(layout.folder().empty());
  std::unique_ptr<ConsoleSession> client = StartReadyClient(layout.client());
  ASSERT_NE(client, nullptr);
  SetThreadsSuspended(client->process_id(), true);

  // Generous bound: the send itself gives up after 3 s.
  EXPECT_EQ(RunToEnd(layout.relay(), L"--taskdeck=connect", 15000), DWORD{0});
  EXPECT_EQ(ClientProcessesAt(layout.client()).size(), 1u);

  SetThreadsSuspended(client->process_id(), false);
  client->NextInvoke(kNoInvokeWaitMs);  // a late delivery, if any, is not the point here
  EXPECT_EQ(client->Finish(), DWORD{0});
}

struct BindCase {
  const char* name;
  bool plugin_present;
  bool plugin_partial;
};

TEST(RelayTest, EndsWithExitCodeOneWhenThePluginCannotBeBound) {
  const BindCase cases[] = {
      {"library missing", false, false},
      {"TaskdeckGetLaunchArgument missing", true, true},
  };
  for (const BindCase& test_case : cases) {
    RecordingLayout layout(L"relay-unbound");
    ASSERT_FALSE(layout.folder().empty()) << test_case.name;
    DeleteFileW((layout.folder() + L"taskdeck_plugin.dll").c_str());
    if (test_case.plugin_present) {
      ASSERT_TRUE(
          layout.Put(test_support::ToWindowsPath(PARTIAL_TASKDECK_DLL), L"taskdeck_plugin.dll"))
          << test_case.name;
    }
    // Ends by itself, without a crash dialog holding it open.
    EXPECT_EQ(RunToEnd(layout.relay(), L"--taskdeck=connect"), DWORD{1}) << test_case.name;
    EXPECT_EQ(WaitForLaunchRecord(layout, 300), std::nullopt) << test_case.name;
  }
}

}  // namespace
