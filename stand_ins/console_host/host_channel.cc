#include "host_channel.h"

#include <windows.h>
#include <psapi.h>
#include <winternl.h>

#include <vector>

#include <flutter/standard_method_codec.h>

namespace console_host {

namespace {

using flutter::EncodableMap;
using flutter::EncodableValue;

// The system handle table (information class 16): one entry per open
// handle, tagged with the low 16 bits of its owner's process id.
struct SystemHandleEntry {
  USHORT process_id;
  USHORT creator_back_trace_index;
  UCHAR object_type;
  UCHAR attributes;
  USHORT handle;
  PVOID object;
  ACCESS_MASK granted_access;
};
struct SystemHandleTable {
  ULONG count;
  SystemHandleEntry entries[1];
};
constexpr auto kSystemHandleInformation = static_cast<SYSTEM_INFORMATION_CLASS>(16);
constexpr UCHAR kNoObjectType = 0;

// GetProcessHandleCount answers 0 under Wine; the system handle table does
// not. It also lists the wait handle that Wine's server hands a thread for as
// long as a blocking read of it is pending, an object without a type (index
// 0). Windows counts no such handle, and the console's input thread holds
// one whenever it waits in its read of standard input, which it may or may
// not have gone back to when a count is taken: counting it would make the
// figure depend on that thread's timing, so objects without a type are left
// out. Every object a program opens has a type (files, keys, sections,
// events, threads, processes...).
DWORD CountOwnHandles() {
  DWORD handles = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &handles) && handles != 0) return handles;
  std::vector<unsigned char> buffer(1 << 20);
  for (int attempt = 0; attempt < 4; ++attempt) {
    ULONG needed = 0;
    const NTSTATUS status = NtQuerySystemInformation(kSystemHandleInformation, buffer.data(),
                                                     static_cast<ULONG>(buffer.size()), &needed);
    if (status == 0) {
      const auto* table = reinterpret_cast<const SystemHandleTable*>(buffer.data());
      const USHORT self = static_cast<USHORT>(GetCurrentProcessId());
      DWORD count = 0;
      for (ULONG i = 0; i < table->count; ++i) {
        const SystemHandleEntry& entry = table->entries[i];
        if (entry.process_id == self && entry.object_type != kNoObjectType) ++count;
      }
      return count > 0 ? count - 1 : 0;  // less the one this query may hold
    }
    buffer.resize(buffer.size() * 4);
  }
  return 0;
}

EncodableValue Resources() {
  HANDLE self = GetCurrentProcess();
  const DWORD handles = CountOwnHandles();
  PROCESS_MEMORY_COUNTERS_EX counters = {};
  counters.cb = sizeof(counters);
  K32GetProcessMemoryInfo(self, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                          sizeof(counters));
  // Wine leaves PrivateUsage at 0; the commit charge is the same figure.
  const SIZE_T private_bytes =
      counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
  return EncodableValue(EncodableMap{
      {EncodableValue("handles"), EncodableValue(static_cast<int64_t>(handles))},
      {EncodableValue("gdiObjects"),
       EncodableValue(static_cast<int64_t>(GetGuiResources(self, GR_GDIOBJECTS)))},
      {EncodableValue("userObjects"),
       EncodableValue(static_cast<int64_t>(GetGuiResources(self, GR_USEROBJECTS)))},
      {EncodableValue("privateBytes"), EncodableValue(static_cast<int64_t>(private_bytes))},
  });
}

}  // namespace

std::vector<uint8_t> AnswerHostCall(const std::vector<uint8_t>& message) {
  const auto& codec = flutter::StandardMethodCodec::GetInstance();
  auto call = codec.DecodeMethodCall(message);
  if (!call)
    return *codec.EncodeErrorEnvelope("malformed_call", "The message is not a valid method call.");
  if (call->method_name() == "resources") {
    const EncodableValue resources = Resources();
    return *codec.EncodeSuccessEnvelope(&resources);
  }
  return {};
}

}  // namespace console_host
