// What the stand-in shell (jumplist_shell.dll) publishes and counts, and the
// faults it can be told to inject, readable from any process of the prefix.
//
// Everything lives under HKCU\Software\MirovelStandIns\JumplistShell, so the
// plug-in's process, a test process and a later process all see the same
// state. Tests call these functions; the DLL uses the same functions to write.
//
// Published lists (one per application id, kept until the next successful
// CommitList or a DeleteList for that id):
//   ReadPublishedLists()        every list, in no particular order
//   ReadPublishedList(id, &l)   one list; false when none is published
//   DefaultAppIdFor(exe_path)   the id a process gets when it sets none: the
//                               full path of its executable (ids compare
//                               without regard to case)
//   ClearPublishedLists()       forget every list
//
// Fault injection (counted across processes from the moment it is set):
//   SetFault(method, n, hr)     the n-th call (1-based) of `method` fails
//                               with hr; the calls before and after succeed
//   ReadFault(method)           calls seen and whether the fault fired
//   ClearFaults()
//   An injected failure is answered before the call does anything: a failed
//   CommitList leaves the list open and the published one as it was.
//
// Object accounting (per class, summed over every process since the reset):
//   ReadObjectCounts(cls)       created, live (created minus finally
//                               released) and over-released (Release on an
//                               object whose count was already zero)
//   ResetObjectCounts()
//
//   ResetAll()                  all three of the above, every list included
//                               (a test drops only the lists it published)
//
// Calls out of order get the COM answer for a call in the wrong state: E_UNEXPECTED
// for AddUserTasks, CommitList or AbortList with no list begun, and for
// BeginList or SetAppID while one is open; E_INVALIDARG for a missing or
// wrong argument (AddUserTasks refuses the whole array when one element is
// not a link of this DLL); E_POINTER for a missing out-parameter. Only user
// tasks are kept: AppendCategory and AppendKnownCategory answer E_NOTIMPL.
#ifndef STAND_INS_JUMPLIST_SHELL_INCLUDE_JUMPLIST_SHELL_RECORDS_H_
#define STAND_INS_JUMPLIST_SHELL_INCLUDE_JUMPLIST_SHELL_RECORDS_H_

#include <windows.h>

#include <string>
#include <vector>

namespace jumplist_shell {

// One task as the shell took it from a shell link at AddUserTasks.
struct PublishedTask {
  std::wstring path;
  std::wstring arguments;
  std::wstring icon_path;
  int icon_index = 0;
  std::wstring description;
  // PKEY_Title as committed through the link's IPropertyStore: its type
  // (VT_EMPTY when never set or not committed) and, for VT_LPWSTR and
  // VT_BSTR, its text.
  VARTYPE title_type = VT_EMPTY;
  std::wstring title;
};

struct PublishedList {
  std::wstring app_id;
  std::vector<PublishedTask> tasks;
};

std::vector<PublishedList> ReadPublishedLists();
bool ReadPublishedList(const std::wstring& app_id, PublishedList* list);
std::wstring DefaultAppIdFor(const std::wstring& executable_path);
void ClearPublishedLists();

// Used by the stand-in itself: replace or remove one list. Win32 error codes.
LONG WritePublishedList(const PublishedList& list);
LONG DeletePublishedList(const std::wstring& app_id);

// Calls that can be made to fail.
enum class Method {
  kCreateDestinationList,  // IClassFactory::CreateInstance of each class
  kCreateObjectCollection,
  kCreateShellLink,
  kSetAppId,  // ICustomDestinationList
  kBeginList,
  kAddUserTasks,
  kCommitList,
  kAbortList,
  kDeleteList,
  kAddObject,           // IObjectCollection
  kQueryObjectArray,    // QueryInterface of a collection for IObjectArray
  kQueryPropertyStore,  // QueryInterface of a link for IPropertyStore
  kSetValue,            // IPropertyStore of a link
  kCommit,
};

// The stable name of a method ("BeginList", "QueryInterface(IPropertyStore)").
const wchar_t* MethodName(Method method);

struct FaultState {
  bool armed = false;  // a fault is set for the method
  DWORD nth_call = 0;
  HRESULT result = S_OK;
  DWORD calls_seen = 0;
  bool fired = false;
};

void SetFault(Method method, DWORD nth_call, HRESULT result);
FaultState ReadFault(Method method);
void ClearFaults();

// Used by the stand-in at every call of `method`: S_OK, or the injected
// failure when this is the call it was set for.
HRESULT ConsumeFault(Method method);

enum class ObjectClass { kDestinationList, kObjectCollection, kShellLink };
constexpr ObjectClass kAllObjectClasses[] = {
    ObjectClass::kDestinationList, ObjectClass::kObjectCollection, ObjectClass::kShellLink};
const wchar_t* ObjectClassName(ObjectClass object_class);

struct ObjectCounts {
  LONG created = 0;
  LONG live = 0;
  LONG over_released = 0;
};

ObjectCounts ReadObjectCounts(ObjectClass object_class);
void ResetObjectCounts();

// Used by the stand-in as objects come and go.
void RecordObjectCreated(ObjectClass object_class);
void RecordObjectReleased(ObjectClass object_class);
void RecordOverRelease(ObjectClass object_class);

void ResetAll();

}  // namespace jumplist_shell

#endif  // STAND_INS_JUMPLIST_SHELL_INCLUDE_JUMPLIST_SHELL_RECORDS_H_
