// The real plug-in DLL in the stand-in embedding, running out of memory one
// allocation at a time (test_support::MallocImportFailure): while registering,
// in "setItems" and in "ready". What is left must be sound: no handler or
// delegate bound to a plug-in object that is gone, the method's error as the
// answer, nothing queued lost. ctest runs this program twice, once with the
// launch argument --taskdeck=connect, whose action the constructor queues.
#include <windows.h>

#include <flutter/encodable_value.h>
#include <flutter/method_call.h>
#include <flutter/method_result_functions.h>
#include <flutter/standard_method_codec.h>
#include <flutter_stand_in.h>
#include <gtest/gtest.h>
#include <jumplist_shell/records.h>
#include <taskdeck_plugin/taskdeck_plugin_c_api.h>
#include <test_support/client_wrapper.h>
#include <test_support/malloc_import_failure.h>
#include <test_support/registration_sweep.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace taskdeck_test {
namespace {

using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;
using jumplist_shell::Method;
using test_support::CountAllocations;
using test_support::MallocImportFailure;

constexpr ULONG_PTR kForwardTag = 0x544B4431;
constexpr Method kTransactionMethods[] = {Method::kBeginList, Method::kCommitList,
                                          Method::kAbortList};

HMODULE PluginModule() { return GetModuleHandleW(L"taskdeck_plugin.dll"); }

// The action the plug-in reads from this process's command line.
std::vector<std::string> LaunchActions() {
  if (std::wcsstr(GetCommandLineW(), L"--taskdeck=connect") != nullptr) return {"connect"};
  return {};
}

// Answers as text: "true", "[a,b]" for a list of strings,
// "error:<code>:<message>", "notImplemented", or what else came back.
void RecordAnswer(const uint8_t* data, size_t size, void* user_data) {
  auto* answer = static_cast<std::string*>(user_data);
  // An empty reply is read as the interface reads it, before any decoding.
  if (size == 0) {
    *answer = "notImplemented";
    return;
  }
  flutter::MethodResultFunctions<EncodableValue> result(
      [answer](const EncodableValue* value) {
        if (value != nullptr && std::holds_alternative<bool>(*value) && std::get<bool>(*value)) {
          *answer = "true";
        } else if (value != nullptr && std::holds_alternative<EncodableList>(*value)) {
          *answer = "[";
          for (const EncodableValue& element : std::get<EncodableList>(*value)) {
            const auto* text = std::get_if<std::string>(&element);
            if (answer->size() > 1) *answer += ",";
            *answer += text != nullptr ? *text : "?";
          }
          *answer += "]";
        } else {
          *answer = "other success";
        }
      },
      [answer](const std::string& code, const std::string& message, const EncodableValue*) {
        *answer = "error:" + code + ":" + message;
      },
      [answer] { *answer = "notImplemented"; });
  if (!flutter::StandardMethodCodec::GetInstance().DecodeAndProcessResponseEnvelope(data, size,
                                                                                    &result)) {
    *answer = "malformed answer";
  }
}

std::string ListText(const std::vector<std::string>& actions) {
  std::string text = "[";
  for (const std::string& action : actions) text += (text.size() > 1 ? "," : "") + action;
  return text + "]";
}

// One engine without a view and the plug-in's registrar in it.
class Engine {
 public:
  Engine()
      : misuse_at_start_(FlutterStandInMisuseCount()),
        engine_(FlutterStandInEngineCreate(nullptr)),
        registrar_(FlutterStandInEngineGetPluginRegistrar(engine_, "TaskdeckPlugin")) {}
  // The engine goes as at the client's exit: the plug-in, registered or
  // left half-registered, must not have used the embedding in a way a
  // real one refuses or crashes on, up to and including its destruction.
  ~Engine() {
    FlutterStandInEngineDestroy(engine_);
    EXPECT_EQ(FlutterStandInMisuseCount(), misuse_at_start_) << "see the misuse lines above";
  }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  void Register() { TaskdeckPluginCApiRegisterWithRegistrar(registrar_); }

  std::string Call(const std::string& method, std::unique_ptr<EncodableValue> argument = nullptr) {
    flutter::MethodCall<EncodableValue> call(method, std::move(argument));
    auto message = flutter::StandardMethodCodec::GetInstance().EncodeMethodCall(call);
    struct Answers {
      std::string last = "no answer";
      int count = 0;
    } answers;
    FlutterStandInSendToPlugins(
        engine_, "taskdeck", message->data(), message->size(),
        [](const uint8_t* data, size_t size, void* user_data) {
          auto* answers = static_cast<Answers*>(user_data);
          ++answers->count;
          RecordAnswer(data, size, &answers->last);
        },
        &answers);
    // Every call is answered exactly once, whatever ran out of memory.
    EXPECT_EQ(answers.count, 1) << method << " answered " << answers.count << " times";
    return answers.last;
  }

