#include "counted_object.h"

namespace jumplist_shell {

CountedObject::CountedObject(ObjectClass object_class) : object_class_(object_class) {
  RecordObjectCreated(object_class_);
}

ULONG CountedObject::AddRefCounted() {
  // Reviving an object whose last reference went is as wrong as releasing it
  // once more: both use a pointer that the client no longer owns.
  if (!alive()) {
    RecordOverRelease(object_class_);
    return 0;
  }
  return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG CountedObject::ReleaseCounted() {
  if (!alive()) {
    RecordOverRelease(object_class_);
    return 0;
  }
  LONG remaining = InterlockedDecrement(&references_);
  if (remaining == 0) {
    ReleaseContents();
    RecordObjectReleased(object_class_);
  }
  return static_cast<ULONG>(remaining);
}

}  // namespace jumplist_shell
