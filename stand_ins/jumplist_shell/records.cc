// The stand-in shell's state in the registry: published lists, faults and
// object counts, shared by every process of the prefix.
#include <jumplist_shell/records.h>

#include <win_resources/scoped_handles.h>

#include <cstring>
#include <string>

namespace jumplist_shell {

namespace {

using win_resources::ScopedHandle;
using win_resources::ScopedRegKey;

constexpr wchar_t kRootKey[] = L"Software\\MirovelStandIns\\JumplistShell";
constexpr wchar_t kPublishedKey[] = L"Software\\MirovelStandIns\\JumplistShell\\Published";
constexpr wchar_t kFaultsKey[] = L"Software\\MirovelStandIns\\JumplistShell\\Faults";
constexpr wchar_t kObjectsKey[] = L"Software\\MirovelStandIns\\JumplistShell\\Objects";
// Serialises read-modify-write of counters between processes.
constexpr wchar_t kStoreMutex[] = L"Local\\MirovelJumplistShellStandInStore";

constexpr DWORD kListFormatVersion = 1;
constexpr DWORD kSnapshotFormatVersion = 1;
// Beside the per-class values in the objects key.
constexpr wchar_t kMemoryValue[] = L"CoTaskMem";

struct MethodEntry {
  Method method;
  const wchar_t* name;
};
constexpr MethodEntry kMethods[] = {
    {Method::kCreateDestinationList, L"CreateInstance(DestinationList)"},
    {Method::kCreateObjectCollection, L"CreateInstance(EnumerableObjectCollection)"},
    {Method::kCreateShellLink, L"CreateInstance(ShellLink)"},
    {Method::kSetAppId, L"SetAppID"},
    {Method::kBeginList, L"BeginList"},
    {Method::kAddUserTasks, L"AddUserTasks"},
    {Method::kCommitList, L"CommitList"},
    {Method::kAbortList, L"AbortList"},
    {Method::kDeleteList, L"DeleteList"},
    {Method::kAddObject, L"AddObject"},
    {Method::kQueryObjectArray, L"QueryInterface(IObjectArray)"},
    {Method::kQueryPropertyStore, L"QueryInterface(IPropertyStore)"},
    {Method::kSetValue, L"SetValue"},
    {Method::kCommit, L"Commit"},
};

struct ClassEntry {
  ObjectClass object_class;
  const wchar_t* name;
};
constexpr ClassEntry kClasses[] = {
    {ObjectClass::kDestinationList, L"DestinationList"},
    {ObjectClass::kObjectCollection, L"EnumerableObjectCollection"},
    {ObjectClass::kShellLink, L"ShellLink"},
};

// Layouts of the binary values.
struct FaultValue {
  DWORD nth_call;
  LONG result;
  DWORD calls_seen;
  DWORD fired;
};
struct CountsValue {
  LONG created;
  LONG live;
  LONG over_released;
  LONG used_after_release;
  LONG wrong_apartment;
  LONG outlived_apartment;
  LONG used_after_apartment;
  LONG released_kept;
};
struct MemoryValue {
  LONG handed_out;
  LONG handed_out_unfreed;
  LONG taken;
  LONG taken_unfreed;
};

class StoreLock {
 public:
  StoreLock() : mutex_(CreateMutexW(nullptr, FALSE, kStoreMutex)) {
    if (mutex_) {
      DWORD wait = WaitForSingleObject(mutex_.get(), 10000);
      held_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    }
  }
  ~StoreLock() {
    if (held_) ReleaseMutex(mutex_.get());
  }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

 private:
  ScopedHandle mutex_;
  bool held_ = false;
};

ScopedRegKey OpenKey(const wchar_t* path, bool create) {
  ScopedRegKey key;
  if (create) {
    RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                    key.receive(), nullptr);
  } else {
    RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ | KEY_WRITE, key.receive());
  }
  return key;
}

