// Replays a drag through the snap engine and draws the proposed and the
// snapped coordinate of each axis against time as an SVG, so that whoever
// tunes the snapping sees where a target engages and where it lets go.
//
//   edgedock_drag_replay OUTPUT.svg [DRAG.txt] [--work-area=L,T,R,B] [--window=WxH]
//
// DRAG.txt holds one proposed top-left corner "x y" per line ('#' starts a
// comment); the cursor moves exactly as the proposal does. Without it a
// built-in drag passes the left edge, the top edge and the centre lines.
// Defaults: work area 0,0,1920,1040 and a window of 800x600.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "snap_engine.h"

namespace {

using edgedock::MoveContext;
using edgedock::ProposedMove;
using edgedock::ScreenPoint;
using edgedock::ScreenRect;
using edgedock::SnapEngine;
using edgedock::SnapState;

struct Options {
  std::string output;
  std::string drag_file;
  ScreenRect work_area = {0, 0, 1920, 1040};
  int width = 800;
  int height = 600;
};

struct Sample {
  ScreenPoint proposed;
  ScreenPoint snapped;
  bool held_x;  // an axis flag is set after the message
  bool held_y;
};

// Lists the corners of the built-in drag, joined by straight runs of 3 pixels
// a step.
constexpr ScreenPoint kWaypoints[] = {{120, 140}, {-60, 90},  {200, 30},  {420, -40},
                                      {620, 60},  {540, 240}, {700, 190}, {300, 330}};
constexpr int kStep = 3;

std::vector<ScreenPoint> BuiltInDrag() {
  std::vector<ScreenPoint> drag = {kWaypoints[0]};
  for (size_t i = 1; i < sizeof(kWaypoints) / sizeof(kWaypoints[0]); ++i) {
    const ScreenPoint from = kWaypoints[i - 1];
    const ScreenPoint to = kWaypoints[i];
    const int dx = to.x - from.x;
    const int dy = to.y - from.y;
    const int length = std::max(std::abs(dx), std::abs(dy));
    const int steps = std::max(1, length / kStep);
    for (int s = 1; s <= steps; ++s) {
      drag.push_back({from.x + dx * s / steps, from.y + dy * s / steps});
    }
  }
  return drag;
}

bool ReadDrag(const std::string& path, std::vector<ScreenPoint>* drag) {
  std::ifstream file(path);
  if (!file) {
    std::fprintf(stderr, "edgedock_drag_replay: cannot open %s\n", path.c_str());
    return false;
  }
  // Reads whole lines, however long: a line cut in two would read as two.
  std::string line;
  int number = 0;
  while (std::getline(file, line)) {
    ++number;
    const size_t comment = line.find('#');
    if (comment != std::string::npos) line.erase(comment);
    int x = 0;
    int y = 0;
    char extra = 0;
    const int fields = std::sscanf(line.c_str(), "%d %d %c", &x, &y, &extra);
    if (fields == EOF) continue;  // blank
    if (fields != 2) {
      std::fprintf(stderr, "edgedock_drag_replay: %s:%d: expected \"x y\"\n", path.c_str(), number);
      return false;
    }
    drag->push_back({x, y});
  }
  if (drag->empty()) {
    std::fprintf(stderr, "edgedock_drag_replay: %s holds no positions\n", path.c_str());
    return false;
  }
  return true;
}

bool ParseOptions(int argc, char** argv, Options* options) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    char extra = 0;
    if (argument.rfind("--work-area=", 0) == 0) {
      ScreenRect& area = options->work_area;
      if (std::sscanf(argument.c_str() + 12, "%d,%d,%d,%d%c", &area.left, &area.top, &area.right,
                      &area.bottom, &extra) != 4 ||
          area.right <= area.left || area.bottom <= area.top) {
        std::fprintf(stderr, "edgedock_drag_replay: bad %s\n", argument.c_str());
        return false;
      }
    } else if (argument.rfind("--window=", 0) == 0) {
      if (std::sscanf(argument.c_str() + 9, "%dx%d%c", &options->width, &options->height, &extra) !=
              2 ||
          options->width <= 0 || options->height <= 0) {
        std::fprintf(stderr, "edgedock_drag_replay: bad %s\n", argument.c_str());
        return false;
      }
    } else if (argument.rfind("--", 0) == 0) {
      std::fprintf(stderr, "edgedock_drag_replay: unknown option %s\n", argument.c_str());
      return false;
    } else {
      positional.push_back(argument);
    }
  }
  if (positional.empty() || positional.size() > 2) {
    std::fprintf(stderr,
                 "usage: edgedock_drag_replay OUTPUT.svg [DRAG.txt] [--work-area=L,T,R,B] "
                 "[--window=WxH]\n");
    return false;
  }
  options->output = positional[0];
  if (positional.size() == 2) options->drag_file = positional[1];
  return true;
}

