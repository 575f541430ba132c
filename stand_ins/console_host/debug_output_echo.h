// Shows this process's own debugger output on a stream: the diagnostic lines
// that the plug-ins write with OutputDebugStringW, which a user of the real
// client reads in a debug viewer. Each complete line is written once, marked
// with kLogLineMark, as UTF-8.
//
// OutputDebugString raises a debug-print exception: DBG_PRINTEXCEPTION_C with
// ANSI text (Wine 8 converts wide text to the ANSI code page and raises only
// this one), or DBG_PRINTEXCEPTION_WIDE_C with the wide text and its ANSI
// copy, after which the ANSI copy may be raised again. A vectored handler
// sees each exception first and passes it on unchanged. A debugger attached
// to the process takes the exception before any handler, so then it alone
// reads the lines, as before.
#ifndef STAND_INS_CONSOLE_HOST_DEBUG_OUTPUT_ECHO_H_
#define STAND_INS_CONSOLE_HOST_DEBUG_OUTPUT_ECHO_H_

#include <windows.h>

namespace console_host {

constexpr char kLogLineMark[] = "log: ";

// Starts writing the process's debugger output to out (kept open by the
// caller until StopDebugOutputEcho). Returns false when it cannot watch.
bool StartDebugOutputEcho(HANDLE out);

// Stops watching, then writes each unfinished line as a line.
void StopDebugOutputEcho();

}  // namespace console_host

#endif  // STAND_INS_CONSOLE_HOST_DEBUG_OUTPUT_ECHO_H_
