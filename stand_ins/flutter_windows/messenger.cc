// The messenger: channels between the plug-ins and the interface, with the
// reference count, the lock and the availability of the embedding's C
// interface. A messenger that outlives its engine stays a valid object for
// those who hold a reference, but reaches no engine: it is unavailable, and
// every message call on it is refused as the documentation forbids it
// (check availability first).
#include <memory>
#include <string>

#include "stand_in_state.h"

using flutter_stand_in::Misuse;

namespace {

bool Dead(FlutterDesktopMessengerRef messenger) {
  return !messenger->engine_holds_reference && messenger->added_references <= 0;
}

bool HoldsLock(FlutterDesktopMessengerRef messenger) {
  return messenger->lock_owner == GetCurrentThreadId();
}

// The engine a message call may use, or null (misuse recorded): the
// messenger must be alive, reach a running engine, and be used on the
// platform thread or inside FlutterDesktopMessengerLock. Call with
// messenger->state held.
FlutterDesktopEngine* EngineForCall(FlutterDesktopMessengerRef messenger, const char* function) {
  FlutterDesktopEngine* engine = messenger->engine;
  if (engine == nullptr) {
    Misuse("%s on a messenger whose engine has stopped (check FlutterDesktopMessengerIsAvailable)",
           function);
    return nullptr;
  }
  if (!flutter_stand_in::OnPlatformThread(engine) && !HoldsLock(messenger)) {
    Misuse("%s off the platform thread without FlutterDesktopMessengerLock", function);
    return nullptr;
  }
  return engine;
}

bool Usable(FlutterDesktopMessengerRef messenger, const char* function) {
  if (messenger == nullptr) {
    Misuse("%s with a null messenger", function);
    return false;
  }
  if (Dead(messenger)) {
    Misuse("%s on a messenger after its last reference was released", function);
    return false;
  }
  return true;
}

bool Deliver(FlutterDesktopMessengerRef messenger, const char* function, const char* channel,
             const uint8_t* message, size_t message_size, FlutterDesktopBinaryReply reply,
             void* user_data) {
  if (!Usable(messenger, function)) return false;
  if (channel == nullptr || (message == nullptr && message_size != 0)) {
    Misuse("%s with a null channel or message", function);
    return false;
  }
  FlutterDesktopEngine* engine = nullptr;
  FlutterStandInReply* reply_ref = nullptr;
  FlutterStandInInterfaceCallback interface_callback = nullptr;
  void* interface_user_data = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(messenger->state);
    engine = EngineForCall(messenger, function);
    if (engine == nullptr) return false;
    if (reply != nullptr) {
      engine->pending_replies.push_back(std::make_unique<FlutterStandInReply>());
      reply_ref = engine->pending_replies.back().get();
      reply_ref->reply = reply;
      reply_ref->user_data = user_data;
    }
    interface_callback = engine->interface_callback;
    interface_user_data = engine->interface_user_data;
  }
  // The engine cannot stop meanwhile: it stops on the platform thread, and a
  // call from any other thread holds the messenger's lock.
  if (interface_callback != nullptr) {
    interface_callback(channel, message, message_size, reply_ref, interface_user_data);
  } else if (reply_ref != nullptr) {
    // Nobody listens on the interface side: the answer is empty.
    FlutterStandInRespondToPlugin(engine, reply_ref, nullptr, 0);
  }
  return true;
}

}  // namespace

bool FlutterDesktopMessengerSend(FlutterDesktopMessengerRef messenger, const char* channel,
                                 const uint8_t* message, const size_t message_size) {
  return Deliver(messenger, "FlutterDesktopMessengerSend", channel, message, message_size, nullptr,
                 nullptr);
}

bool FlutterDesktopMessengerSendWithReply(FlutterDesktopMessengerRef messenger, const char* channel,
                                          const uint8_t* message, const size_t message_size,
                                          const FlutterDesktopBinaryReply reply, void* user_data) {
  return Deliver(messenger, "FlutterDesktopMessengerSendWithReply", channel, message, message_size,
                 reply, user_data);
}