template <typename T>
bool ReadFixedValue(const wchar_t* key_path, const wchar_t* name, T* value) {
  ScopedRegKey key = OpenKey(key_path, false);
  if (!key) return false;
  DWORD type = 0;
  DWORD size = sizeof(T);
  LONG status =
      RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  return status == ERROR_SUCCESS && type == REG_BINARY && size == sizeof(T);
}

template <typename T>
LONG WriteFixedValue(const wchar_t* key_path, const wchar_t* name, const T& value) {
  ScopedRegKey key = OpenKey(key_path, true);
  if (!key) return ERROR_ACCESS_DENIED;
  return RegSetValueExW(key.get(), name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&value),
                        sizeof(T));
}

void DeleteSubtree(const wchar_t* key_path) { RegDeleteTreeW(HKEY_CURRENT_USER, key_path); }

// Lists are stored as one binary value each, so that a commit replaces a
// list in one registry write.
class Writer {
 public:
  void Dword(DWORD value) { Append(&value, sizeof(value)); }
  void String(const std::wstring& text) {
    Dword(static_cast<DWORD>(text.size()));
    Append(text.data(), text.size() * sizeof(wchar_t));
  }
  void Bytes(const std::vector<BYTE>& data) {
    Dword(static_cast<DWORD>(data.size()));
    Append(data.data(), data.size());
  }
  const std::vector<BYTE>& bytes() const { return bytes_; }

 private:
  void Append(const void* data, size_t size) {
    const BYTE* begin = static_cast<const BYTE*>(data);
    bytes_.insert(bytes_.end(), begin, begin + size);
  }
  std::vector<BYTE> bytes_;
};

class Reader {
 public:
  explicit Reader(const std::vector<BYTE>& bytes) : bytes_(bytes) {}
  bool Dword(DWORD* value) { return Take(value, sizeof(*value)); }
  bool String(std::wstring* text) {
    DWORD length = 0;
    if (!Dword(&length) || length > (bytes_.size() - offset_) / sizeof(wchar_t)) return false;
    text->resize(length);
    return Take(text->data(), length * sizeof(wchar_t));
  }
  bool Bytes(std::vector<BYTE>* data) {
    DWORD length = 0;
    if (!Dword(&length) || length > bytes_.size() - offset_) return false;
    data->resize(length);
    return Take(data->data(), length);
  }
  bool AtEnd() const { return offset_ == bytes_.size(); }

 private:
  bool Take(void* out, size_t size) {
    if (size > bytes_.size() - offset_) return false;
    if (size != 0) std::memcpy(out, bytes_.data() + offset_, size);
    offset_ += size;
    return true;
  }
  const std::vector<BYTE>& bytes_;
  size_t offset_ = 0;
};

std::vector<BYTE> EncodeList(const PublishedList& list) {
  Writer writer;
  writer.Dword(kListFormatVersion);
  writer.String(list.app_id);
  writer.Dword(static_cast<DWORD>(list.tasks.size()));
  for (const PublishedTask& task : list.tasks) {
    writer.String(task.path);
    writer.String(task.arguments);
    writer.String(task.icon_path);
    writer.Dword(static_cast<DWORD>(task.icon_index));
    writer.String(task.description);
    writer.Dword(task.title_type);
    writer.String(task.title);
  }
  return writer.bytes();
}

bool DecodeList(const std::vector<BYTE>& bytes, PublishedList* list) {
  Reader reader(bytes);
  DWORD version = 0;
  DWORD count = 0;
  if (!reader.Dword(&version) || version != kListFormatVersion || !reader.String(&list->app_id) ||
      !reader.Dword(&count)) {
    return false;
  }
  list->tasks.clear();
  for (DWORD i = 0; i < count; ++i) {
    PublishedTask task;
    DWORD icon_index = 0;
    DWORD title_type = 0;
    if (!reader.String(&task.path) || !reader.String(&task.arguments) ||
        !reader.String(&task.icon_path) || !reader.Dword(&icon_index) ||
        !reader.String(&task.description) || !reader.Dword(&title_type) ||
        !reader.String(&task.title)) {
      return false;
    }
    task.icon_index = static_cast<int>(icon_index);
    task.title_type = static_cast<VARTYPE>(title_type);
    list->tasks.push_back(std::move(task));
  }
  return reader.AtEnd();
}