std::vector<Sample> Replay(const Options& options, const std::vector<ScreenPoint>& drag) {
  // Grabs the window where a cursor would, measured from its top-left corner.
  const ScreenPoint grab = {options.width / 2, 10};
  SnapEngine engine;
  engine.BeginMoveSize(ScreenPoint{drag[0].x + grab.x, drag[0].y + grab.y});
  engine.RefreshWorkArea(options.work_area);
  std::vector<Sample> samples;
  for (const ScreenPoint& proposed : drag) {
    ProposedMove move = {proposed.x, proposed.y, options.width, options.height, false};
    MoveContext context;
    context.cursor = ScreenPoint{proposed.x + grab.x, proposed.y + grab.y};
    engine.SnapMove(move, context);
    const SnapState& state = engine.state();
    samples.push_back({proposed,
                       {move.x, move.y},
                       state.snapped_left || state.snapped_right || state.snapped_center_x,
                       state.snapped_top || state.snapped_bottom || state.snapped_center_y});
  }
  engine.EndMoveSize();
  return samples;
}

struct Target {
  const char* name;
  int value;  // the window's top-left coordinate when it sits on the target
};

// Formats value with a fixed count of decimals, whatever the locale.
std::string Fixed(double value, int decimals) {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text.setf(std::ios::fixed);
  text.precision(decimals);
  text << value;
  return text.str();
}

// Escapes text for an XML element: markup characters become entities, and
// every byte that is not printable ASCII (a path in the ANSI code page, a
// control character) becomes '?', so the document stays well-formed UTF-8.
std::string XmlText(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      default:
        escaped += (c >= 0x20 && c < 0x7f) ? c : '?';
    }
  }
  return escaped;
}

// Draws one panel: a coordinate of the window's top-left corner against the
// message number.
class Panel {
 public:
  Panel(std::string* svg, int top, const char* title, std::vector<int> values,
        std::vector<Target> targets)
      : svg_(svg), top_(top), title_(title), targets_(std::move(targets)) {
    low_ = high_ = values.empty() ? 0 : values[0];
    for (int v : values) {
      low_ = std::min(low_, v);
      high_ = std::max(high_, v);
    }
    low_ -= 15;
    high_ += 15;
  }

  void Draw(const std::vector<Sample>& samples, bool horizontal) {
    count_ = static_cast<int>(samples.size());
    std::string& svg = *svg_;
    svg += "<g><text x=\"" + std::to_string(kLeft) + "\" y=\"" + std::to_string(top_ - 8) +
           "\" class=\"title\">" + XmlText(title_) + "</text>\n";
    svg += "<rect x=\"" + std::to_string(kLeft) + "\" y=\"" + std::to_string(top_) + "\" width=\"" +
           std::to_string(kWidth) + "\" height=\"" + std::to_string(kHeight) +
           "\" class=\"frame\"/>\n";
    // Shades the messages after which the axis is held by a target, one
    // rectangle per run, so that no seams show between neighbours.
    auto held = [&samples, horizontal](int i) {
      return horizontal ? samples[i].held_x : samples[i].held_y;
    };
    for (int first = 0; first < count_; ++first) {
      if (!held(first)) continue;
      int last = first;
      while (last + 1 < count_ && held(last + 1)) ++last;
      svg += "<rect x=\"" + Fixed(X(first) - Pitch() / 2, 1) + "\" y=\"" + std::to_string(top_) +
             "\" width=\"" + Fixed((last - first + 1) * Pitch(), 2) + "\" height=\"" +
             std::to_string(kHeight) + "\" class=\"held\"/>\n";
      first = last;
    }
    for (const Target& target : targets_) {
      if (target.value < low_ || target.value > high_) continue;
      const std::string y = Fixed(Y(target.value), 1);
      svg += "<line x1=\"" + std::to_string(kLeft) + "\" y1=\"" + y + "\" x2=\"" +
             std::to_string(kLeft + kWidth) + "\" y2=\"" + y + "\" class=\"target\"/>";
      svg += "<text x=\"" + std::to_string(kLeft + kWidth + 6) + "\" y=\"" +
             Fixed(Y(target.value) + 4, 1) + "\" class=\"label\">" + XmlText(target.name) + " " +
             std::to_string(target.value) + "</text>\n";
    }
    Polyline(samples, horizontal, false, "proposed");
    Polyline(samples, horizontal, true, "snapped");
    svg += "</g>\n";
  }