  int Handlers() const { return FlutterStandInChannelHandlerCount(engine_); }
  // Window-procedure callbacks the wrapper has bound in the embedding.
  int WindowProcCallbacks() const { return FlutterStandInTopLevelDelegateCount(engine_); }

  // The forwarding message as the main window's procedure hands it to the
  // delegates; true when one of them took it.
  bool Forward(const std::string& action) {
    COPYDATASTRUCT data = {kForwardTag, static_cast<DWORD>(action.size()),
                           const_cast<char*>(action.data())};
    LRESULT result = 0;
    return FlutterStandInHandleTopLevelWindowProc(engine_, nullptr, WM_COPYDATA, 0,
                                                  reinterpret_cast<LPARAM>(&data), &result) &&
           result == 1;
  }

 private:
  int misuse_at_start_;
  FlutterStandInEngineRef engine_;
  FlutterDesktopPluginRegistrarRef registrar_;
};

// How many allocations the library makes for one call in a freshly
// registered engine.
template <typename Prepare>
int AllocationsOf(const std::string& method, const EncodableValue& argument, Prepare prepare) {
  Engine engine;
  engine.Register();
  prepare(engine);
  return CountAllocations(PluginModule(),
                          [&] { engine.Call(method, std::make_unique<EncodableValue>(argument)); });
}

// The first registration in a process also sets up the library's statics,
// and the runtime tolerates a failure there (an exit handler that cannot be
// recorded). After it, every allocation of a registration is needed: losing
// any one abandons the registration.
TEST(TaskdeckAllocationFailureTest, FailedRegistrationLeavesNothingBound) {
  ASSERT_NE(PluginModule(), nullptr);
  int abandoned = 0;
  ASSERT_NO_FATAL_FAILURE(test_support::SweepRegistrationAllocations<Engine>(
      PluginModule(),
      [](Engine& engine) {
        // A handler or delegate left bound would call a plug-in object that
        // was freed.
        ASSERT_EQ(engine.Handlers(), 0);
        ASSERT_EQ(engine.WindowProcCallbacks(), 0);
        ASSERT_FALSE(engine.Forward("disconnect"));
        EXPECT_EQ(engine.Call("ready"), "notImplemented");
      },
      [](Engine& engine) {
        // The registration needs fewer allocations: it works.
        EXPECT_TRUE(engine.Forward("disconnect"));
        std::vector<std::string> queued = LaunchActions();
        queued.push_back("disconnect");
        EXPECT_EQ(engine.Call("ready"), ListText(queued));
      },
      &abandoned));
  EXPECT_GT(abandoned, 0);
}

// Every allocation of the call fails in turn. Before the handler has the
// call (the wrapper's reply, result and decoding), the answer is the empty
// one and nothing changes, where the wrapper answers for its own steps; from
// then on the plug-in answers its error.
TEST(TaskdeckAllocationFailureTest, ReadyThatRunsOutOfMemoryAnswersAnErrorAndLosesNoTask) {
  ASSERT_NE(PluginModule(), nullptr);
  auto queue_two = [](Engine& engine) {
    ASSERT_TRUE(engine.Forward("disconnect"));
    ASSERT_TRUE(engine.Forward("connect"));
  };
  std::vector<std::string> queued = LaunchActions();
  queued.insert(queued.end(), {"disconnect", "connect"});
  AllocationsOf("noSuchMethod", EncodableValue(), queue_two);  // sets up the statics
  const int before_handler = AllocationsOf("noSuchMethod", EncodableValue(), queue_two);
  const int whole_call = AllocationsOf("ready", EncodableValue(), queue_two);
  ASSERT_GT(whole_call, before_handler);

  ASSERT_GT(before_handler, 0);
  const int first = test_support::kWrapperAnswersItsOwnFailures ? 1 : before_handler + 1;
  for (int nth = first; nth <= whole_call; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    Engine engine;
    engine.Register();
    queue_two(engine);
    std::string answer;
    {
      MallocImportFailure allocation(PluginModule(), nth);
      answer = engine.Call("ready");
      ASSERT_TRUE(allocation.failed());
    }
    EXPECT_EQ(answer, nth <= before_handler
                          ? "notImplemented"
                          : "error:ready_failed:Cannot hand over the queued tasks");
    // Still waiting: the next forwarded task is queued behind the others,
    // and the next "ready" hands all of them over.
    EXPECT_TRUE(engine.Forward("status"));
    std::vector<std::string> all = queued;
    all.push_back("status");
    EXPECT_EQ(engine.Call("ready"), ListText(all));
    EXPECT_EQ(engine.Call("ready"), "[]");
  }
}

// A forwarded task that cannot be queued or sent is lost, but the message
// goes on to the other delegates and the host, and later tasks arrive.
TEST(TaskdeckAllocationFailureTest, ForwardThatRunsOutOfMemoryIsPassedOn) {
  ASSERT_NE(PluginModule(), nullptr);
  for (const bool ready : {false, true}) {
    SCOPED_TRACE(ready ? "after ready" : "before ready");
    auto prepared = [ready](Engine& engine) {
      engine.Register();
      if (ready) engine.Call("ready");
    };
    int allocations = 0;
    {
      Engine engine;
      prepared(engine);
      allocations = CountAllocations(PluginModule(), [&] { engine.Forward("disconnect"); });
    }
    ASSERT_GT(allocations, 0);
    for (int nth = 1; nth <= allocations; ++nth) {
      SCOPED_TRACE("allocation " + std::to_string(nth));
      Engine engine;
      prepared(engine);
      bool handled = true;
      {
        MallocImportFailure allocation(PluginModule(), nth);
        handled = engine.Forward("disconnect");
        ASSERT_TRUE(allocation.failed());
      }
      EXPECT_FALSE(handled);
      EXPECT_TRUE(engine.Forward("connect"));
      if (!ready) {
        std::vector<std::string> queued = LaunchActions();
        queued.push_back("connect");
        EXPECT_EQ(engine.Call("ready"), ListText(queued));
      }
    }
  }
}

// The list this program published: its tasks' arguments, and removing it
// and the counting faults on every way out.
class PublishedListOfThisProgram {
 public:
  PublishedListOfThisProgram() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    app_id_ = jumplist_shell::DefaultAppIdFor(path);
  }
  ~PublishedListOfThisProgram() {
    jumplist_shell::DeletePublishedList(app_id_);
    jumplist_shell::ClearFaults();
  }
  PublishedListOfThisProgram(const PublishedListOfThisProgram&) = delete;
  PublishedListOfThisProgram& operator=(const PublishedListOfThisProgram&) = delete;

