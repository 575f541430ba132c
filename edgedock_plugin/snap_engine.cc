#include "snap_engine.h"

#include <cstddef>
#include <limits>

namespace edgedock {

namespace {

// Names the line of the window that a target compares with the work area.
enum class Line { kStart, kEnd, kCentre };

struct SnapTarget {
  Line line;
  // Places the window's line this far outside the work area's line.
  int32_t allowance;
  bool SnapState::*flag;
};

// Lists the targets of each axis in the order they are tested; in a move the
// first target in range wins. Resizing uses the edges only.
constexpr SnapTarget kHorizontalTargets[] = {
    {Line::kStart, kFrameAllowance, &SnapState::snapped_left},
    {Line::kEnd, kFrameAllowance, &SnapState::snapped_right},
    {Line::kCentre, 0, &SnapState::snapped_center_x},
};
constexpr SnapTarget kVerticalTargets[] = {
    {Line::kStart, 0, &SnapState::snapped_top},
    {Line::kEnd, kFrameAllowance, &SnapState::snapped_bottom},
    {Line::kCentre, 0, &SnapState::snapped_center_y},
};

// Holds one axis of a rectangle. Takes sums in 64 bits so that no proposal,
// however far off screen, overflows; within 32 bits the results are the same.
struct Span {
  int64_t start;
  int64_t end;
};

int32_t Clamp32(int64_t value) {
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

bool InRange(int64_t distance) { return distance >= -kSnapDistance && distance <= kSnapDistance; }

// Divides truncating toward zero, as the targets are defined.
int64_t Midpoint(Span span) { return (span.start + span.end) / 2; }

int64_t TargetValue(const SnapTarget& target, Span area) {
  switch (target.line) {
    case Line::kStart:
      return area.start - target.allowance;
    case Line::kEnd:
      return area.end + target.allowance;
    case Line::kCentre:
      break;
  }
  return Midpoint(area);
}

int64_t WindowLine(const SnapTarget& target, Span window) {
  switch (target.line) {
    case Line::kStart:
      return window.start;
    case Line::kEnd:
      return window.end;
    case Line::kCentre:
      break;
  }
  return Midpoint(window);
}

template <size_t N>
bool AnySnapped(const SnapState& state, const SnapTarget (&targets)[N]) {
  for (const SnapTarget& target : targets) {
    if (state.*target.flag) return true;
  }
  return false;
}

template <size_t N>
void ClearSnapped(SnapState& state, const SnapTarget (&targets)[N]) {
  for (const SnapTarget& target : targets) state.*target.flag = false;
}

// Moves *position by the distance to the first target in range. A target
// that engages for the first time starts the axis's offset from that
// distance and takes the cursor as the new anchor.
template <size_t N>
void SnapAxis(SnapState& state, const SnapTarget (&targets)[N], Span area, Span window,
              ScreenPoint cursor, int32_t& position, int32_t& offset) {
  for (const SnapTarget& target : targets) {
    const int64_t distance = TargetValue(target, area) - WindowLine(target, window);
    if (!InRange(distance)) continue;
    position = Clamp32(position + distance);
    if (!(state.*target.flag)) {
      offset = static_cast<int32_t>(distance);
      state.*target.flag = true;
      state.anchor = cursor;
    }
    return;
  }
}

// Lets a snapped axis go once the cursor has carried the window
// kSnapDistance from the snapped spot: the offset is taken off the position
// as this message left it. After a target held the window here, that puts it
// back where the cursor has taken it; after a proposal that no target held,
// the window lands the offset beyond the proposal for this one message, and
// the next proposal places it where the cursor is.
template <size_t N>
void ReleaseAxis(SnapState& state, const SnapTarget (&targets)[N], int32_t& position,
                 int32_t& offset) {
  if (!AnySnapped(state, targets)) return;
  if (offset > -kSnapDistance && offset < kSnapDistance) return;
  position = Clamp32(static_cast<int64_t>(position) - offset);
  ClearSnapped(state, targets);
  offset = 0;
}

template <size_t N>
void SnapEdges(SnapState& state, const SnapTarget (&targets)[N], Span area, int32_t& start,
               int32_t& end) {
  for (const SnapTarget& target : targets) {
    if (target.line == Line::kCentre) continue;
    int32_t& edge = target.line == Line::kStart ? start : end;
    const int64_t value = TargetValue(target, area);
    if (!InRange(value - edge)) continue;
    edge = Clamp32(value);
    state.*target.flag = true;
  }
}

Span Horizontal(const ScreenRect& rect) { return {rect.left, rect.right}; }
Span Vertical(const ScreenRect& rect) { return {rect.top, rect.bottom}; }

}  // namespace

void SnapEngine::RefreshWorkArea(const std::optional<ScreenRect>& work_area) {
  if (work_area) state_.work_area = *work_area;
}

void SnapEngine::BeginMoveSize(const std::optional<ScreenPoint>& cursor) {
  state_.sizing = false;
  state_.in_move_size = true;
  state_.offset_x = 0;
  state_.offset_y = 0;
  // Keeps the last known position as the anchor without a sample, until a
  // good sample replaces it.
  if (cursor) state_.anchor = *cursor;
  anchor_stale_ = !cursor;
}

void SnapEngine::EndMoveSize() {
  ClearSnapped(state_, kHorizontalTargets);
  ClearSnapped(state_, kVerticalTargets);
  state_.sizing = false;
  state_.in_move_size = false;
  state_.offset_x = 0;
  state_.offset_y = 0;
}

bool SnapEngine::ConsidersMove(bool no_move) const {
  return state_.in_move_size && !state_.sizing && !no_move;
}

void SnapEngine::SnapMove(ProposedMove& move, const MoveContext& context) {
  if (!ConsidersMove(move.no_move) || context.zoomed || context.iconic) return;

  // Compares the proposal on both axes as it came, before either is moved.
  const Span window_x = {move.x, static_cast<int64_t>(move.x) + move.cx};
  const Span window_y = {move.y, static_cast<int64_t>(move.y) + move.cy};
  // Counts a failed cursor sample as a cursor that has not moved since it was
  // last seen (the anchor): the message adds nothing to either offset and the
  // anchor keeps its value. How far the cursor went meanwhile is unknown, so
  // the next good sample only becomes the new anchor; counting that gap as
  // movement could release an axis and throw the window off.
  if (!context.cursor) {
    anchor_stale_ = true;
  } else if (anchor_stale_) {
    state_.anchor = *context.cursor;
    anchor_stale_ = false;
  }
  const ScreenPoint cursor = context.cursor.value_or(state_.anchor);

  SnapAxis(state_, kHorizontalTargets, Horizontal(state_.work_area), window_x, cursor, move.x,
           state_.offset_x);
  SnapAxis(state_, kVerticalTargets, Vertical(state_.work_area), window_y, cursor, move.y,
           state_.offset_y);

  if (!AnySnapped(state_, kHorizontalTargets) && !AnySnapped(state_, kVerticalTargets)) return;
  state_.offset_x = Clamp32(static_cast<int64_t>(state_.offset_x) + state_.anchor.x - cursor.x);
  state_.offset_y = Clamp32(static_cast<int64_t>(state_.offset_y) + state_.anchor.y - cursor.y);
  state_.anchor = cursor;
  ReleaseAxis(state_, kHorizontalTargets, move.x, state_.offset_x);
  ReleaseAxis(state_, kVerticalTargets, move.y, state_.offset_y);
}

void SnapEngine::SnapSize(ScreenRect& rect) {
  SnapEdges(state_, kHorizontalTargets, Horizontal(state_.work_area), rect.left, rect.right);
  SnapEdges(state_, kVerticalTargets, Vertical(state_.work_area), rect.top, rect.bottom);
  state_.sizing = true;
}

}  // namespace edgedock
