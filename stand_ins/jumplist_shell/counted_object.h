// Reference counting shared by the stand-in's COM classes, with the
// accounting that tests read back (jumplist_shell/records.h).
#ifndef STAND_INS_JUMPLIST_SHELL_COUNTED_OBJECT_H_
#define STAND_INS_JUMPLIST_SHELL_COUNTED_OBJECT_H_

#include <windows.h>

#include <jumplist_shell/records.h>

namespace jumplist_shell {

// Starts with one reference, owned by the creator. When the last reference
// goes, ReleaseContents() frees what the object holds, but the object's own
// memory is kept: a client that releases once too often then touches a
// harmless husk, and the stand-in records the over-release instead of
// corrupting the heap.
class CountedObject {
 public:
  CountedObject(const CountedObject&) = delete;
  CountedObject& operator=(const CountedObject&) = delete;

 protected:
  explicit CountedObject(ObjectClass object_class);
  virtual ~CountedObject() = default;

  ULONG AddRefCounted();
  ULONG ReleaseCounted();
  // False once the last reference has gone; QueryInterface then refuses.
  bool alive() const { return references_ > 0; }

  virtual void ReleaseContents() = 0;

 private:
  ObjectClass object_class_;
  LONG references_ = 1;
};

}  // namespace jumplist_shell

#endif  // STAND_INS_JUMPLIST_SHELL_COUNTED_OBJECT_H_
