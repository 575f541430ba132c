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
//   PublishedListsRestorer      puts every list back as it was when the
//                               restorer was made (a test's fixture member)
//
// Fault injection (counted across processes from the moment it is set):
//   SetFault(method, n, hr)     the n-th call (1-based) of `method` fails
//                               with hr; the calls before and after succeed
//   ReadFault(method)           calls seen and whether the fault fired
//   ClearFaults()
//   An injected failure is answered before the call does anything: a failed
//   CommitList leaves the list open and the published one as it was.
//
// Accounting (summed over every process since the reset):
//   ReadObjectCounts(cls)       per class: objects created and still live,
//                               released ones still held, and each kind of
//                               misuse (ObjectCounts)
//   ReadMemoryCounts()          CoTaskMem blocks that crossed the stand-in's
//                               interfaces and were not freed (MemoryCounts)
//   DescribeClientFaults()      all of the above that is a client's fault,
//                               one line each; empty when there is none
//   ResetObjectCounts()         both kinds of accounting start again
//
//   ResetAll()                  lists, faults and accounting
//                               (a test keeps the lists with a restorer)
//
// Calls out of order get the COM answer for a call in the wrong state: E_UNEXPECTED
// for AddUserTasks, CommitList or AbortList with no list begun, and for
// BeginList or SetAppID while one is open; E_INVALIDARG for a missing or
// wrong argument (AddUserTasks refuses the whole array when one element is
// not a link of this DLL, or is a link with no target path); E_POINTER for
// a missing out-parameter. Only user tasks are kept: AppendCategory and
// AppendKnownCategory answer E_NOTIMPL.
//
// Misuse, refused and counted (ObjectCounts) instead of corrupting memory:
//   - any call on an object after its last Release: E_UNEXPECTED (AddRef
//     and Release answer 0 and change nothing);
//   - a call from another apartment than the object's own: RPC_E_WRONG_THREAD,
//     or CO_E_NOTINITIALIZED from a thread outside every apartment. The
//     classes are registered as the shell's are: the destination list and
//     the collection "Apartment", the link "Both". A client therefore gets
//     a proxy wherever COM would give one, and holding one of these direct
//     pointers in another apartment is the client's fault;
//   - an object still holding references when its apartment ends (the
//     apartment's last CoUninitialize) is counted, and any later call on
//     it, Release included, is refused with RPC_E_DISCONNECTED.
#ifndef STAND_INS_JUMPLIST_SHELL_INCLUDE_JUMPLIST_SHELL_RECORDS_H_
#define STAND_INS_JUMPLIST_SHELL_INCLUDE_JUMPLIST_SHELL_RECORDS_H_

#include <windows.h>

#include <string>
#include <utility>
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

// Every published list exactly as stored, undecodable ones included.
struct PublishedListsSnapshot {
  std::vector<std::pair<std::wstring, std::vector<BYTE>>> values;
};
PublishedListsSnapshot SnapshotPublishedLists();
// Makes the published lists exactly those of the snapshot. Win32 error code.
LONG RestorePublishedLists(const PublishedListsSnapshot& snapshot);
// The snapshot as bytes for a file, and back (false for bytes that are not one).
std::vector<BYTE> SerializeSnapshot(const PublishedListsSnapshot& snapshot);
bool ParseSnapshot(const std::vector<BYTE>& bytes, PublishedListsSnapshot* snapshot);

// Takes a snapshot when made and restores it when destroyed, so that a test
// leaves the published lists of the prefix as it found them, on failure too.
class PublishedListsRestorer {
 public:
  PublishedListsRestorer() : snapshot_(SnapshotPublishedLists()) {}
  ~PublishedListsRestorer() { RestorePublishedLists(snapshot_); }
  PublishedListsRestorer(const PublishedListsRestorer&) = delete;
  PublishedListsRestorer& operator=(const PublishedListsRestorer&) = delete;

 private:
  PublishedListsSnapshot snapshot_;
};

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
  LONG live = 0;                  // created minus finally released
  LONG over_released = 0;         // AddRef or Release after the last Release
  LONG used_after_release = 0;    // any other call after the last Release
  LONG wrong_apartment = 0;       // calls from outside the object's apartment
  LONG outlived_apartment = 0;    // still referenced when its apartment ended
  LONG used_after_apartment = 0;  // calls (Release too) after that
  // Released objects whose memory the stand-in still holds, so that a call
  // on one is refused rather than run on freed memory: at most
  // kReleasedObjectsKept of every class together, the latest released.
  LONG released_kept = 0;
};

// How many released objects the stand-in keeps to refuse calls on; an
// object released earlier than the latest ones is freed, and a call on it
// then touches freed memory, as with the shell's own objects.
constexpr LONG kReleasedObjectsKept = 64;

// CoTaskMem blocks handed to a client (values from GetValue, to be freed with
// PropVariantClear) and blocks of a client's passed in (a VT_LPWSTR, VT_LPSTR,
// VT_CLSID or VT_BLOB value given to SetValue, which copies it: the client
// still owns and frees its block). Counted from the first class object the
// process got from the stand-in.
struct MemoryCounts {
  LONG handed_out = 0;
  LONG handed_out_unfreed = 0;
  LONG taken = 0;
  LONG taken_unfreed = 0;
};

ObjectCounts ReadObjectCounts(ObjectClass object_class);
MemoryCounts ReadMemoryCounts();
std::wstring DescribeClientFaults();
void ResetObjectCounts();

// Used by the stand-in as objects come and go and as clients misuse them.
enum class Misuse { kUseAfterRelease, kWrongApartment, kOutlivedApartment, kUseAfterApartment };
void RecordObjectCreated(ObjectClass object_class);
void RecordObjectReleased(ObjectClass object_class);
void RecordReleasedObjectFreed(ObjectClass object_class);
void RecordOverRelease(ObjectClass object_class);
void RecordMisuse(ObjectClass object_class, Misuse misuse);

// Used by the stand-in as CoTaskMem blocks cross its interfaces.
enum class BlockEvent { kHandedOut, kHandedOutFreed, kTaken, kTakenFreed };
void RecordBlockEvent(BlockEvent event);

void ResetAll();

}  // namespace jumplist_shell

#endif  // STAND_INS_JUMPLIST_SHELL_INCLUDE_JUMPLIST_SHELL_RECORDS_H_
