// The snapping rules for the host's main window, on plain values: the
// proposed position of a move or the drag rectangle of a resize, the cursor
// sample, the work area and the window's zoomed and iconic states. Nothing
// here talks to Windows; window_snapping.h feeds it from window messages.
#ifndef EDGEDOCK_PLUGIN_SNAP_ENGINE_H_
#define EDGEDOCK_PLUGIN_SNAP_ENGINE_H_

#include <cstdint>
#include <optional>

namespace edgedock {

// Each lays out screen coordinates in pixels as Windows' POINT and RECT.
struct ScreenPoint {
  int32_t x = 0;
  int32_t y = 0;
};

struct ScreenRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// Counts the pixels within which a target engages; a snapped axis lets go
// once the cursor has carried the window this far from the snapped spot.
constexpr int32_t kSnapDistance = 20;
// Measures the invisible resize frame: the left, right and bottom edges sit
// this far outside the work area so the visible border lands on it. The top
// edge has no such frame.
constexpr int32_t kFrameAllowance = 8;

struct SnapState {
  ScreenRect work_area;
  ScreenPoint anchor;
  int32_t offset_x = 0;
  int32_t offset_y = 0;
  bool snapped_left = false;
  bool snapped_right = false;
  bool snapped_top = false;
  bool snapped_bottom = false;
  bool snapped_center_x = false;
  bool snapped_center_y = false;
  bool sizing = false;
  bool in_move_size = false;
};

// Holds what a WM_WINDOWPOSCHANGING proposes; SnapMove rewrites x and y.
struct ProposedMove {
  int32_t x = 0;
  int32_t y = 0;
  int32_t cx = 0;
  int32_t cy = 0;
  bool no_move = false;  // SWP_NOMOVE
};

// Holds what the window layer knows about the window when a move is proposed.
struct MoveContext {
  bool zoomed = false;
  bool iconic = false;
  // Holds the cursor, empty when it could not be read.
  std::optional<ScreenPoint> cursor;
};

class SnapEngine {
 public:
  constexpr SnapEngine() = default;

  SnapEngine(const SnapEngine&) = delete;
  SnapEngine& operator=(const SnapEngine&) = delete;

  const SnapState& state() const { return state_; }

  // Takes the monitor's work area at WM_CREATE, WM_DISPLAYCHANGE and loop
  // start; keeps the last one when work_area is empty (it could not be read).
  void RefreshWorkArea(const std::optional<ScreenRect>& work_area);

  // Begins a move or size loop at WM_ENTERSIZEMOVE; the caller refreshes the
  // work area after it.
  void BeginMoveSize(const std::optional<ScreenPoint>& cursor);
  // Ends the loop at WM_EXITSIZEMOVE.
  void EndMoveSize();

  // Answers true when SnapMove could change a move with these flags, so the
  // caller can skip the window and cursor queries for every other one.
  bool ConsidersMove(bool no_move) const;
  void SnapMove(ProposedMove& move, const MoveContext& context);

  // Pulls each edge of the drag rectangle within range onto its target at
  // WM_SIZING, and ends move snapping for the rest of the loop.
  void SnapSize(ScreenRect& rect);

 private:
  SnapState state_;
  // Records a failed cursor sample: the anchor no longer says where the
  // cursor is, so the next good sample replaces it without counting as
  // movement.
  bool anchor_stale_ = false;
};

}  // namespace edgedock

#endif  // EDGEDOCK_PLUGIN_SNAP_ENGINE_H_
