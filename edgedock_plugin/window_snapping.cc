#include "window_snapping.h"

#include "snap_engine.h"

namespace edgedock {

namespace {

static_assert(sizeof(MONITORINFO) == 40, "GetMonitorInfoW expects the 40-byte MONITORINFO");

// Holds the process's one snap engine: zero when the library loads (constant
// initialisation, no constructor runs) and never reset, it lives as long as
// the process.
SnapEngine process_snap_engine;

// Returns the work area of the window's monitor, empty when GetMonitorInfoW
// fails; MONITOR_DEFAULTTONEAREST always yields a monitor.
std::optional<ScreenRect> MonitorWorkArea(HWND window) {
  HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(monitor, &info)) return std::nullopt;
  return ScreenRect{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
}

std::optional<ScreenPoint> SampleCursor() {
  POINT point = {};
  if (!GetCursorPos(&point)) return std::nullopt;
  return ScreenPoint{point.x, point.y};
}

void SnapWindowPos(HWND window, WINDOWPOS& pos) {
  const bool no_move = (pos.flags & SWP_NOMOVE) != 0;
  // Asks Windows nothing about a position change outside a move loop, where
  // most of them happen.
  if (!process_snap_engine.ConsidersMove(no_move)) return;
  ProposedMove move = {pos.x, pos.y, pos.cx, pos.cy, no_move};
  MoveContext context;
  context.zoomed = IsZoomed(window) != FALSE;
  context.iconic = IsIconic(window) != FALSE;
  if (!context.zoomed && !context.iconic) context.cursor = SampleCursor();
  process_snap_engine.SnapMove(move, context);
  pos.x = move.x;
  pos.y = move.y;
}

void SnapSizingRect(RECT& rect) {
  ScreenRect proposed = {rect.left, rect.top, rect.right, rect.bottom};
  process_snap_engine.SnapSize(proposed);
  rect = {proposed.left, proposed.top, proposed.right, proposed.bottom};
}

}  // namespace

std::optional<LRESULT> HandleSnapMessage(HWND window, UINT message, WPARAM /*wparam*/,
                                         LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
    case WM_DISPLAYCHANGE:
      process_snap_engine.RefreshWorkArea(MonitorWorkArea(window));
      return std::nullopt;
    case WM_ENTERSIZEMOVE:
      process_snap_engine.BeginMoveSize(SampleCursor());
      process_snap_engine.RefreshWorkArea(MonitorWorkArea(window));
      return std::nullopt;
    case WM_EXITSIZEMOVE:
      process_snap_engine.EndMoveSize();
      return std::nullopt;
    case WM_WINDOWPOSCHANGING:
      // Passes on untouched a message without its structure (only a broken
      // sender makes one).
      if (lparam != 0) SnapWindowPos(window, *reinterpret_cast<WINDOWPOS*>(lparam));
      return std::nullopt;
    case WM_SIZING:
      if (lparam != 0) SnapSizingRect(*reinterpret_cast<RECT*>(lparam));
      return TRUE;
    default:
      return std::nullopt;
  }
}

}  // namespace edgedock
