// The client-wrapper layer against our stand-in embedding, in process.
#include <flutter/method_channel.h>
#include <flutter/plugin_registrar_windows.h>
#include <flutter/standard_method_codec.h>
#include <flutter_stand_in.h>

#include <gtest/gtest.h>

#include "collected_replies.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using flutter::EncodableValue;
using host_bridge_test::Bytes;
using host_bridge_test::Codec;
using host_bridge_test::Replies;

// Every test here also checks that the bridge never used the embedding in a
// way a real one refuses (the stand-in's misuse record).
class RegistrarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    misuse_at_start_ = FlutterStandInMisuseCount();
    engine_ = FlutterStandInEngineCreate(nullptr);
    core_ = FlutterStandInEngineGetPluginRegistrar(engine_, "TestPlugin");
    registrar_ = flutter::PluginRegistrarManager::GetInstance()
                     ->GetRegistrar<flutter::PluginRegistrarWindows>(core_);
  }
  void TearDown() override {
    if (engine_ != nullptr) FlutterStandInEngineDestroy(engine_);
    EXPECT_EQ(FlutterStandInMisuseCount(), misuse_at_start_) << "see the misuse lines above";
  }

  Bytes Send(const std::string& channel, const Bytes& message) {
    Replies replies;
    FlutterStandInSendToPlugins(engine_, channel.c_str(), message.data(), message.size(),
                                Replies::Collect, &replies);
    EXPECT_EQ(replies.received.size(), 1u) << "exactly one reply";
    return replies.received.empty() ? Bytes{0xEE} : replies.received[0];
  }
  Bytes Call(const std::string& method) {
    flutter::MethodCall<EncodableValue> call(method, nullptr);
    return Send("test", *Codec().EncodeMethodCall(call));
  }

  int misuse_at_start_ = 0;
  FlutterStandInEngineRef engine_ = nullptr;
  FlutterDesktopPluginRegistrarRef core_ = nullptr;
  flutter::PluginRegistrarWindows* registrar_ = nullptr;
};

TEST_F(RegistrarTest, HandlerOutlivesTheChannelAndAnswersOnce) {
  {
    flutter::MethodChannel<EncodableValue> channel(registrar_->messenger(), "test", &Codec());
    channel.SetMethodCallHandler([](const auto& call, auto result) {
      if (call.method_name() == "twice") {
        result->Success(EncodableValue(1));
        result->Success(EncodableValue(2));  // dropped
      } else {
        result->Error("E", "m");
      }
    });
  }  // the channel object goes; the handler stays
  EXPECT_EQ(Call("twice"),
            *Codec().EncodeSuccessEnvelope(std::make_unique<EncodableValue>(1).get()));
  EXPECT_EQ(Call("other"), *Codec().EncodeErrorEnvelope("E", "m"));
  // Bytes that are no method call are answered as not implemented (empty).
  EXPECT_EQ(Send("test", Bytes{0xFF, 0x00}), Bytes{});
  // A channel without a handler answers "not implemented" (empty).
  EXPECT_EQ(Send("nobody", *Codec().EncodeMethodCall({"x", nullptr})), Bytes{});
}

// A raw handler that calls its reply twice: one response goes out.
TEST_F(RegistrarTest, ABinaryReplyCalledTwiceSendsOnce) {
  registrar_->messenger()->SetMessageHandler(
      "raw", [](const uint8_t*, size_t, flutter::BinaryReply reply) {
        const uint8_t first = 1;
        const uint8_t second = 2;
        reply(&first, 1);
        reply(&second, 1);
      });
  EXPECT_EQ(Send("raw", Bytes{0}), Bytes{1});
}

