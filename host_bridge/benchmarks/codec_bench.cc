// The standard codec's cost per message against a plain copy of the same
// bytes, for messages shaped like the real traffic.
#include <flutter/standard_message_codec.h>
#include <flutter/standard_method_codec.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;
using Clock = std::chrono::steady_clock;

EncodableValue KillSwitchArguments(int apps, int sites) {
  EncodableList app_list, site_list;
  for (int i = 0; i < apps; ++i) {
    app_list.push_back(EncodableValue("C:\\Program Files\\App " + std::to_string(i) + "\\app.exe"));
  }
  for (int i = 0; i < sites; ++i) {
    site_list.push_back(EncodableValue("203.0." + std::to_string(i % 256) + ".7/24"));
  }
  return EncodableValue(EncodableMap{
      {EncodableValue("apps"), EncodableValue(app_list)},
      {EncodableValue("mode"), EncodableValue("PerAppProxyMode.exclude")},
      {EncodableValue("siteIps"), EncodableValue(site_list)},
  });
}

EncodableValue ProcessListAnswer(int processes) {
  EncodableList list;
  for (int i = 0; i < processes; ++i) {
    list.push_back(EncodableValue(EncodableMap{
        {EncodableValue("process"), EncodableValue("proc" + std::to_string(i) + ".exe")},
        {EncodableValue("path"),
         EncodableValue("C:\\Windows\\System32\\proc" + std::to_string(i) + ".exe")},
        {EncodableValue("name"), EncodableValue("Process number " + std::to_string(i))},
        {EncodableValue("isSystem"), EncodableValue(i % 3 == 0)},
    }));
  }
  return EncodableValue(list);
}

EncodableValue IconAnswer(size_t base64_bytes) {
  return EncodableValue(std::string(base64_bytes, 'A'));
}

template <typename F>
double NanosecondsPerRun(F&& body, int runs) {
  const auto start = Clock::now();
  for (int i = 0; i < runs; ++i) body();
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / runs;
}

volatile size_t g_sink = 0;

void Measure(const char* name, const EncodableValue& value, int runs) {
  const auto& codec = flutter::StandardMessageCodec::GetInstance();
  const std::vector<uint8_t> bytes = *codec.EncodeMessage(value);
  std::vector<uint8_t> copy(bytes.size());
  const double copy_ns = NanosecondsPerRun(
      [&] {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        g_sink = g_sink + copy[bytes.size() / 2];
      },
      runs);
  const double encode_ns =
      NanosecondsPerRun([&] { g_sink = g_sink + codec.EncodeMessage(value)->size(); }, runs);
  const double decode_ns =
      NanosecondsPerRun([&] { g_sink = g_sink + codec.DecodeMessage(bytes)->index(); }, runs);
  std::printf("%-34s %9zu %12.1f %12.1f %12.1f %9.1fx %9.1fx %9.2f\n", name, bytes.size(), copy_ns,
              encode_ns, decode_ns, encode_ns / copy_ns, decode_ns / copy_ns,
              decode_ns / static_cast<double>(bytes.size()));
}

}  // namespace

int main() {
  std::printf("%-34s %9s %12s %12s %12s %10s %10s %9s\n", "message", "bytes", "copy ns",
              "encode ns", "decode ns", "enc/copy", "dec/copy", "dec ns/B");
  Measure("getRegionCountry answer",
          EncodableValue(EncodableMap{{EncodableValue("name"), EncodableValue("US")},
                                      {EncodableValue("nation"), EncodableValue("244")}}),
          200000);
  Measure("killSwitchEnable 200 apps 500 sites", KillSwitchArguments(200, 500), 2000);
  Measure("getProcessList answer, 300 entries", ProcessListAnswer(300), 2000);
  Measure("getProcessIcon answer, 40 KiB text", IconAnswer(40 * 1024), 20000);
  std::printf("(a ratio is the codec's time over a plain copy of the same bytes)\n");
  return 0;
}