  std::wstring Arguments() const {
    jumplist_shell::PublishedList list;
    if (!jumplist_shell::ReadPublishedList(app_id_, &list)) return L"none";
    std::wstring arguments;
    for (const jumplist_shell::PublishedTask& task : list.tasks) arguments += task.arguments + L" ";
    return arguments;
  }

 private:
  std::wstring app_id_;
};

EncodableValue OneTask(const char* id) {
  return EncodableValue(EncodableList{EncodableValue(EncodableMap{
      {EncodableValue("id"), EncodableValue(id)},
      {EncodableValue("title"), EncodableValue("Connect to the fastest server")},
      {EncodableValue("subtitle"), EncodableValue("One click, and the tunnel is up")}})});
}

// The answer tells what is published: out of memory before the commit, the
// previous list stays and the answer is the publication's failure; after it,
// only the answer failed, and it is true.
TEST(TaskdeckAllocationFailureTest, SetItemsThatRunsOutOfMemoryAnswersWhatIsPublished) {
  ASSERT_NE(PluginModule(), nullptr);
  const PublishedListOfThisProgram published_list;
  jumplist_shell::ResetObjectCounts();
  const EncodableValue previous = OneTask("previous");
  const EncodableValue items = OneTask("connect");
  auto nothing = [](Engine&) {};
  AllocationsOf("noSuchMethod", items, nothing);  // sets up the statics
  const int before_handler = AllocationsOf("noSuchMethod", items, nothing);
  const int whole_call = AllocationsOf("setItems", items, nothing);
  ASSERT_GT(whole_call, before_handler);

  const std::string out_of_memory =
      "error:jump_list_failed:HRESULT " + std::to_string(static_cast<int32_t>(E_OUTOFMEMORY));
  int failures = 0;
  for (int nth = before_handler + 1; nth <= whole_call; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    Engine engine;
    engine.Register();
    ASSERT_EQ(engine.Call("setItems", std::make_unique<EncodableValue>(previous)), "true");
    // Counted only: no call of these fails.
    jumplist_shell::ClearFaults();
    for (Method method : kTransactionMethods) jumplist_shell::SetFault(method, 1000, E_FAIL);
    std::string answer;
    {
      MallocImportFailure allocation(PluginModule(), nth);
      answer = engine.Call("setItems", std::make_unique<EncodableValue>(items));
      ASSERT_TRUE(allocation.failed());
    }
    if (answer == out_of_memory) {
      ++failures;
      EXPECT_EQ(published_list.Arguments(), L"--taskdeck=previous ");
    } else {
      EXPECT_EQ(answer, "true");
      EXPECT_EQ(published_list.Arguments(), L"--taskdeck=connect ");
    }
    // A list begun was committed or abandoned, never left open.
    EXPECT_EQ(jumplist_shell::ReadFault(Method::kBeginList).calls_seen,
              jumplist_shell::ReadFault(Method::kCommitList).calls_seen +
                  jumplist_shell::ReadFault(Method::kAbortList).calls_seen);
    jumplist_shell::ClearFaults();
    // Every shell object of the publication was released.
    for (jumplist_shell::ObjectClass object_class : jumplist_shell::kAllObjectClasses) {
      EXPECT_EQ(jumplist_shell::ReadObjectCounts(object_class).live, 0)
          << jumplist_shell::ObjectClassName(object_class);
    }
  }
  EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace taskdeck_test