bool ReadBinaryValue(HKEY key, const wchar_t* name, std::vector<BYTE>* bytes) {
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_BINARY) {
    return false;
  }
  bytes->resize(size);
  return RegQueryValueExW(key, name, nullptr, &type, bytes->data(), &size) == ERROR_SUCCESS &&
         size == bytes->size();
}

// Read-modify-write of one value of the objects key; a value of another
// layout (an older stand-in's) starts again from zero.
template <typename T, typename Mutate>
void UpdateValue(const wchar_t* name, Mutate mutate) {
  StoreLock lock;
  T value{};
  if (!ReadFixedValue(kObjectsKey, name, &value)) value = T{};
  mutate(&value);
  WriteFixedValue(kObjectsKey, name, value);
}

template <typename Mutate>
void UpdateCounts(ObjectClass object_class, Mutate mutate) {
  UpdateValue<CountsValue>(ObjectClassName(object_class), mutate);
}

// One line of DescribeClientFaults when count is not zero.
void AppendFault(std::wstring* text, const wchar_t* subject, LONG count, const wchar_t* what) {
  if (count == 0) return;
  if (!text->empty()) *text += L"\n";
  *text += std::wstring(subject) + L": " + std::to_wstring(count) + L" " + what;
}

}  // namespace

std::vector<PublishedList> ReadPublishedLists() {
  std::vector<PublishedList> lists;
  ScopedRegKey key = OpenKey(kPublishedKey, false);
  if (!key) return lists;
  // Value names are application ids, at most 16383 characters.
  std::wstring name(16384, L'\0');
  for (DWORD index = 0;; ++index) {
    DWORD name_length = static_cast<DWORD>(name.size());
    LONG status = RegEnumValueW(key.get(), index, name.data(), &name_length, nullptr, nullptr,
                                nullptr, nullptr);
    if (status != ERROR_SUCCESS) break;
    std::vector<BYTE> bytes;
    PublishedList list;
    if (ReadBinaryValue(key.get(), name.c_str(), &bytes) && DecodeList(bytes, &list)) {
      lists.push_back(std::move(list));
    }
  }
  return lists;
}

bool ReadPublishedList(const std::wstring& app_id, PublishedList* list) {
  ScopedRegKey key = OpenKey(kPublishedKey, false);
  std::vector<BYTE> bytes;
  return key && ReadBinaryValue(key.get(), app_id.c_str(), &bytes) && DecodeList(bytes, list);
}

std::wstring DefaultAppIdFor(const std::wstring& executable_path) { return executable_path; }

void ClearPublishedLists() {
  StoreLock lock;
  DeleteSubtree(kPublishedKey);
}

PublishedListsSnapshot SnapshotPublishedLists() {
  StoreLock lock;
  PublishedListsSnapshot snapshot;
  ScopedRegKey key = OpenKey(kPublishedKey, false);
  if (!key) return snapshot;
  std::wstring name(16384, L'\0');
  for (DWORD index = 0;; ++index) {
    DWORD name_length = static_cast<DWORD>(name.size());
    LONG status = RegEnumValueW(key.get(), index, name.data(), &name_length, nullptr, nullptr,
                                nullptr, nullptr);
    if (status != ERROR_SUCCESS) break;
    std::vector<BYTE> bytes;
    if (ReadBinaryValue(key.get(), name.c_str(), &bytes)) {
      snapshot.values.emplace_back(name.substr(0, name_length), std::move(bytes));
    }
  }
  return snapshot;
}

