// Where the recording stand-in notes its flushes: one line per
// DnsFlushResolverCache call, appended to this file beside the DLL, so that
// a test can count them after the process that flushed has ended.
#ifndef STAND_INS_DNSAPI_FLUSH_RECORD_H_
#define STAND_INS_DNSAPI_FLUSH_RECORD_H_

namespace dnsapi_stand_in {

constexpr wchar_t kFlushRecordFileName[] = L"dnsapi_flushes.txt";

}  // namespace dnsapi_stand_in

#endif  // STAND_INS_DNSAPI_FLUSH_RECORD_H_