// Flutter's wrapper catches nothing, and neither does ours: what a handler
// or delegate throws reaches the embedding, which records it (a real engine
// would end the process). The plug-ins' own handlers must catch.
TEST_F(RegistrarTest, AThrowingHandlerOrDelegateReachesTheEmbedding) {
  flutter::MethodChannel<EncodableValue> channel(registrar_->messenger(), "test", &Codec());
  channel.SetMethodCallHandler([](const auto& call, auto result) {
    if (call.method_name() == "throw") throw std::runtime_error("handler");
    result->Success();
  });
  EXPECT_EQ(Call("fine"), *Codec().EncodeSuccessEnvelope());
  EXPECT_EQ(FlutterStandInMisuseCount(), misuse_at_start_);

  Replies thrown;
  const auto message = Codec().EncodeMethodCall({"throw", nullptr});
  FlutterStandInSendToPlugins(engine_, "test", message->data(), message->size(), Replies::Collect,
                              &thrown);
  EXPECT_EQ(FlutterStandInMisuseCount(), misuse_at_start_ + 1) << "the exception";
  // The result went with the unwinding, unanswered: the caller waits.
  EXPECT_TRUE(thrown.received.empty());

  registrar_->RegisterTopLevelWindowProcDelegate(
      [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_USER) throw std::runtime_error("delegate");
        return std::nullopt;
      });
  LRESULT result = 0;
  EXPECT_FALSE(FlutterStandInHandleTopLevelWindowProc(engine_, nullptr, WM_NULL, 0, 0, &result));
  EXPECT_EQ(FlutterStandInMisuseCount(), misuse_at_start_ + 1);
  EXPECT_FALSE(FlutterStandInHandleTopLevelWindowProc(engine_, nullptr, WM_USER, 0, 0, &result));
  EXPECT_EQ(FlutterStandInMisuseCount(), misuse_at_start_ + 2) << "the delegate's exception";
  // The shutdown notes the call left unanswered and releases its caller.
  FlutterStandInEngineDestroy(engine_);
  engine_ = nullptr;
  EXPECT_EQ(thrown.received, std::vector<Bytes>{Bytes{}});
  EXPECT_EQ(FlutterStandInMisuseCount(), misuse_at_start_ + 3);
  misuse_at_start_ += 3;
}

// A handler whose closure owns the result of a call it has not answered
// yet is replaced, then unbound. Its closure goes, and the result with it:
// nothing answers under a lock the messenger holds (the lock is not
// re-entrant), and each call is left unanswered, as the handler chose.
TEST_F(RegistrarTest, AHandlerOwningAnUnansweredResultCanBeReplacedAndUnbound) {
  flutter::MethodChannel<EncodableValue> channel(registrar_->messenger(), "test", &Codec());
  auto keep_result = [&channel] {
    auto kept = std::make_shared<std::unique_ptr<flutter::MethodResult<EncodableValue>>>();
    channel.SetMethodCallHandler([kept](const auto&, auto result) { *kept = std::move(result); });
    return std::weak_ptr<std::unique_ptr<flutter::MethodResult<EncodableValue>>>(kept);
  };
  const auto message = Codec().EncodeMethodCall({"later", nullptr});
  Replies replies;
  auto first = keep_result();
  FlutterStandInSendToPlugins(engine_, "test", message->data(), message->size(), Replies::Collect,
                              &replies);
  auto second = keep_result();  // replaces the first
  EXPECT_TRUE(first.expired());
  FlutterStandInSendToPlugins(engine_, "test", message->data(), message->size(), Replies::Collect,
                              &replies);
  channel.SetMethodCallHandler(nullptr);
  EXPECT_TRUE(second.expired());
  EXPECT_TRUE(replies.received.empty());
  EXPECT_EQ(FlutterStandInMisuseCount(), misuse_at_start_);
  EXPECT_EQ(FlutterStandInChannelHandlerCount(engine_), 0);
  // The shutdown notes the two calls left unanswered (one record) and
  // releases their callers.
  FlutterStandInEngineDestroy(engine_);
  engine_ = nullptr;
  EXPECT_EQ(replies.received, (std::vector<Bytes>{Bytes{}, Bytes{}}));
  EXPECT_EQ(FlutterStandInMisuseCount(), misuse_at_start_ + 1);
  misuse_at_start_ += 1;
}

TEST_F(RegistrarTest, InvokeMethodReachesTheInterfaceWithoutAwaitingAnAnswer) {
  struct Seen {
    std::string channel;
    Bytes message;
    bool wanted_reply = true;
  } seen;
  FlutterStandInSetInterfaceCallback(
      engine_,
      [](const char* channel, const uint8_t* message, size_t size, FlutterStandInReplyRef reply,
         void* user_data) {
        auto* s = static_cast<Seen*>(user_data);
        s->channel = channel;
        s->message.assign(message, message + size);
        s->wanted_reply = reply != nullptr;
      },
      &seen);
  flutter::MethodChannel<EncodableValue> channel(registrar_->messenger(), "test", &Codec());
  channel.InvokeMethod("action", std::make_unique<EncodableValue>("connect"));
  EXPECT_EQ(seen.channel, "test");
  EXPECT_FALSE(seen.wanted_reply);
  auto call = Codec().DecodeMethodCall(seen.message);
  ASSERT_TRUE(call);
  EXPECT_EQ(call->method_name(), "action");
  EXPECT_EQ(*call->arguments(), EncodableValue("connect"));
}