  static constexpr int kLeft = 60;
  static constexpr int kWidth = 820;
  static constexpr int kHeight = 260;

 private:
  double Pitch() const { return count_ > 1 ? static_cast<double>(kWidth) / (count_ - 1) : 0; }
  double X(int i) const { return kLeft + i * Pitch(); }
  double Y(int value) const {
    return top_ + kHeight - static_cast<double>(value - low_) * kHeight / (high_ - low_);
  }

  void Polyline(const std::vector<Sample>& samples, bool horizontal, bool snapped,
                const char* css_class) {
    std::string& svg = *svg_;
    svg += "<polyline class=\"";
    svg += css_class;
    svg += "\" points=\"";
    for (int i = 0; i < count_; ++i) {
      const ScreenPoint& point = snapped ? samples[i].snapped : samples[i].proposed;
      svg += Fixed(X(i), 1) + "," + Fixed(Y(horizontal ? point.x : point.y), 1) + " ";
    }
    svg += "\"/>\n";
  }

  std::string* svg_;
  int top_;
  const char* title_;
  std::vector<Target> targets_;
  int low_ = 0;
  int high_ = 0;
  int count_ = 0;
};

std::string Svg(const Options& options, const std::vector<Sample>& samples,
                const std::string& command) {
  const ScreenRect& area = options.work_area;
  const int allowance = edgedock::kFrameAllowance;
  std::vector<int> xs;
  std::vector<int> ys;
  for (const Sample& s : samples) {
    xs.insert(xs.end(), {s.proposed.x, s.snapped.x});
    ys.insert(ys.end(), {s.proposed.y, s.snapped.y});
  }
  // Puts the command into a <desc> element rather than a comment: options
  // begin with "--", which no XML comment may hold.
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" height=\"700\" "
      "viewBox=\"0 0 1000 700\" font-family=\"sans-serif\" font-size=\"12\">\n"
      "<desc>Made by: " +
      XmlText(command) +
      "  (BUILD_DIR/bin/edgedock_drag_replay.exe after ./dev build, run with wine from the "
      "repository root)</desc>\n"
      "<style>.frame{fill:none;stroke:#999}.held{fill:#fde7c8}"
      ".target{stroke:#c0392b;stroke-dasharray:4 3}.label{fill:#c0392b}"
      ".proposed{fill:none;stroke:#888;stroke-width:1.5;stroke-dasharray:5 3}"
      ".snapped{fill:none;stroke:#1f5fbf;stroke-width:2}"
      ".title{font-weight:bold}</style>\n"
      "<rect width=\"1000\" height=\"700\" fill=\"white\"/>\n";
  svg += "<text x=\"60\" y=\"24\" font-size=\"14\">Snap engine replay: work area (" +
         std::to_string(area.left) + ", " + std::to_string(area.top) + ", " +
         std::to_string(area.right) + ", " + std::to_string(area.bottom) + "), window " +
         std::to_string(options.width) + " x " + std::to_string(options.height) + ", " +
         std::to_string(samples.size()) + " messages</text>\n";
  svg +=
      "<text x=\"60\" y=\"42\">grey dashed: proposed; blue: after snapping; "
      "shaded: axis held by a target; red: targets</text>\n";
  Panel horizontal(&svg, 80, "x (window left) against message number", xs,
                   {{"left", area.left - allowance},
                    {"right", area.right + allowance - options.width},
                    {"centre", (area.left + area.right) / 2 - options.width / 2}});
  horizontal.Draw(samples, true);
  Panel vertical(&svg, 400, "y (window top) against message number", ys,
                 {{"top", area.top},
                  {"bottom", area.bottom + allowance - options.height},
                  {"centre", (area.top + area.bottom) / 2 - options.height / 2}});
  vertical.Draw(samples, false);
  svg += "</svg>\n";
  return svg;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) return 2;
  std::vector<ScreenPoint> drag;
  if (options.drag_file.empty()) {
    drag = BuiltInDrag();
  } else if (!ReadDrag(options.drag_file, &drag)) {
    return 1;
  }
  std::string command = "edgedock_drag_replay";
  for (int i = 1; i < argc; ++i) command += std::string(" ") + argv[i];
  const std::string svg = Svg(options, Replay(options, drag), command);
  FILE* file = std::fopen(options.output.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "edgedock_drag_replay: cannot write %s\n", options.output.c_str());
    return 1;
  }
  const bool written = std::fwrite(svg.data(), 1, svg.size(), file) == svg.size();
  if (std::fclose(file) != 0 || !written) {
    std::fprintf(stderr, "edgedock_drag_replay: cannot write %s\n", options.output.c_str());
    return 1;
  }
  return 0;
}
