// The client's names as the system and other programs see them: its
// executable, its main window, its service and its VPN adapter.
#ifndef PLATFORM_CLIENT_NAMES_H_
#define PLATFORM_CLIENT_NAMES_H_

namespace platform {

// Names the client's executable file, as installed.
inline constexpr wchar_t kClientExecutableName[] = L"Mirovel.V2.exe";
// Identifies the main window: Flutter's runner class and the client's title.
inline constexpr wchar_t kClientWindowClass[] = L"FLUTTER_RUNNER_WIN32_WINDOW";
inline constexpr wchar_t kClientWindowTitle[] = L"Mirovel VPN2";
// Names the VPN service's executable, installed beside the client.
inline constexpr wchar_t kServiceExecutableName[] = L"mvservice.exe";
// Names the VPN adapter by its interface alias.
inline constexpr wchar_t kVpnInterfaceName[] = L"MirovelVpn2";

}  // namespace platform

#endif  // PLATFORM_CLIENT_NAMES_H_
