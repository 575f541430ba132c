#include "shell_link.h"

#include <propkey.h>

#include <cstring>

#include "link_stream.h"
#include "task_memory.h"

namespace jumplist_shell {

namespace {

bool SameKey(const PROPERTYKEY& a, const PROPERTYKEY& b) {
  return IsEqualGUID(a.fmtid, b.fmtid) && a.pid == b.pid;
}

// Copies text into a caller's buffer of `size` characters, cutting it to
// fit, as IShellLinkW's getters do.
HRESULT CopyOut(const std::wstring& text, LPWSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return E_INVALIDARG;
  size_t length = text.size() < static_cast<size_t>(size - 1) ? text.size() : size - 1;
  std::memcpy(buffer, text.data(), length * sizeof(wchar_t));
  buffer[length] = L'\0';
  return S_OK;
}

std::wstring FromNullable(LPCWSTR text) { return text == nullptr ? std::wstring() : text; }

}  // namespace

HRESULT ShellLink::PropertyValues::Set(const PROPERTYKEY& key, const PROPVARIANT& value) {
  PROPVARIANT copy;
  PropVariantInit(&copy);
  HRESULT result = PropVariantCopy(&copy, &value);
  if (FAILED(result)) return result;
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (SameKey(it->first, key)) {
      PropVariantClear(&it->second);
      entries_.erase(it);
      break;
    }
  }
  // VT_EMPTY removes the property.
  if (copy.vt == VT_EMPTY) return S_OK;
  entries_.emplace_back(key, copy);
  return S_OK;
}

const PROPVARIANT* ShellLink::PropertyValues::Find(const PROPERTYKEY& key) const {
  for (const auto& entry : entries_) {
    if (SameKey(entry.first, key)) return &entry.second;
  }
  return nullptr;
}

HRESULT ShellLink::PropertyValues::CopyFrom(const PropertyValues& other) {
  Clear();
  for (const auto& entry : other.entries_) {
    HRESULT result = Set(entry.first, entry.second);
    if (FAILED(result)) return result;
  }
  return S_OK;
}

void ShellLink::PropertyValues::Clear() {
  for (auto& entry : entries_) PropVariantClear(&entry.second);
  FreeStorage(&entries_);
}

// static
ShellLink* ShellLink::Create() { return new ShellLink(); }

void ShellLink::ReleaseContents() {
  pending_.Clear();
  committed_.Clear();
  FreeStorage(&path_);
  FreeStorage(&arguments_);
  FreeStorage(&icon_path_);
  FreeStorage(&description_);
  FreeStorage(&working_directory_);
}

PublishedTask ShellLink::Snapshot() const {
  PublishedTask task;
  task.path = path_;
  task.arguments = arguments_;
  task.icon_path = icon_path_;
  task.icon_index = icon_index_;
  task.description = description_;
  if (const PROPVARIANT* title = committed_.Find(PKEY_Title)) {
    task.title_type = title->vt;
    if (title->vt == VT_LPWSTR && title->pwszVal != nullptr) task.title = title->pwszVal;
    if (title->vt == VT_BSTR && title->bstrVal != nullptr) task.title = title->bstrVal;
  }
  return task;
}

