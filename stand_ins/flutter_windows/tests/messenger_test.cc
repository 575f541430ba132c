// The messenger of the stand-in as a plug-in observes it: reference count,
// availability after the engine, the lock around a send from another thread,
// and what it refuses.
#include <windows.h>

#include <flutter_stand_in.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "misuse_counter.h"

namespace {

struct Delivered {
  std::vector<std::string> channels;
  std::vector<DWORD> threads;
  static void Record(const char* channel, const uint8_t*, size_t, FlutterStandInReplyRef,
                     void* user_data) {
    auto* delivered = static_cast<Delivered*>(user_data);
    delivered->channels.emplace_back(channel);
    delivered->threads.push_back(GetCurrentThreadId());
  }
};

void IgnoreMessage(FlutterDesktopMessengerRef, const FlutterDesktopMessage*, void*) {}
void IgnoreReply(const uint8_t*, size_t, void*) {}

TEST(StandInMessenger, OutlivingItsEngineItIsUnavailableAndRefusesMessages) {
  MisuseCounter misuse;
  FlutterDesktopEngineRef engine = CreateEngine();
  ASSERT_NE(engine, nullptr);
  FlutterDesktopMessengerRef messenger =
      FlutterDesktopMessengerAddRef(FlutterDesktopEngineGetMessenger(engine));
  EXPECT_TRUE(FlutterDesktopMessengerIsAvailable(messenger)) << "available before the run too";
  EXPECT_TRUE(FlutterDesktopEngineDestroy(engine));
  EXPECT_FALSE(FlutterDesktopMessengerIsAvailable(messenger));
  EXPECT_EQ(misuse.Added(), 0) << "asking is always allowed while a reference is held";

  // Each message call on it is refused, as the embedding asks callers to
  // check availability first.
  struct Case {
    const char* name;
    void (*call)(FlutterDesktopMessengerRef);
  };
  const Case kCases[] = {
      {"Send",
       [](FlutterDesktopMessengerRef m) {
         EXPECT_FALSE(FlutterDesktopMessengerSend(m, "c", nullptr, 0));
       }},
      {"SendWithReply",
       [](FlutterDesktopMessengerRef m) {
         EXPECT_FALSE(
             FlutterDesktopMessengerSendWithReply(m, "c", nullptr, 0, IgnoreReply, nullptr));
       }},
      {"SetCallback",
       [](FlutterDesktopMessengerRef m) {
         FlutterDesktopMessengerSetCallback(m, "c", IgnoreMessage, nullptr);
       }},
      {"SetCallback(null)",
       [](FlutterDesktopMessengerRef m) {
         FlutterDesktopMessengerSetCallback(m, "c", nullptr, nullptr);
       }},
  };
  for (const Case& c : kCases) {
    MisuseCounter refused;
    c.call(messenger);
    EXPECT_EQ(refused.Added(), 1) << c.name;
  }

  FlutterDesktopMessengerRelease(messenger);
  // The last reference is gone: even asking is a use after release.
  MisuseCounter after_release;
  EXPECT_FALSE(FlutterDesktopMessengerIsAvailable(messenger));
  EXPECT_EQ(after_release.Added(), 1);
}

TEST(StandInMessenger, ReferencesBalanceAndTheEnginesOwnIsNotTheCallersToRelease) {
  FlutterDesktopEngineRef engine = CreateEngine();
  FlutterDesktopMessengerRef messenger = FlutterDesktopEngineGetMessenger(engine);
  MisuseCounter misuse;
  EXPECT_EQ(FlutterDesktopMessengerAddRef(messenger), messenger);
  FlutterDesktopMessengerRelease(messenger);
  EXPECT_EQ(misuse.Added(), 0);
  FlutterDesktopMessengerRelease(messenger);  // one more than taken
  EXPECT_EQ(misuse.Added(), 1);
  EXPECT_TRUE(FlutterDesktopMessengerIsAvailable(messenger)) << "the engine's reference stays";
  FlutterDesktopEngineDestroy(engine);
}

TEST(StandInMessenger, TheLockHoldsAvailabilityAcrossASendFromAnotherThread) {
  MisuseCounter misuse;
  FlutterDesktopEngineRef engine = CreateEngine();
  ASSERT_TRUE(FlutterDesktopEngineRun(engine, nullptr));
  Delivered delivered;
  FlutterStandInSetInterfaceCallback(engine, Delivered::Record, &delivered);
  FlutterDesktopMessengerRef messenger =
      FlutterDesktopMessengerAddRef(FlutterDesktopEngineGetMessenger(engine));

  HANDLE locked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> available_while_locked{false};
  std::atomic<bool> sent_while_locked{false};
  std::atomic<bool> available_afterwards{true};
  DWORD worker_thread = 0;
  std::thread worker([&] {
    worker_thread = GetCurrentThreadId();
    FlutterDesktopMessengerLock(messenger);
    SetEvent(locked);
    // The platform thread is shutting the engine down meanwhile; it must
    // wait for this lock before the messenger may become unavailable.
    Sleep(300);
    available_while_locked = FlutterDesktopMessengerIsAvailable(messenger);
    if (available_while_locked) {
      sent_while_locked = FlutterDesktopMessengerSend(messenger, "from-worker", nullptr, 0);
    }
    FlutterDesktopMessengerUnlock(messenger);

    FlutterDesktopMessengerLock(messenger);
    // Nothing is sent unless this says yes.
    while (FlutterDesktopMessengerIsAvailable(messenger)) {
      FlutterDesktopMessengerUnlock(messenger);
      Sleep(10);
      FlutterDesktopMessengerLock(messenger);
    }
    available_afterwards = false;
    FlutterDesktopMessengerUnlock(messenger);
  });
  ASSERT_EQ(WaitForSingleObject(locked, 10000), WAIT_OBJECT_0);
  FlutterDesktopEngineDestroy(engine);
  worker.join();
  CloseHandle(locked);

  EXPECT_TRUE(available_while_locked);
  EXPECT_TRUE(sent_while_locked);
  EXPECT_FALSE(available_afterwards);
  ASSERT_EQ(delivered.channels, std::vector<std::string>{"from-worker"});
  EXPECT_EQ(delivered.threads[0], worker_thread) << "delivered on the sending thread";
  FlutterDesktopMessengerRelease(messenger);
  EXPECT_EQ(misuse.Added(), 0);
}

TEST(StandInMessenger, AnotherThreadMustHoldTheLock) {
  FlutterDesktopEngineRef engine = CreateEngine();
  FlutterDesktopEngineRun(engine, nullptr);
  Delivered delivered;
  FlutterStandInSetInterfaceCallback(engine, Delivered::Record, &delivered);
  FlutterDesktopMessengerRef messenger = FlutterDesktopEngineGetMessenger(engine);
  MisuseCounter misuse;
  bool sent = true;
  std::thread([&] {
    sent = FlutterDesktopMessengerSend(messenger, "unlocked", nullptr, 0);
  }).join();
  EXPECT_FALSE(sent);
  EXPECT_EQ(misuse.Added(), 1);
  std::thread([&] {
    FlutterDesktopMessengerUnlock(messenger);  // not held
  }).join();
  EXPECT_EQ(misuse.Added(), 2);
  EXPECT_TRUE(delivered.channels.empty());
  // On the platform thread no lock is needed.
  EXPECT_TRUE(FlutterDesktopMessengerSend(messenger, "platform", nullptr, 0));
  EXPECT_EQ(misuse.Added(), 2);
  // The lock is a plain mutex, as Flutter's: a thread that takes it again
  // would wait for itself for ever. That is recorded instead.
  FlutterDesktopMessengerLock(messenger);
  FlutterDesktopMessengerLock(messenger);
  EXPECT_EQ(misuse.Added(), 3);
  FlutterDesktopMessengerUnlock(messenger);
  EXPECT_EQ(misuse.Added(), 3);
  FlutterDesktopEngineDestroy(engine);
}

struct Answered {
  std::vector<std::vector<uint8_t>> replies;
  static void Collect(const uint8_t* data, size_t size, void* user_data) {
    static_cast<Answered*>(user_data)->replies.emplace_back(data, data + size);
  }
};

// Answers the message twice; the second is refused.
void AnswerTwice(FlutterDesktopMessengerRef messenger, const FlutterDesktopMessage* message,
                 void*) {
  const uint8_t answer[] = {7};
  FlutterDesktopMessengerSendResponse(messenger, message->response_handle, answer, 1);
  FlutterDesktopMessengerSendResponse(messenger, message->response_handle, answer, 1);
}

void Throw(FlutterDesktopMessengerRef, const FlutterDesktopMessage*, void*) { throw 42; }

TEST(StandInMessenger, ResponsesAreOneEachAndExceptionsDoNotEnterTheEngine) {
  FlutterDesktopEngineRef engine = CreateEngine();
  FlutterDesktopEngineRun(engine, nullptr);
  FlutterDesktopMessengerRef messenger = FlutterDesktopEngineGetMessenger(engine);
  FlutterDesktopMessengerSetCallback(messenger, "twice", AnswerTwice, nullptr);
  FlutterDesktopMessengerSetCallback(messenger, "throws", Throw, nullptr);
  Answered answered;
  MisuseCounter misuse;
  EXPECT_TRUE(
      FlutterStandInSendToPlugins(engine, "twice", nullptr, 0, Answered::Collect, &answered));
  EXPECT_EQ(answered.replies, (std::vector<std::vector<uint8_t>>{{7}}));
  EXPECT_EQ(misuse.Added(), 1) << "the second answer";

  EXPECT_TRUE(
      FlutterStandInSendToPlugins(engine, "throws", nullptr, 0, Answered::Collect, &answered));
  EXPECT_EQ(misuse.Added(), 2) << "the exception";
  EXPECT_EQ(FlutterStandInPendingResponseCount(engine), 1);
  FlutterDesktopEngineDestroy(engine);
  EXPECT_EQ(misuse.Added(), 3) << "the message it left unanswered";
  EXPECT_EQ(answered.replies.size(), 2u) << "its sender still released, empty";
}

}  // namespace
