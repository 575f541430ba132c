// Reference counting shared by the stand-in's COM classes, the admission of
// every call, and the accounting that tests read back
// (jumplist_shell/records.h).
#ifndef STAND_INS_JUMPLIST_SHELL_COUNTED_OBJECT_H_
#define STAND_INS_JUMPLIST_SHELL_COUNTED_OBJECT_H_

#include <windows.h>

#include <jumplist_shell/records.h>

#include <atomic>
#include <utility>

#include "apartment.h"

namespace jumplist_shell {

// Frees what a container holds, storage included (clear() keeps it).
template <typename Container>
void FreeStorage(Container* container) {
  Container().swap(*container);
}

// Starts with one reference, owned by the creator, and belongs to the
// apartment it was created in. When the last reference goes,
// ReleaseContents() frees what the object holds, but the object's own
// memory is kept while it is among the latest kReleasedObjectsKept released
// objects of the process: a client that calls it again then touches a
// harmless husk, and the stand-in records the misuse instead of corrupting
// the heap. An older husk is deleted, so that a process that makes objects
// all its life holds a bounded number of them.
//
// Every method of every interface starts with AdmitCall() (AddRef and
// Release with their own checks), which refuses and records:
//   - a call after the last Release (E_UNEXPECTED);
//   - a call after the object's apartment ended (RPC_E_DISCONNECTED, what a
//     proxy answers once its object's apartment is gone);
//   - a call from another apartment (RPC_E_WRONG_THREAD, what a proxy
//     answers when used outside the apartment it was handed to;
//     CO_E_NOTINITIALIZED from a thread outside every apartment). COM
//     itself places new objects as their registered threading model says,
//     so a direct pointer to one of these objects is only ever valid in
//     its own apartment.
class CountedObject {
 public:
  CountedObject(const CountedObject&) = delete;
  CountedObject& operator=(const CountedObject&) = delete;

 protected:
  explicit CountedObject(ObjectClass object_class);
  virtual ~CountedObject() = default;

  ULONG AddRefCounted();
  ULONG ReleaseCounted();
  // S_OK, or the refusal of this call with the misuse recorded.
  HRESULT AdmitCall();
  // False once the last reference has gone.
  bool alive() const { return references_ > 0; }

  // Runs at the last Release, on the thread of that (admitted) call.
  virtual void ReleaseContents() = 0;

 private:
  static void OnApartmentEnd(const Apartment& ended);
  // Keeps this released object's husk and deletes the oldest one kept
  // beyond kReleasedObjectsKept.
  void KeepHusk();
  HRESULT AdmitFromHere();

  ObjectClass object_class_;
  Apartment apartment_;
  std::atomic<bool> apartment_ended_{false};
  LONG references_ = 1;
};

}  // namespace jumplist_shell

#endif  // STAND_INS_JUMPLIST_SHELL_COUNTED_OBJECT_H_
