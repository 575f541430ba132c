#include "process_resources.h"

namespace system_tests {

std::optional<ProcessResources> MeasureClient(test_support::ConsoleSession& client) {
  const auto answer = client.Call("console_host resources");
  if (!answer || !answer->contains("success")) return std::nullopt;
  const nlohmann::json& values = (*answer)["success"];
  ProcessResources resources;
  resources.handles = values.value("handles", int64_t{0});
  resources.gdi_objects = values.value("gdiObjects", int64_t{0});
  resources.user_objects = values.value("userObjects", int64_t{0});
  resources.private_bytes = values.value("privateBytes", int64_t{0});
  return resources;
}

std::string Describe(const ProcessResources& resources) {
  return "handles " + std::to_string(resources.handles) + ", GDI objects " +
         std::to_string(resources.gdi_objects) + ", USER objects " +
         std::to_string(resources.user_objects) + ", private bytes " +
         std::to_string(resources.private_bytes);
}

}  // namespace system_tests