void FlutterDesktopMessengerSendResponse(FlutterDesktopMessengerRef messenger,
                                         const FlutterDesktopMessageResponseHandle* handle,
                                         const uint8_t* data, size_t data_length) {
  constexpr char kFunction[] = "FlutterDesktopMessengerSendResponse";
  if (!Usable(messenger, kFunction)) return;
  _FlutterPlatformMessageResponseHandle taken;
  {
    std::lock_guard<std::recursive_mutex> lock(messenger->state);
    FlutterDesktopEngine* engine = EngineForCall(messenger, kFunction);
    if (engine == nullptr) return;
    auto& pending = engine->pending_responses;
    auto it = pending.begin();
    while (it != pending.end() && it->get() != handle) ++it;
    if (it == pending.end()) {
      Misuse("%s for a message that was already answered or never sent", kFunction);
      return;
    }
    taken = **it;
    pending.erase(it);
  }
  // The interface side's reply runs outside the lock.
  if (taken.reply != nullptr) taken.reply(data, data_length, taken.user_data);
}

void FlutterDesktopMessengerSetCallback(FlutterDesktopMessengerRef messenger, const char* channel,
                                        FlutterDesktopMessageCallback callback, void* user_data) {
  constexpr char kFunction[] = "FlutterDesktopMessengerSetCallback";
  if (!Usable(messenger, kFunction)) return;
  if (channel == nullptr) {
    Misuse("%s without a channel", kFunction);
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(messenger->state);
  FlutterDesktopEngine* engine = EngineForCall(messenger, kFunction);
  if (engine == nullptr) return;
  if (callback == nullptr) {
    engine->channels.erase(channel);
  } else {
    engine->channels[channel] = {callback, user_data};
  }
}

FlutterDesktopMessengerRef FlutterDesktopMessengerAddRef(FlutterDesktopMessengerRef messenger) {
  if (!Usable(messenger, "FlutterDesktopMessengerAddRef")) return messenger;
  ++messenger->added_references;
  return messenger;
}

void FlutterDesktopMessengerRelease(FlutterDesktopMessengerRef messenger) {
  if (!Usable(messenger, "FlutterDesktopMessengerRelease")) return;
  // The engine's own reference is not the caller's to give back.
  int added = messenger->added_references.load();
  do {
    if (added <= 0) {
      Misuse("FlutterDesktopMessengerRelease without a matching FlutterDesktopMessengerAddRef");
      return;
    }
  } while (!messenger->added_references.compare_exchange_weak(added, added - 1));
}

bool FlutterDesktopMessengerIsAvailable(FlutterDesktopMessengerRef messenger) {
  constexpr char kFunction[] = "FlutterDesktopMessengerIsAvailable";
  if (!Usable(messenger, kFunction)) return false;
  std::lock_guard<std::recursive_mutex> lock(messenger->state);
  FlutterDesktopEngine* engine = messenger->engine;
  if (engine == nullptr) return false;
  if (!flutter_stand_in::OnPlatformThread(engine) && !HoldsLock(messenger)) {
    Misuse("%s off the platform thread without FlutterDesktopMessengerLock", kFunction);
  }
  return true;
}

FlutterDesktopMessengerRef FlutterDesktopMessengerLock(FlutterDesktopMessengerRef messenger) {
  if (!Usable(messenger, "FlutterDesktopMessengerLock")) return messenger;
  // Flutter's lock is a plain mutex: taking it again on the same thread
  // never returns there.
  if (HoldsLock(messenger)) {
    Misuse(
        "FlutterDesktopMessengerLock by a thread that already holds it (a real engine deadlocks)");
    return messenger;
  }
  messenger->lock.lock();
  messenger->lock_owner = GetCurrentThreadId();
  return messenger;
}

void FlutterDesktopMessengerUnlock(FlutterDesktopMessengerRef messenger) {
  if (!Usable(messenger, "FlutterDesktopMessengerUnlock")) return;
  if (!HoldsLock(messenger)) {
    Misuse("FlutterDesktopMessengerUnlock by a thread that does not hold the lock");
    return;
  }
  messenger->lock_owner = 0;
  messenger->lock.unlock();
}