LONG RestorePublishedLists(const PublishedListsSnapshot& snapshot) {
  StoreLock lock;
  DeleteSubtree(kPublishedKey);
  if (snapshot.values.empty()) return ERROR_SUCCESS;
  ScopedRegKey key = OpenKey(kPublishedKey, true);
  if (!key) return ERROR_ACCESS_DENIED;
  LONG result = ERROR_SUCCESS;
  for (const auto& [name, bytes] : snapshot.values) {
    LONG status = RegSetValueExW(key.get(), name.c_str(), 0, REG_BINARY, bytes.data(),
                                 static_cast<DWORD>(bytes.size()));
    if (result == ERROR_SUCCESS) result = status;
  }
  return result;
}

std::vector<BYTE> SerializeSnapshot(const PublishedListsSnapshot& snapshot) {
  Writer writer;
  writer.Dword(kSnapshotFormatVersion);
  writer.Dword(static_cast<DWORD>(snapshot.values.size()));
  for (const auto& [name, bytes] : snapshot.values) {
    writer.String(name);
    writer.Bytes(bytes);
  }
  return writer.bytes();
}

bool ParseSnapshot(const std::vector<BYTE>& bytes, PublishedListsSnapshot* snapshot) {
  Reader reader(bytes);
  DWORD version = 0;
  DWORD count = 0;
  if (!reader.Dword(&version) || version != kSnapshotFormatVersion || !reader.Dword(&count)) {
    return false;
  }
  PublishedListsSnapshot parsed;
  for (DWORD i = 0; i < count; ++i) {
    std::wstring name;
    std::vector<BYTE> value;
    if (!reader.String(&name) || !reader.Bytes(&value)) return false;
    parsed.values.emplace_back(std::move(name), std::move(value));
  }
  if (!reader.AtEnd()) return false;
  *snapshot = std::move(parsed);
  return true;
}

LONG WritePublishedList(const PublishedList& list) {
  StoreLock lock;
  ScopedRegKey key = OpenKey(kPublishedKey, true);
  if (!key) return ERROR_ACCESS_DENIED;
  std::vector<BYTE> bytes = EncodeList(list);
  return RegSetValueExW(key.get(), list.app_id.c_str(), 0, REG_BINARY, bytes.data(),
                        static_cast<DWORD>(bytes.size()));
}

