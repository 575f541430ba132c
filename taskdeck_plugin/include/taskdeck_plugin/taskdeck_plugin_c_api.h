// Exports of the jump-list plug-in: the registration export for the host and
// four plain functions that need no Flutter engine (the host application and
// the task relay call them).
#ifndef TASKDECK_PLUGIN_C_API_H_
#define TASKDECK_PLUGIN_C_API_H_

#include <flutter_windows.h>

#include <stdbool.h>
#include <stdint.h>
#include <wchar.h>

#ifdef TASKDECK_PLUGIN_IMPLEMENTATION
#define TASKDECK_PLUGIN_EXPORT __declspec(dllexport)
#else
#define TASKDECK_PLUGIN_EXPORT __declspec(dllimport)
#endif

#if defined(__cplusplus)
extern "C" {
#endif

TASKDECK_PLUGIN_EXPORT void TaskdeckPluginCApiRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar);

// Sends this process's launch action to the first top-level window (in Z
// order) of the class and title; null matches any. Returns true when such a
// window was found, whatever came of the send.
TASKDECK_PLUGIN_EXPORT bool TaskdeckForwardToRunningInstance(const wchar_t* window_class,
                                                             const wchar_t* window_title);

// Does as TaskdeckForwardToRunningInstance, but takes only a window whose
// process runs executable_path (compared without regard to letter case); null
// matches any process.
TASKDECK_PLUGIN_EXPORT bool TaskdeckForwardToRunningInstanceOf(const wchar_t* window_class,
                                                               const wchar_t* window_title,
                                                               const wchar_t* executable_path);

// Writes "--taskdeck=<action>" of this process's command line with its
// terminator and returns its length; returns 0, the buffer untouched, when
// there is no valid launch action or the buffer is too small. 256 characters
// suffice.
TASKDECK_PLUGIN_EXPORT uint64_t TaskdeckGetLaunchArgument(wchar_t* buffer, uint64_t buffer_length);

// Sets the executable that jump-list tasks start from the next publication
// on, taking a relative path from the host executable's folder. Null resets
// it to the host executable.
TASKDECK_PLUGIN_EXPORT void TaskdeckSetTaskExecutable(const wchar_t* path);

// Names the exports' types for callers that bind the library at run time.
typedef bool (*TaskdeckForwardToRunningInstanceOfFunction)(const wchar_t*, const wchar_t*,
                                                           const wchar_t*);
typedef uint64_t (*TaskdeckGetLaunchArgumentFunction)(wchar_t*, uint64_t);

#if defined(__cplusplus)
}  // extern "C"
#endif

#endif  // TASKDECK_PLUGIN_C_API_H_