TEST_F(RegistrarTest, DelegatesRunInIdOrderAndTheFirstValueWins) {
  std::vector<int> order;
  const int first = registrar_->RegisterTopLevelWindowProcDelegate(
      [&order](HWND, UINT message, WPARAM, LPARAM lparam) -> std::optional<LRESULT> {
        order.push_back(1);
        if (message == WM_USER) *reinterpret_cast<int*>(lparam) = 42;  // seen by later ones
        return std::nullopt;
      });
  const int second = registrar_->RegisterTopLevelWindowProcDelegate(
      [&order](HWND, UINT message, WPARAM, LPARAM lparam) -> std::optional<LRESULT> {
        order.push_back(2);
        if (message == WM_USER) return *reinterpret_cast<int*>(lparam);
        return std::nullopt;
      });
  registrar_->RegisterTopLevelWindowProcDelegate(
      [&order](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
        order.push_back(3);
        return std::nullopt;
      });
  EXPECT_LT(first, second);
  EXPECT_EQ(FlutterStandInTopLevelDelegateCount(engine_), 1) << "one binding for the registrar";

  int slot = 0;
  LRESULT result = 0;
  EXPECT_TRUE(FlutterStandInHandleTopLevelWindowProc(engine_, nullptr, WM_USER, 0,
                                                     reinterpret_cast<LPARAM>(&slot), &result));
  EXPECT_EQ(result, 42);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));

  order.clear();
  EXPECT_FALSE(FlutterStandInHandleTopLevelWindowProc(engine_, nullptr, WM_NULL, 0, 0, &result));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(RegistrarTest, TheEmbeddingBindingFollowsTheFirstAndLastDelegate) {
  auto none = [](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> { return std::nullopt; };
  const int a = registrar_->RegisterTopLevelWindowProcDelegate(none);
  const int b = registrar_->RegisterTopLevelWindowProcDelegate(none);
  registrar_->UnregisterTopLevelWindowProcDelegate(a);
  EXPECT_EQ(FlutterStandInTopLevelDelegateCount(engine_), 1);
  registrar_->UnregisterTopLevelWindowProcDelegate(b);
  EXPECT_EQ(FlutterStandInTopLevelDelegateCount(engine_), 0);
  registrar_->UnregisterTopLevelWindowProcDelegate(b);  // unknown id: nothing stays bound
  EXPECT_EQ(FlutterStandInTopLevelDelegateCount(engine_), 0);
}

class CountingPlugin : public flutter::Plugin {
 public:
  CountingPlugin(flutter::PluginRegistrarWindows* registrar, int* destroyed)
      : registrar_(registrar), destroyed_(destroyed) {
    id_ = registrar_->RegisterTopLevelWindowProcDelegate(
        [](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> { return std::nullopt; });
  }
  ~CountingPlugin() override {
    registrar_->UnregisterTopLevelWindowProcDelegate(id_);
    ++*destroyed_;
  }

 private:
  flutter::PluginRegistrarWindows* registrar_;
  int* destroyed_;
  int id_ = -1;
};

TEST_F(RegistrarTest, DestroyingTheRegistrarDestroysItsPluginsAndHandlers) {
  int destroyed = 0;
  registrar_->AddPlugin(std::make_unique<CountingPlugin>(registrar_, &destroyed));
  flutter::MethodChannel<EncodableValue> channel(registrar_->messenger(), "test", &Codec());
  channel.SetMethodCallHandler([](const auto&, auto result) { result->Success(); });
  EXPECT_EQ(FlutterStandInChannelHandlerCount(engine_), 1);
  EXPECT_EQ(FlutterStandInTopLevelDelegateCount(engine_), 1);

  FlutterStandInEngineDestroyRegistrar(engine_, core_);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(FlutterStandInChannelHandlerCount(engine_), 0);
  EXPECT_EQ(FlutterStandInTopLevelDelegateCount(engine_), 0);
  // A new request for the same handle makes a fresh wrapper.
  core_ = FlutterStandInEngineGetPluginRegistrar(engine_, "TestPlugin");
  auto* fresh =
      flutter::PluginRegistrarManager::GetInstance()->GetRegistrar<flutter::PluginRegistrarWindows>(
          core_);
  EXPECT_EQ(fresh->GetView(), nullptr) << "engine without a view";
}

// A plug-in as authors sometimes write them: it unbinds its channel and
// says goodbye to the interface in its destructor, which runs at engine
// shutdown. Both calls reach the stopped messenger, as with Flutter's
// wrapper, where they crash the app on exit; the stand-in records them.
class TidyPlugin : public flutter::Plugin {
 public:
  explicit TidyPlugin(flutter::PluginRegistrarWindows* registrar)
      : channel_(registrar->messenger(), "tidy", &Codec()) {
    channel_.SetMethodCallHandler([](const auto&, auto result) { result->Success(); });
  }
  ~TidyPlugin() override {
    channel_.InvokeMethod("goodbye", nullptr);
    channel_.SetMethodCallHandler(nullptr);
  }

 private:
  flutter::MethodChannel<EncodableValue> channel_;
};

TEST_F(RegistrarTest, AtShutdownAPluginThatUsesTheMessengerIsRecorded) {
  registrar_->AddPlugin(std::make_unique<TidyPlugin>(registrar_));
  int sent = 0;
  FlutterStandInSetInterfaceCallback(
      engine_,
      [](const char*, const uint8_t*, size_t, FlutterStandInReplyRef, void* user_data) {
        ++*static_cast<int*>(user_data);
      },
      &sent);
  FlutterStandInEngineDestroy(engine_);
  engine_ = nullptr;
  EXPECT_EQ(sent, 0) << "the engine had stopped";
  EXPECT_EQ(FlutterStandInMisuseCount(), misuse_at_start_ + 2) << "the send and the unbinding";
  misuse_at_start_ += 2;
}

TEST_F(RegistrarTest, AnAnswerAfterTheEngineStoppedIsDropped) {
  static std::unique_ptr<flutter::MethodResult<EncodableValue>> kept;
  flutter::MethodChannel<EncodableValue> channel(registrar_->messenger(), "test", &Codec());
  channel.SetMethodCallHandler([](const auto&, auto result) { kept = std::move(result); });
  Replies replies;
  const auto message = Codec().EncodeMethodCall({"later", nullptr});
  FlutterStandInSendToPlugins(engine_, "test", message->data(), message->size(), Replies::Collect,
                              &replies);
  ASSERT_TRUE(kept);
  FlutterStandInEngineDestroy(engine_);
  engine_ = nullptr;
  // The stand-in answered the sender at shutdown; it noted the message left
  // unanswered, which this test caused on purpose.
  EXPECT_EQ(replies.received, std::vector<Bytes>{Bytes{}});
  misuse_at_start_ += 1;
  kept->Success(EncodableValue(true));  // reaches nothing, touches nothing
  kept.reset();
}

TEST_F(RegistrarTest, TheTextureRegistrarRefusesCleanly) {
  flutter::TextureRegistrar* textures = registrar_->texture_registrar();
  ASSERT_NE(textures, nullptr);
  flutter::TextureVariant pixels(flutter::PixelBufferTexture(
      [](size_t, size_t) -> const FlutterDesktopPixelBuffer* { return nullptr; }));
  flutter::TextureVariant surface(flutter::GpuSurfaceTexture(
      kFlutterDesktopGpuSurfaceTypeD3d11Texture2D,
      [](size_t, size_t) -> const FlutterDesktopGpuSurfaceDescriptor* { return nullptr; }));
  EXPECT_EQ(textures->RegisterTexture(&pixels), -1);
  EXPECT_EQ(textures->RegisterTexture(&surface), -1);
  EXPECT_FALSE(textures->MarkTextureFrameAvailable(-1));
  bool unregistered = false;
  textures->UnregisterTexture(-1, [&unregistered] { unregistered = true; });
  EXPECT_TRUE(unregistered);
  EXPECT_TRUE(textures->UnregisterTexture(-1)) << "the waiting form returns";
}

TEST(RegistrarViewTest, ViewsByIdAndTheImplicitView) {
  HWND window = CreateWindowExW(0, L"STATIC", L"view", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                nullptr, nullptr, nullptr);
  FlutterStandInEngineRef engine = FlutterStandInEngineCreate(window);
  auto* registrar =
      flutter::PluginRegistrarManager::GetInstance()->GetRegistrar<flutter::PluginRegistrarWindows>(
          FlutterStandInEngineGetPluginRegistrar(engine, "ViewPlugin"));
  ASSERT_NE(registrar->GetView(), nullptr);
  EXPECT_EQ(registrar->GetView()->GetNativeWindow(), window);
  std::shared_ptr<flutter::FlutterView> by_id = registrar->GetViewById(0);
  ASSERT_NE(by_id, nullptr);
  EXPECT_EQ(by_id->GetNativeWindow(), window);
  EXPECT_EQ(by_id->GetGraphicsAdapter(), nullptr);
  EXPECT_EQ(registrar->GetViewById(1), nullptr);
  by_id.reset();  // only the reference goes
  EXPECT_EQ(registrar->GetView()->GetNativeWindow(), window);
  FlutterStandInEngineDestroy(engine);
  DestroyWindow(window);
}

}  // namespace