LONG DeletePublishedList(const std::wstring& app_id) {
  StoreLock lock;
  ScopedRegKey key = OpenKey(kPublishedKey, false);
  if (!key) return ERROR_SUCCESS;
  LONG status = RegDeleteValueW(key.get(), app_id.c_str());
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

const wchar_t* MethodName(Method method) {
  for (const MethodEntry& entry : kMethods) {
    if (entry.method == method) return entry.name;
  }
  return L"";
}

void SetFault(Method method, DWORD nth_call, HRESULT result) {
  StoreLock lock;
  FaultValue value{nth_call, result, 0, 0};
  WriteFixedValue(kFaultsKey, MethodName(method), value);
}

FaultState ReadFault(Method method) {
  FaultState state;
  FaultValue value{};
  if (ReadFixedValue(kFaultsKey, MethodName(method), &value)) {
    state.armed = true;
    state.nth_call = value.nth_call;
    state.result = value.result;
    state.calls_seen = value.calls_seen;
    state.fired = value.fired != 0;
  }
  return state;
}

void ClearFaults() {
  StoreLock lock;
  DeleteSubtree(kFaultsKey);
}

HRESULT ConsumeFault(Method method) {
  StoreLock lock;
  FaultValue value{};
  if (!ReadFixedValue(kFaultsKey, MethodName(method), &value)) return S_OK;
  ++value.calls_seen;
  HRESULT result = S_OK;
  if (value.calls_seen == value.nth_call) {
    value.fired = 1;
    result = value.result;
  }
  WriteFixedValue(kFaultsKey, MethodName(method), value);
  return result;
}

const wchar_t* ObjectClassName(ObjectClass object_class) {
  for (const ClassEntry& entry : kClasses) {
    if (entry.object_class == object_class) return entry.name;
  }
  return L"";
}

ObjectCounts ReadObjectCounts(ObjectClass object_class) {
  CountsValue value{};
  if (!ReadFixedValue(kObjectsKey, ObjectClassName(object_class), &value)) value = CountsValue{};
  return ObjectCounts{value.created,
                      value.live,
                      value.over_released,
                      value.used_after_release,
                      value.wrong_apartment,
                      value.outlived_apartment,
                      value.used_after_apartment,
                      value.released_kept};
}

MemoryCounts ReadMemoryCounts() {
  MemoryValue value{};
  if (!ReadFixedValue(kObjectsKey, kMemoryValue, &value)) value = MemoryValue{};
  return MemoryCounts{value.handed_out, value.handed_out_unfreed, value.taken, value.taken_unfreed};
}

std::wstring DescribeClientFaults() {
  std::wstring text;
  for (const ClassEntry& entry : kClasses) {
    const ObjectCounts counts = ReadObjectCounts(entry.object_class);
    AppendFault(&text, entry.name, counts.live, L"objects still referenced");
    AppendFault(&text, entry.name, counts.over_released,
                L"AddRef or Release after the last Release");
    AppendFault(&text, entry.name, counts.used_after_release, L"calls after the last Release");
    AppendFault(&text, entry.name, counts.wrong_apartment, L"calls from another apartment");
    AppendFault(&text, entry.name, counts.outlived_apartment,
                L"objects still referenced when their apartment ended");
    AppendFault(&text, entry.name, counts.used_after_apartment,
                L"calls after their apartment ended");
  }
  const MemoryCounts memory = ReadMemoryCounts();
  AppendFault(&text, L"CoTaskMem", memory.handed_out_unfreed,
              L"blocks handed out by the stand-in and never freed");
  AppendFault(&text, L"CoTaskMem", memory.taken_unfreed,
              L"blocks passed to the stand-in and never freed by their owner");
  return text;
}

void ResetObjectCounts() {
  StoreLock lock;
  DeleteSubtree(kObjectsKey);
}

void RecordObjectCreated(ObjectClass object_class) {
  UpdateCounts(object_class, [](CountsValue* value) {
    ++value->created;
    ++value->live;
  });
}

void RecordObjectReleased(ObjectClass object_class) {
  UpdateCounts(object_class, [](CountsValue* value) {
    --value->live;
    ++value->released_kept;
  });
}

void RecordReleasedObjectFreed(ObjectClass object_class) {
  UpdateCounts(object_class, [](CountsValue* value) { --value->released_kept; });
}

void RecordOverRelease(ObjectClass object_class) {
  UpdateCounts(object_class, [](CountsValue* value) { ++value->over_released; });
}

void RecordMisuse(ObjectClass object_class, Misuse misuse) {
  UpdateCounts(object_class, [misuse](CountsValue* value) {
    switch (misuse) {
      case Misuse::kUseAfterRelease:
        ++value->used_after_release;
        break;
      case Misuse::kWrongApartment:
        ++value->wrong_apartment;
        break;
      case Misuse::kOutlivedApartment:
        ++value->outlived_apartment;
        break;
      case Misuse::kUseAfterApartment:
        ++value->used_after_apartment;
        break;
    }
  });
}

void RecordBlockEvent(BlockEvent event) {
  UpdateValue<MemoryValue>(kMemoryValue, [event](MemoryValue* value) {
    switch (event) {
      case BlockEvent::kHandedOut:
        ++value->handed_out;
        ++value->handed_out_unfreed;
        break;
      case BlockEvent::kHandedOutFreed:
        --value->handed_out_unfreed;
        break;
      case BlockEvent::kTaken:
        ++value->taken;
        ++value->taken_unfreed;
        break;
      case BlockEvent::kTakenFreed:
        --value->taken_unfreed;
        break;
    }
  });
}

void ResetAll() {
  StoreLock lock;
  DeleteSubtree(kRootKey);
}

}  // namespace jumplist_shell
