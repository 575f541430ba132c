#include "destination_list.h"

#include <shobjidl.h>

#include <platform/module_path.h>
#include <win_resources/scoped_com.h>

#include "link_stream.h"
#include "object_collection.h"
#include "shell_link.h"

namespace jumplist_shell {

namespace {

using win_resources::ScopedComPtr;

// What BeginList reports as the minimum number of slots: the shell's
// default for a taskbar jump list.
constexpr UINT kMinSlots = 10;

HRESULT ReadTaskThroughStream(IUnknown* object, PublishedTask* task) {
  ScopedComPtr<IPersistStream> persist;
  HRESULT result = object->QueryInterface(IID_IPersistStream, persist.receive_void());
  if (FAILED(result)) return result;
  CLSID clsid = CLSID_NULL;
  if (FAILED(persist->GetClassID(&clsid)) || !IsEqualCLSID(clsid, CLSID_ShellLink)) {
    return E_INVALIDARG;
  }
  ScopedComPtr<IStream> stream;
  result = CreateStreamOnHGlobal(nullptr, TRUE, stream.receive());
  if (FAILED(result)) return result;
  result = persist->Save(stream.get(), FALSE);
  if (FAILED(result)) return result;
  const LARGE_INTEGER start{};
  result = stream->Seek(start, STREAM_SEEK_SET, nullptr);
  if (FAILED(result)) return result;
  return ReadTaskFromStream(stream.get(), task);
}

HRESULT ReadTask(IObjectArray* tasks, UINT index, PublishedTask* task) {
  ScopedComPtr<IUnknown> object;
  HRESULT result = tasks->GetAt(index, IID_IUnknown, object.receive_void());
  if (FAILED(result)) return result;
  // Only this DLL's links are read: in this prefix every CLSID_ShellLink
  // object is one of them. A link of this apartment is read directly; one
  // made in another apartment (a client in the multithreaded apartment) is
  // only a proxy here, and writes its task into a stream instead.
  IShellLinkW* own = nullptr;
  if (SUCCEEDED(object->QueryInterface(kIidShellLinkObject, reinterpret_cast<void**>(&own)))) {
    *task = static_cast<ShellLink*>(own)->Snapshot();
    own->Release();
  } else if (FAILED(ReadTaskThroughStream(object.get(), task))) {
    return E_INVALIDARG;
  }
  // A task must name what it starts: a target path (or an item id list,
  // which these links do not keep). The documentation gives no code of its
  // own for a link without one.
  if (task->path.empty()) return E_INVALIDARG;
  return S_OK;
}

}  // namespace

// static
DestinationList* DestinationList::Create() { return new DestinationList(); }

void DestinationList::ReleaseContents() {
  list_open_ = false;
  FreeStorage(&pending_tasks_);
  FreeStorage(&app_id_);
  FreeStorage(&open_list_app_id_);
}

std::wstring DestinationList::EffectiveAppId() const {
  if (!app_id_.empty()) return app_id_;
  PWSTR explicit_id = nullptr;
  if (SUCCEEDED(GetCurrentProcessExplicitAppUserModelID(&explicit_id)) && explicit_id != nullptr) {
    std::wstring id = explicit_id;
    CoTaskMemFree(explicit_id);
    if (!id.empty()) return id;
  }
  return DefaultAppIdFor(platform::GetModulePath());
}

HRESULT DestinationList::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ICustomDestinationList)) {
    *object = static_cast<ICustomDestinationList*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT DestinationList::SetAppID(LPCWSTR app_id) {
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  HRESULT fault = ConsumeFault(Method::kSetAppId);
  if (FAILED(fault)) return fault;
  if (app_id == nullptr || *app_id == L'\0') return E_INVALIDARG;
  if (list_open_) return E_UNEXPECTED;
  app_id_ = app_id;
  return S_OK;
}

HRESULT DestinationList::BeginList(UINT* min_slots, REFIID iid, void** removed) {
  if (removed != nullptr) *removed = nullptr;
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  HRESULT fault = ConsumeFault(Method::kBeginList);
  if (FAILED(fault)) return fault;
  if (min_slots == nullptr || removed == nullptr) return E_POINTER;
  if (list_open_) return E_UNEXPECTED;
  // Nothing is ever removed by a user here: the removed destinations are an
  // empty array, which the caller owns.
  ObjectCollection* collection = ObjectCollection::Create();
  HRESULT result = collection->QueryInterfaceInternal(iid, removed);
  collection->Release();
  if (FAILED(result)) return result;
  *min_slots = kMinSlots;
  list_open_ = true;
  open_list_app_id_ = EffectiveAppId();
  pending_tasks_.clear();
  return S_OK;
}

HRESULT DestinationList::AppendCategory(LPCWSTR, IObjectArray*) {
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  return list_open_ ? E_NOTIMPL : E_UNEXPECTED;
}

HRESULT DestinationList::AppendKnownCategory(KNOWNDESTCATEGORY) {
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  return list_open_ ? E_NOTIMPL : E_UNEXPECTED;
}

HRESULT DestinationList::AddUserTasks(IObjectArray* tasks) {
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  HRESULT fault = ConsumeFault(Method::kAddUserTasks);
  if (FAILED(fault)) return fault;
  if (!list_open_) return E_UNEXPECTED;
  if (tasks == nullptr) return E_INVALIDARG;
  UINT count = 0;
  HRESULT result = tasks->GetCount(&count);
  if (FAILED(result)) return result;
  // All or nothing: a bad element leaves the tasks added so far as they were.
  std::vector<PublishedTask> added;
  for (UINT i = 0; i < count; ++i) {
    PublishedTask task;
    result = ReadTask(tasks, i, &task);
    if (FAILED(result)) return result;
    added.push_back(std::move(task));
  }
  pending_tasks_.insert(pending_tasks_.end(), added.begin(), added.end());
  return S_OK;
}

HRESULT DestinationList::CommitList() {
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  HRESULT fault = ConsumeFault(Method::kCommitList);
  if (FAILED(fault)) return fault;
  if (!list_open_) return E_UNEXPECTED;
  PublishedList list;
  list.app_id = open_list_app_id_;
  list.tasks = std::move(pending_tasks_);
  list_open_ = false;
  pending_tasks_.clear();
  LONG status = WritePublishedList(list);
  return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

HRESULT DestinationList::GetRemovedDestinations(REFIID iid, void** removed) {
  if (removed == nullptr) return E_POINTER;
  *removed = nullptr;
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  ObjectCollection* collection = ObjectCollection::Create();
  HRESULT result = collection->QueryInterfaceInternal(iid, removed);
  collection->Release();
  return result;
}

HRESULT DestinationList::DeleteList(LPCWSTR app_id) {
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  HRESULT fault = ConsumeFault(Method::kDeleteList);
  if (FAILED(fault)) return fault;
  std::wstring id = app_id != nullptr && *app_id != L'\0' ? std::wstring(app_id) : EffectiveAppId();
  LONG status = DeletePublishedList(id);
  return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

HRESULT DestinationList::AbortList() {
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  HRESULT fault = ConsumeFault(Method::kAbortList);
  if (FAILED(fault)) return fault;
  if (!list_open_) return E_UNEXPECTED;
  list_open_ = false;
  pending_tasks_.clear();
  return S_OK;
}

}  // namespace jumplist_shell
