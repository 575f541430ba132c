#include "counted_object.h"

#include <deque>
#include <mutex>
#include <unordered_set>

namespace jumplist_shell {

namespace {

// Objects that still hold references and whose apartment has not ended.
std::mutex g_live_mutex;
std::unordered_set<CountedObject*> g_live;

// Husks of the latest released objects, oldest first.
std::mutex g_husks_mutex;
std::deque<CountedObject*> g_husks;

}  // namespace

CountedObject::CountedObject(ObjectClass object_class)
    : object_class_(object_class), apartment_(CurrentApartment()) {
  SetApartmentEndHandler(&CountedObject::OnApartmentEnd);
  {
    std::lock_guard<std::mutex> lock(g_live_mutex);
    g_live.insert(this);
  }
  RecordObjectCreated(object_class_);
}

// static
void CountedObject::OnApartmentEnd(const Apartment& ended) {
  std::lock_guard<std::mutex> lock(g_live_mutex);
  for (auto it = g_live.begin(); it != g_live.end();) {
    CountedObject* object = *it;
    if (object->apartment_ != ended) {
      ++it;
      continue;
    }
    // Its client kept a pointer past CoUninitialize; with a real object the
    // apartment's teardown would have left it unreachable or dangling.
    object->apartment_ended_ = true;
    RecordMisuse(object->object_class_, Misuse::kOutlivedApartment);
    it = g_live.erase(it);
  }
}

HRESULT CountedObject::AdmitFromHere() {
  if (apartment_ended_) {
    RecordMisuse(object_class_, Misuse::kUseAfterApartment);
    return RPC_E_DISCONNECTED;
  }
  const Apartment current = CurrentApartment();
  if (current != apartment_) {
    RecordMisuse(object_class_, Misuse::kWrongApartment);
    return current.kind == Apartment::Kind::kNone ? CO_E_NOTINITIALIZED : RPC_E_WRONG_THREAD;
  }
  return S_OK;
}

HRESULT CountedObject::AdmitCall() {
  if (!alive()) {
    RecordMisuse(object_class_, Misuse::kUseAfterRelease);
    return E_UNEXPECTED;
  }
  return AdmitFromHere();
}

ULONG CountedObject::AddRefCounted() {
  // Reviving an object whose last reference went is as wrong as releasing it
  // once more: both use a pointer that the client no longer owns.
  if (!alive()) {
    RecordOverRelease(object_class_);
    return 0;
  }
  if (FAILED(AdmitFromHere())) return 0;
  return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG CountedObject::ReleaseCounted() {
  if (!alive()) {
    RecordOverRelease(object_class_);
    return 0;
  }
  // A refused Release changes nothing: the object stays counted as live.
  if (FAILED(AdmitFromHere())) return 0;
  LONG remaining = InterlockedDecrement(&references_);
  if (remaining == 0) {
    {
      std::lock_guard<std::mutex> lock(g_live_mutex);
      g_live.erase(this);
    }
    ReleaseContents();
    RecordObjectReleased(object_class_);
    KeepHusk();
  }
  return static_cast<ULONG>(remaining);
}

void CountedObject::KeepHusk() {
  CountedObject* oldest = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_husks_mutex);
    g_husks.push_back(this);
    if (g_husks.size() > static_cast<size_t>(kReleasedObjectsKept)) {
      oldest = g_husks.front();
      g_husks.pop_front();
    }
  }
  if (oldest == nullptr) return;
  RecordReleasedObjectFreed(oldest->object_class_);
  delete oldest;
}

}  // namespace jumplist_shell
