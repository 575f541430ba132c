// Cost per window message of the snap engine, against a baseline loop that
// does everything but the engine's work: prints nanoseconds per message.
//
//   snap_engine_bench [messages]     (default 2000000)
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "snap_engine.h"
#include "window_snapping.h"

namespace {

using edgedock::MoveContext;
using edgedock::ProposedMove;
using edgedock::ScreenPoint;
using edgedock::ScreenRect;
using edgedock::SnapEngine;

volatile int64_t g_sink = 0;

// Returns the x of a drag that sweeps back and forth across the left edge, so
// that targets engage, hold and let go all the time: x runs 60 .. -60 .. 60.
int DragX(int64_t i) {
  const int phase = static_cast<int>(i % 240);
  return phase < 120 ? 60 - phase : phase - 180;
}

class Stopwatch {
 public:
  Stopwatch() {
    QueryPerformanceFrequency(&frequency_);
    QueryPerformanceCounter(&start_);
  }
  double NanosecondsPer(int64_t count) const {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return 1e9 * static_cast<double>(now.QuadPart - start_.QuadPart) /
           static_cast<double>(frequency_.QuadPart) / static_cast<double>(count);
  }

 private:
  LARGE_INTEGER frequency_;
  LARGE_INTEGER start_;
};

double Baseline(int64_t count) {
  Stopwatch watch;
  for (int64_t i = 0; i < count; ++i) {
    ProposedMove move = {DragX(i), 300, 800, 600, false};
    g_sink = g_sink + move.x + move.y;
  }
  return watch.NanosecondsPer(count);
}

double EngineOnPlainValues(int64_t count) {
  SnapEngine engine;
  engine.BeginMoveSize(ScreenPoint{460, 310});
  engine.RefreshWorkArea(ScreenRect{0, 0, 1024, 768});
  Stopwatch watch;
  for (int64_t i = 0; i < count; ++i) {
    ProposedMove move = {DragX(i), 300, 800, 600, false};
    MoveContext context;
    context.cursor = ScreenPoint{move.x + 400, move.y + 10};
    engine.SnapMove(move, context);
    g_sink = g_sink + move.x + move.y;
  }
  return watch.NanosecondsPer(count);
}

// Times the whole layer on a real window: the queries of IsZoomed, IsIconic
// and GetCursorPos come with every proposal inside a move loop.
double LayerInMoveLoop(HWND window, int64_t count) {
  edgedock::HandleSnapMessage(window, WM_ENTERSIZEMOVE, 0, 0);
  Stopwatch watch;
  for (int64_t i = 0; i < count; ++i) {
    WINDOWPOS pos = {window, nullptr, DragX(i), 300, 800, 600, SWP_NOZORDER};
    edgedock::HandleSnapMessage(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    g_sink = g_sink + pos.x + pos.y;
  }
  const double result = watch.NanosecondsPer(count);
  edgedock::HandleSnapMessage(window, WM_EXITSIZEMOVE, 0, 0);
  return result;
}

// Times the three queries alone, for comparison with the layer.
double WindowQueriesAlone(HWND window, int64_t count) {
  Stopwatch watch;
  for (int64_t i = 0; i < count; ++i) {
    POINT cursor;
    const BOOL zoomed = IsZoomed(window);
    const BOOL iconic = IsIconic(window);
    GetCursorPos(&cursor);
    g_sink = g_sink + zoomed + iconic + cursor.x;
  }
  return watch.NanosecondsPer(count);
}

// Times what nearly every message costs: one the engine does not look at, and
// a position change outside a move loop.
double LayerIgnoring(HWND window, UINT message, int64_t count) {
  Stopwatch watch;
  for (int64_t i = 0; i < count; ++i) {
    WINDOWPOS pos = {window, nullptr, DragX(i), 300, 800, 600, SWP_NOZORDER};
    edgedock::HandleSnapMessage(window, message, 0, reinterpret_cast<LPARAM>(&pos));
    g_sink = g_sink + pos.x;
  }
  return watch.NanosecondsPer(count);
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t count = argc > 1 ? std::atoll(argv[1]) : 2000000;
  if (count <= 0) {
    std::fprintf(stderr, "usage: snap_engine_bench [messages > 0]\n");
    return 2;
  }
  HWND window = CreateWindowExW(0, L"STATIC", L"bench", WS_OVERLAPPEDWINDOW, 200, 300, 800, 600,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr) {
    std::fprintf(stderr, "snap_engine_bench: cannot create a window (error %lu)\n", GetLastError());
    return 1;
  }
  // Runs the window queries a tenth of the count only: they are slow under
  // Wine, and that is plenty there.
  const int64_t query_count = count / 10 > 0 ? count / 10 : 1;

  const double baseline = Baseline(count);
  const double engine = EngineOnPlainValues(count);
  const double layer = LayerInMoveLoop(window, query_count);
  const double queries = WindowQueriesAlone(window, query_count);
  const double mouse_move = LayerIgnoring(window, WM_MOUSEMOVE, count);
  const double outside_loop = LayerIgnoring(window, WM_WINDOWPOSCHANGING, count);

  std::printf("snap_engine_bench: %lld messages (%lld with window queries)\n",
              static_cast<long long>(count), static_cast<long long>(query_count));
  std::printf("  %-46s %9.2f ns/message\n", "baseline loop (proposal, no engine)", baseline);
  std::printf("  %-46s %9.2f ns/message  (+%.2f)\n", "engine, plain values, drag across edge",
              engine, engine - baseline);
  std::printf("  %-46s %9.2f ns/message  (+%.2f)\n", "layer in a move loop (real window)", layer,
              layer - baseline);
  std::printf("  %-46s %9.2f ns/message\n", "  of which IsZoomed+IsIconic+GetCursorPos", queries);
  std::printf("  %-46s %9.2f ns/message  (+%.2f)\n", "layer, WM_MOUSEMOVE", mouse_move,
              mouse_move - baseline);
  std::printf("  %-46s %9.2f ns/message  (+%.2f)\n", "layer, WM_WINDOWPOSCHANGING outside a loop",
              outside_loop, outside_loop - baseline);
  DestroyWindow(window);
  return 0;
}
