// The real plug-in DLL running out of memory, one allocation at a time: each
// allocation it makes while registering or switching snapping on is made to
// fail in turn (test_support::MallocImportFailure), and what is left must be
// sound: no handler bound to a plug-in object that is gone, an error answer
// only when nothing changed.
#include <windows.h>

#include <edgedock_plugin/edgedock_plugin_c_api.h>
#include <flutter/encodable_value.h>
#include <flutter/method_call.h>
#include <flutter/method_result_functions.h>
#include <flutter/standard_method_codec.h>
#include <flutter_stand_in.h>
#include <gtest/gtest.h>
#include <test_support/client_wrapper.h>
#include <test_support/malloc_import_failure.h>
#include <test_support/registration_sweep.h>

#include <memory>
#include <string>

#include "answer_text.h"

namespace edgedock_test {
namespace {

using test_support::CountAllocations;
using test_support::MallocImportFailure;

HMODULE PluginModule() { return GetModuleHandleW(L"edgedock_plugin.dll"); }

// One engine without a view and the plug-in's registrar in it.
class Engine {
 public:
  Engine()
      : misuse_at_start_(FlutterStandInMisuseCount()),
        engine_(FlutterStandInEngineCreate(nullptr)),
        registrar_(FlutterStandInEngineGetPluginRegistrar(engine_, "EdgedockPlugin")) {}
  // The engine goes as at the client's exit: the plug-in, registered or
  // left half-registered, must not have used the embedding in a way a
  // real one refuses or crashes on, up to and including its destruction.
  ~Engine() {
    FlutterStandInEngineDestroy(engine_);
    EXPECT_EQ(FlutterStandInMisuseCount(), misuse_at_start_) << "see the misuse lines above";
  }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  void Register() { EdgedockPluginCApiRegisterWithRegistrar(registrar_); }

  // The call's answer; a call answered not exactly once fails the test.
  std::string Call(const std::string& method) {
    flutter::MethodCall<flutter::EncodableValue> call(method, nullptr);
    auto message = flutter::StandardMethodCodec::GetInstance().EncodeMethodCall(call);
    struct Answers {
      std::string last = "no answer";
      int count = 0;
    } answers;
    FlutterStandInSendToPlugins(
        engine_, "edgedock", message->data(), message->size(),
        [](const uint8_t* data, size_t size, void* user_data) {
          auto* answers = static_cast<Answers*>(user_data);
          ++answers->count;
          RecordAnswer(data, size, &answers->last);
        },
        &answers);
    EXPECT_EQ(answers.count, 1) << method << " answered " << answers.count << " times";
    return answers.last;
  }

  int Handlers() const { return FlutterStandInChannelHandlerCount(engine_); }
  // Window-procedure callbacks the bridge has bound in the embedding.
  int WindowProcCallbacks() const { return FlutterStandInTopLevelDelegateCount(engine_); }

  // Whether the delegate is in the chain: only it takes a sizing rectangle.
  bool Snapping() {
    RECT rect = {10, 5, 1000, 700};
    LRESULT result = 0;
    return FlutterStandInHandleTopLevelWindowProc(engine_, nullptr, WM_SIZING, WMSZ_BOTTOMRIGHT,
                                                  reinterpret_cast<LPARAM>(&rect), &result) &&
           result == TRUE;
  }

 private:
  int misuse_at_start_;
  FlutterStandInEngineRef engine_;
  FlutterDesktopPluginRegistrarRef registrar_;
};

// The first registration in a process also sets up the library's statics,
// and the runtime tolerates a failure there (an exit handler that cannot be
// recorded). After it, every allocation of a registration is needed: losing
// any one abandons the registration.
TEST(EdgedockAllocationFailureTest, FailedRegistrationLeavesNothingBound) {
  ASSERT_NE(PluginModule(), nullptr);
  int abandoned = 0;
  ASSERT_NO_FATAL_FAILURE(test_support::SweepRegistrationAllocations<Engine>(
      PluginModule(),
      [](Engine& engine) {
        // A handler left bound would call a plug-in object that was freed.
        ASSERT_EQ(engine.Handlers(), 0);
        EXPECT_EQ(engine.Call("enableSnapping"), "notImplemented");
        EXPECT_FALSE(engine.Snapping());
      },
      [](Engine& engine) {
        // Every allocation of the registration was made: it works.
        EXPECT_EQ(engine.Call("enableSnapping"), "true");
        EXPECT_TRUE(engine.Snapping());
      },
      &abandoned));
  EXPECT_GT(abandoned, 0);
}

// Every allocation of the call fails in turn, the wrapper's own before the
// handler (its reply, its result, decoding the call) included where the
// wrapper answers for them: each call is answered exactly once, and what the
// answer says is what happened.
TEST(EdgedockAllocationFailureTest, EnableThatRunsOutOfMemoryAnswersWhatHappened) {
  ASSERT_NE(PluginModule(), nullptr);
  auto allocations_of = [](const char* method) {
    Engine engine;
    engine.Register();
    return CountAllocations(PluginModule(), [&] { engine.Call(method); });
  };
  allocations_of("noSuchMethod");  // sets up the library's statics
  const int before_handler = allocations_of("noSuchMethod");
  const int whole_call = allocations_of("enableSnapping");
  ASSERT_GT(before_handler, 0);
  ASSERT_GT(whole_call, before_handler);

  int errors = 0;
  const int first = test_support::kWrapperAnswersItsOwnFailures ? 1 : before_handler + 1;
  for (int nth = first; nth <= whole_call; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    Engine engine;
    engine.Register();
    std::string answer;
    {
      MallocImportFailure allocation(PluginModule(), nth);
      answer = engine.Call("enableSnapping");
      ASSERT_TRUE(allocation.failed());
    }
    if (nth <= before_handler) {
      // The handler never had the call: the empty answer, nothing changed.
      EXPECT_EQ(answer, "notImplemented");
      EXPECT_FALSE(engine.Snapping());
      EXPECT_EQ(engine.Call("enableSnapping"), "true");
      continue;
    }
    // The answer tells what happened: an error leaves snapping off; once
    // the delegate is in, only the answer failed, and it is true.
    if (answer == "error:snapping_failed") {
      ++errors;
      EXPECT_FALSE(engine.Snapping());
      // No callback may stay bound without a delegate behind it: the
      // embedding would call into the bridge after its registrar is gone.
      EXPECT_EQ(engine.WindowProcCallbacks(), 0);
    } else {
      EXPECT_EQ(answer, "true");
      EXPECT_TRUE(engine.Snapping());
      EXPECT_EQ(engine.WindowProcCallbacks(), 1);
    }
    // Either way the switch works afterwards.
    EXPECT_EQ(engine.Call("disableSnapping"), "true");
    EXPECT_FALSE(engine.Snapping());
    EXPECT_EQ(engine.Call("enableSnapping"), "true");
    EXPECT_TRUE(engine.Snapping());
  }
  EXPECT_GT(errors, 0);
}

}  // namespace
}  // namespace edgedock_test