HRESULT ShellLink::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IShellLinkW) ||
      IsEqualIID(iid, kIidShellLinkObject)) {
    *object = static_cast<IShellLinkW*>(this);
  } else if (IsEqualIID(iid, IID_IPropertyStore)) {
    HRESULT fault = ConsumeFault(Method::kQueryPropertyStore);
    if (FAILED(fault)) return fault;
    *object = static_cast<IPropertyStore*>(this);
  } else if (IsEqualIID(iid, IID_IPersistStream) || IsEqualIID(iid, IID_IPersist)) {
    *object = static_cast<IPersistStream*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

HRESULT ShellLink::GetPath(LPWSTR file, int size, WIN32_FIND_DATAW* find_data, DWORD) {
  if (find_data != nullptr) *find_data = WIN32_FIND_DATAW{};
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  HRESULT result = CopyOut(path_, file, size);
  if (FAILED(result)) return result;
  return path_.empty() ? S_FALSE : S_OK;
}

HRESULT ShellLink::GetIDList(PIDLIST_ABSOLUTE* id_list) {
  if (id_list != nullptr) *id_list = nullptr;
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  return E_NOTIMPL;
}

HRESULT ShellLink::SetIDList(PCIDLIST_ABSOLUTE) {
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  return E_NOTIMPL;
}

HRESULT ShellLink::GetDescription(LPWSTR name, int size) {
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  return CopyOut(description_, name, size);
}

HRESULT ShellLink::SetDescription(LPCWSTR name) {
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  description_ = FromNullable(name);
  return S_OK;
}

HRESULT ShellLink::GetWorkingDirectory(LPWSTR directory, int size) {
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  return CopyOut(working_directory_, directory, size);
}

HRESULT ShellLink::SetWorkingDirectory(LPCWSTR directory) {
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  working_directory_ = FromNullable(directory);
  return S_OK;
}

HRESULT ShellLink::GetArguments(LPWSTR arguments, int size) {
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  return CopyOut(arguments_, arguments, size);
}

HRESULT ShellLink::SetArguments(LPCWSTR arguments) {
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  arguments_ = FromNullable(arguments);
  return S_OK;
}

HRESULT ShellLink::GetHotkey(WORD* hotkey) {
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  if (hotkey == nullptr) return E_POINTER;
  *hotkey = hotkey_;
  return S_OK;
}

HRESULT ShellLink::SetHotkey(WORD hotkey) {
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  hotkey_ = hotkey;
  return S_OK;
}

HRESULT ShellLink::GetShowCmd(int* show_command) {
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  if (show_command == nullptr) return E_POINTER;
  *show_command = show_command_;
  return S_OK;
}

HRESULT ShellLink::SetShowCmd(int show_command) {
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  show_command_ = show_command;
  return S_OK;
}

HRESULT ShellLink::GetIconLocation(LPWSTR icon_path, int size, int* icon_index) {
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  if (icon_index == nullptr) return E_POINTER;
  *icon_index = icon_index_;
  return CopyOut(icon_path_, icon_path, size);
}

HRESULT ShellLink::SetIconLocation(LPCWSTR icon_path, int icon_index) {
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  icon_path_ = FromNullable(icon_path);
  icon_index_ = icon_index;
  return S_OK;
}

HRESULT ShellLink::SetRelativePath(LPCWSTR, DWORD) {
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  return S_OK;
}

HRESULT ShellLink::Resolve(HWND, DWORD) {
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  return S_OK;
}

HRESULT ShellLink::SetPath(LPCWSTR file) {
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  if (file == nullptr) return E_INVALIDARG;
  path_ = file;
  return S_OK;
}

HRESULT ShellLink::GetCount(DWORD* count) {
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  if (count == nullptr) return E_POINTER;
  *count = static_cast<DWORD>(pending_.entries().size());
  return S_OK;
}

HRESULT ShellLink::GetAt(DWORD index, PROPERTYKEY* key) {
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  if (key == nullptr) return E_POINTER;
  if (index >= pending_.entries().size()) return E_INVALIDARG;
  *key = pending_.entries()[index].first;
  return S_OK;
}

HRESULT ShellLink::GetValue(REFPROPERTYKEY key, PROPVARIANT* value) {
  if (value == nullptr) return E_POINTER;
  PropVariantInit(value);
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  const PROPVARIANT* stored = pending_.Find(key);
  if (stored == nullptr) return S_OK;
  // The copy is the caller's, to be freed with PropVariantClear.
  HandingOutTaskMemory handing_out;
  return PropVariantCopy(value, stored);
}

HRESULT ShellLink::SetValue(REFPROPERTYKEY key, REFPROPVARIANT value) {
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  // The store keeps a copy; the caller still owns (and frees) its value.
  NoteClientBlocks(value);
  HRESULT fault = ConsumeFault(Method::kSetValue);
  if (FAILED(fault)) return fault;
  return pending_.Set(key, value);
}

HRESULT ShellLink::Commit() {
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  HRESULT fault = ConsumeFault(Method::kCommit);
  if (FAILED(fault)) return fault;
  return committed_.CopyFrom(pending_);
}

HRESULT ShellLink::GetClassID(CLSID* clsid) {
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  if (clsid == nullptr) return E_POINTER;
  *clsid = CLSID_ShellLink;
  return S_OK;
}

HRESULT ShellLink::IsDirty() {
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  return S_FALSE;
}

HRESULT ShellLink::Load(IStream*) {
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  return E_NOTIMPL;
}

HRESULT ShellLink::Save(IStream* stream, BOOL) {
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  return WriteTaskToStream(stream, Snapshot());
}

HRESULT ShellLink::GetSizeMax(ULARGE_INTEGER* size) {
  if (HRESULT refused = AdmitCall(); FAILED(refused)) return refused;
  if (size != nullptr) size->QuadPart = 0;
  return E_NOTIMPL;
}

}  // namespace jumplist_shell
