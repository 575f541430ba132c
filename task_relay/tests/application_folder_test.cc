#include "application_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace task_relay {
namespace {

struct FolderCase {
  const wchar_t* relay_path;
  const wchar_t* application_folder;
};

TEST(ApplicationFolderTest, IsTheFolderAboveTheRelays) {
  const FolderCase cases[] = {
      {L"C:\\App\\tools\\task_relay.exe", L"C:\\App\\"},
      {L"C:\\App\\tools\\deeper\\task_relay.exe", L"C:\\App\\tools\\"},
      {L"\\\\server\\share\\tools\\task_relay.exe", L"\\\\server\\share\\"},
      {L"Z:\\tmp\\stage\\tools\\task_relay.exe", L"Z:\\tmp\\stage\\"},
      {L"C:\\task_relay.exe", L""},
      {L"task_relay.exe", L""},
      {L"", L""},
  };
  for (const FolderCase& test_case : cases) {
    EXPECT_EQ(ApplicationFolder(test_case.relay_path), test_case.application_folder)
        << test_case.relay_path;
  }
}

}  // namespace
}  // namespace task_relay
