// A tap on a played movie. The movie (200 x 150 pixels) places a button
// "go" on frame 1 beside a red marker, which frame 2 replaces with a blue
// one; its document class (the block "tapplayfixtures") reads go right
// after super(), listens for its click, stops on frame 1 and builds a tree
// of Sprites and Shapes with the Graphics natives. The first frame matches
// cairo, and rsvg-convert, drawing the same figures under the same
// transforms (interior pixels within 4, edge pixels within a quarter of
// their coverage). A
// press and a release over the button, injected as the headless view's
// mouse records, reach the click listener through the player's script
// events: it goes to frame 2, moves a Shape, invalidates the stage and
// calls updateAfterEvent twice, which gives one render at once; the render
// event shows a hidden Shape before that render draws, and the frame
// matches rsvg-convert drawing the expected frame from an SVG the test
// writes; the event carried the tap's local point in the button. The next
// frame is frame 2 without a second render event. A move onto the button
// names the object the pointer left in the mouseOver, withheld when the
// two objects' code may not reach each other. A tap away from the button
// is a play runner case (play/taps_away).
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "host/tests/HeadlessPlayer.h"
#include "host/tests/TapPlayMovie.h"
#include "host/tests/tapplayfixturesAbc.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/display/Stage.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/display/DisplayObjectClasses.h"
#include "binding/display/SimpleButtonClasses.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/security/SecurityContextTable.h"
#include "render/raster/Canvas.h"
#include "vm/core/values/AtomConversions.h"

namespace {

namespace fx = velmora::abc::tapplayfixtures;
using namespace player::test::tapplay;

constexpr double kPi = 3.14159265358979323846;

// ---- the figures the movie shows, for both references ----

struct Affine {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  // This transform applied after the child's (the child's space inside this one).
  Affine then(const Affine& child) const {
    return {a * child.a + c * child.b, b * child.a + d * child.b,        a * child.c + c * child.d,
            b * child.c + d * child.d, a * child.tx + c * child.ty + tx, b * child.tx + d * child.ty + ty};
  }
  static Affine at(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static Affine rotated(double degrees) {
    const double r = degrees * kPi / 180;
    return {std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
  }
  static Affine scaled(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
};

// One path step: M, L, Q (control, end), R (x, y, w, h), C (centre, radius).
struct Step {
  char op;
  double v[4];
};

struct Figure {
  Affine m;
  std::vector<Step> path;
  int64_t fill = -1;  // 0xRRGGBB, -1 none
  double alpha = 1;
  double lineWidth = 0;
  uint32_t line = 0;
};

// The frame: frame 1 before the tap, or frame 2 with mover moved and flag
// shown after it.
std::vector<Figure> sceneFigures(bool tapped) {
  std::vector<Figure> out;
  auto rect = [](double x, double y, double w, double h) { return Step{'R', {x, y, w, h}}; };
  out.push_back({Affine::at(kButtonX, kButtonY), {rect(0, 0, kButtonW, kButtonH)}, kGreen});
  out.push_back({Affine::at(kMarkerX, kMarkerY), {rect(0, 0, kMarkerW, kMarkerH)}, tapped ? kBlue : kRed});
  const Affine tree = Affine::at(20, 10);
  out.push_back({tree, {rect(0, 0, 60, 40)}, 0x3366CC, 1, 2, 0x000000});
  out.push_back({tree, {rect(40, 20, 50, 50)}, 0x00AA00, 0.5});
  const Affine arm = tree.then(Affine::at(70, 0)).then(Affine::rotated(30)).then(Affine::scaled(1.5, 1));
  out.push_back({arm,
                 {{'M', {0, 0}}, {'L', {30, 0}}, {'Q', {40, 15, 30, 30}}, {'L', {0, 30}}, {'L', {0, 0}}},
                 0xCC3300});
  const Affine inner = tree.then(Affine::at(0, 45)).then(Affine::scaled(0.75, 0.75));
  out.push_back({inner, {{'C', {20, 20, 16}}}, 0x990099});
  out.push_back({Affine::at(tapped ? 150.5 : 120.5, 90.5),
                 {{'M', {0, 0}}, {'L', {40, 0}}, {'L', {40, 20}}},
                 -1,
                 1,
                 3,
                 0x8800FF});
  if (tapped) out.push_back({Affine::at(150, 10), {rect(0, 0, 30, 20)}, 0xFFCC00});
  return out;
}

double red(uint32_t rgb) { return ((rgb >> 16) & 0xFF) / 255.0; }
double green(uint32_t rgb) { return ((rgb >> 8) & 0xFF) / 255.0; }
double blue(uint32_t rgb) { return (rgb & 0xFF) / 255.0; }

using Pixels = std::vector<uint32_t>;

Pixels surfacePixels(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  Pixels out;
  const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  const auto* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
    out.insert(out.end(), row, row + width);
  }
  return out;
}

Pixels cairoFrame(const std::vector<Figure>& figures) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  for (const Figure& f : figures) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, f.m.a, f.m.b, f.m.c, f.m.d, f.m.tx, f.m.ty);
    cairo_set_matrix(cr, &m);
    cairo_new_path(cr);
    double x = 0, y = 0;
    for (const Step& s : f.path) {
      switch (s.op) {
        case 'M':
          cairo_move_to(cr, x = s.v[0], y = s.v[1]);
          break;
        case 'L':
          cairo_line_to(cr, x = s.v[0], y = s.v[1]);
          break;
        case 'Q':  // the quadratic as its cubic
          cairo_curve_to(cr, x + 2.0 / 3 * (s.v[0] - x), y + 2.0 / 3 * (s.v[1] - y),
                         s.v[2] + 2.0 / 3 * (s.v[0] - s.v[2]), s.v[3] + 2.0 / 3 * (s.v[1] - s.v[3]), s.v[2],
                         s.v[3]);
          x = s.v[2];
          y = s.v[3];
          break;
        case 'R':
          cairo_rectangle(cr, s.v[0], s.v[1], s.v[2], s.v[3]);
          break;
        case 'C':
          cairo_new_sub_path(cr);
          cairo_arc(cr, s.v[0], s.v[1], s.v[2], 0, 2 * kPi);
          cairo_close_path(cr);
          break;
      }
    }
    if (f.fill >= 0) {
      const auto rgb = uint32_t(f.fill);
      cairo_set_source_rgba(cr, red(rgb), green(rgb), blue(rgb), f.alpha);
      cairo_fill_preserve(cr);
    }
    if (f.lineWidth > 0) {
      cairo_set_line_width(cr, f.lineWidth);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      cairo_set_source_rgb(cr, red(f.line), green(f.line), blue(f.line));
      cairo_stroke_preserve(cr);
    }
  }
  Pixels out = surfacePixels(surface);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return out;
}

std::string svgColor(uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", rgb & 0xFFFFFF);
  return text;
}

std::string svgOf(const std::vector<Figure>& figures) {
  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << kHeight
      << "\" viewBox=\"0 0 " << kWidth << " " << kHeight << "\">\n"
      << "<rect x=\"0\" y=\"0\" width=\"" << kWidth << "\" height=\"" << kHeight << "\" fill=\"#FFFFFF\"/>\n";
  for (const Figure& f : figures) {
    svg << "<path transform=\"matrix(" << f.m.a << " " << f.m.b << " " << f.m.c << " " << f.m.d << " "
        << f.m.tx << " " << f.m.ty << ")\" d=\"";
    for (const Step& s : f.path) {
      const double* v = s.v;
      switch (s.op) {
        case 'M':
        case 'L':
          svg << s.op << v[0] << " " << v[1] << " ";
          break;
        case 'Q':
          svg << "Q" << v[0] << " " << v[1] << " " << v[2] << " " << v[3] << " ";
          break;
        case 'R':
          svg << "M" << v[0] << " " << v[1] << " h" << v[2] << " v" << v[3] << " h" << -v[2] << " Z ";
          break;
        case 'C':
          svg << "M" << v[0] - v[2] << " " << v[1] << " a" << v[2] << " " << v[2] << " 0 1 0 " << 2 * v[2]
              << " 0 a" << v[2] << " " << v[2] << " 0 1 0 " << -2 * v[2] << " 0 Z ";
          break;
      }
    }
    svg << "\" fill=\"" << (f.fill >= 0 ? svgColor(uint32_t(f.fill)) : "none") << "\"";
    if (f.alpha != 1) svg << " fill-opacity=\"" << f.alpha << "\"";
    if (f.lineWidth > 0)
      svg << " stroke=\"" << svgColor(f.line) << "\" stroke-width=\"" << f.lineWidth
          << "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"";
    svg << "/>\n";
  }
  svg << "</svg>\n";
  return svg.str();
}

// rsvg-convert's drawing of the SVG; empty when it could not be made.
Pixels rsvgFrame(const std::string& svg, const std::string& name) {
  const std::string stem = base::test::scratchPath("tap_play_" + name);
  std::ofstream(stem + ".svg") << svg;
  const std::string command = std::string(PLUMO_RSVG_CONVERT) + " " + stem + ".svg -o " + stem + ".png";
  if (std::system(command.c_str()) != 0) return {};
  cairo_surface_t* surface = cairo_image_surface_create_from_png((stem + ".png").c_str());
  Pixels out;
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
      cairo_image_surface_get_width(surface) == kWidth && cairo_image_surface_get_height(surface) == kHeight)
    out = surfacePixels(surface);
  cairo_surface_destroy(surface);
  return out;
}

Pixels framePixels(render::Canvas* canvas) {
  Pixels out;
  if (!canvas) return out;
  for (int32_t y = 0; y < kHeight; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(canvas->getBits()) +
                                                        y * canvas->getRowBytes());
    out.insert(out.end(), row, row + kWidth);
  }
  return out;
}

int channel(uint32_t word, int shift) { return int((word >> shift) & 0xFF); }
int apart(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift : {16, 8, 0}) most = std::max(most, std::abs(channel(a, shift) - channel(b, shift)));
  return most;
}

// Interior pixels (the reference's 3x3 block within 2 of the pixel) within
// 4 of the reference, edge pixels within a quarter of the coverage (64)
// more; the pixels outside those bounds, described.
struct Comparison {
  int32_t interior = 0;
  std::vector<std::string> strays;
};

Comparison compareFrames(const Pixels& ours, const Pixels& reference) {
  Comparison result;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const uint32_t theirs = reference[size_t(y * kWidth + x)];
      int widest = 0;
      for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
          const int32_t nx = x + dx, ny = y + dy;
          if (nx >= 0 && ny >= 0 && nx < kWidth && ny < kHeight)
            widest = std::max(widest, apart(theirs, reference[size_t(ny * kWidth + nx)]));
        }
      }
      const bool interior = widest <= 2;
      result.interior += interior;
      const int difference = apart(ours[size_t(y * kWidth + x)], theirs);
      if (difference > (interior ? 4 : 64 + 4))
        result.strays.push_back(std::to_string(x) + "," + std::to_string(y) + ":" +
                                std::to_string(difference));
    }
  }
  return result;
}

// A stroke's round end cap meets the pixel grid a little differently from
// the references': a few of its pixels may stray.
constexpr size_t kStrays = 4;

void expectMatches(const Pixels& ours, const Pixels& reference, const char* what) {
  ASSERT_EQ(ours.size(), reference.size()) << what;
  const Comparison seen = compareFrames(ours, reference);
  EXPECT_GT(seen.interior, kWidth * kHeight / 2) << what;
  std::string first;
  for (size_t i = 0; i < std::min<size_t>(seen.strays.size(), 8); ++i) first += seen.strays[i] + " ";
  EXPECT_LE(seen.strays.size(), kStrays) << what << ": " << first;
}

uint32_t at(const Pixels& pixels, int32_t x, int32_t y) { return pixels[size_t(y * kWidth + x)] & 0xFFFFFF; }

// The played movie and its document's script state.
class TapMovie {
 public:
  explicit TapMovie(const std::vector<uint8_t>& bytes = tapMovie()) {
    player.setStubDescriptor(&fx::kDescriptor);
    player.setTraceLog(m_trace = std::tmpfile());
    std::string error;
    loaded = player.load(bytes, &error);
    EXPECT_TRUE(loaded) << error;
  }
  ~TapMovie() {
    if (m_trace) std::fclose(m_trace);
  }
  // A public property of the document as a number (NaN without one).
  double documentNumber(const char* name) {
    double value = std::nan("");
    withDocument([&](velmora::DisplayObject* document, velmora::PlayerToplevel* top) {
      value = velmora::atomToNumber(top->getPublicProperty(document->asAtom(), name));
    });
    return value;
  }
  // What the constructor read from go: the button the timeline placed.
  bool goSeenIsTheButton() {
    bool seen = false;
    withDocument([&](velmora::DisplayObject* document, velmora::PlayerToplevel* top) {
      const velmora::Atom goSeen = top->getPublicProperty(document->asAtom(), "goSeen");
      const velmora::Atom go = top->getPublicProperty(document->asAtom(), "go");
      seen = goSeen == go && velmora::atomIsObject(go) &&
             dynamic_cast<velmora::SimpleButtonObject*>(
                 static_cast<velmora::ScriptObject*>(velmora::atomPtr(go))) != nullptr;
    });
    return seen;
  }
  // The document's go: a button, or null; false for anything else.
  bool goIsAButtonOrNull() {
    bool sound = false;
    withDocument([&](velmora::DisplayObject* document, velmora::PlayerToplevel* top) {
      const velmora::Atom go = top->getPublicProperty(document->asAtom(), "go");
      sound = velmora::atomIsNull(go) ||
              (velmora::atomIsObject(go) && dynamic_cast<velmora::SimpleButtonObject*>(
                                                static_cast<velmora::ScriptObject*>(velmora::atomPtr(go))));
    });
    return sound;
  }
  bool stageIsTheStage() {
    bool isStage = false;
    withDocument([&](velmora::DisplayObject* document, velmora::PlayerToplevel* top) {
      const velmora::Atom stage = top->getPublicProperty(document->asAtom(), "stage");
      isStage =
          stage != document->asAtom() && top->isInstanceOfClassId(stage, velmora::abc::player::cls::Stage);
    });
    return isStage;
  }
  // A public property of the document as an atom, and the document's
  // script object, for use inside the player's heap entry.
  static velmora::DisplayObject* documentOf(CorePlayer& core) {
    return velmora::DisplayObject::ofNode(host::rootMovieNode(*core.displayList()));
  }
  static velmora::Atom documentProperty(CorePlayer& core, const char* name) {
    velmora::DisplayObject* document = documentOf(core);
    auto* top = static_cast<velmora::PlayerToplevel*>(document->toplevel());
    return top->getPublicProperty(document->asAtom(), name);
  }
  // Loaded, and its first two frames played (what every test starts from).
  bool playTwoFrames() { return loaded && player.playFrame() && player.playFrame(); }
  void tap(int32_t x, int32_t y) {
    player.mouseInput(player::MouseEventKind::kPress, x, y);
    player.mouseInput(player::MouseEventKind::kRelease, x, y);
  }
  std::string trace() {
    if (!m_trace) return "";
    std::fflush(m_trace);
    std::rewind(m_trace);
    std::string text;
    for (int c; (c = std::fgetc(m_trace)) != EOF;) text += char(c);
    return text;
  }

  player::test::HeadlessPlayer player;
  bool loaded = false;

 private:
  // Runs the step with the document and its toplevel inside the player's
  // heap entry (not at all before the document exists).
  template <typename Step>
  void withDocument(Step&& step) {
    player.usePlayer([&](CorePlayer& core) {
      velmora::DisplayObject* document = documentOf(core);
      if (!document) return;
      step(document, static_cast<velmora::PlayerToplevel*>(document->toplevel()));
    });
  }

  FILE* m_trace = nullptr;
};

TEST(TapPlay, TheFirstFrameIsTheScriptBuiltTreeAsCairoDrawsIt) {
  TapMovie movie;
  ASSERT_TRUE(movie.playTwoFrames());
  EXPECT_EQ(movie.trace(), "") << "no script error";
  EXPECT_TRUE(movie.goSeenIsTheButton()) << "go is bound when the constructor's body starts";
  EXPECT_EQ(movie.documentNumber("currentFrame"), 1.0) << "stopped on frame 1";
  EXPECT_TRUE(movie.stageIsTheStage()) << "the document's stage is the Stage, not the root it is bound to";
  const Pixels frame = framePixels(movie.player.frame());
  expectMatches(frame, cairoFrame(sceneFigures(false)), "frame 1 against cairo");
  const Pixels drawn = rsvgFrame(svgOf(sceneFigures(false)), "frame_1");
  ASSERT_FALSE(drawn.empty()) << "rsvg-convert drew frame 1";
  expectMatches(frame, drawn, "frame 1 against rsvg-convert");
  EXPECT_EQ(at(frame, 30, 130), kGreen) << "the button's up state";
  EXPECT_EQ(at(frame, 175, 130), kRed) << "frame 1's marker";
}

TEST(TapPlay, ATapOnTheButtonGoesToFrameTwoAndRendersOnceAtOnceWithTheRenderEvent) {
  TapMovie movie;
  ASSERT_TRUE(movie.playTwoFrames());
  const Pixels before = framePixels(movie.player.frame());
  const int32_t rendered = movie.player.renderedFrames();
  EXPECT_EQ(movie.documentNumber("renders"), 0.0) << "no render event before an invalidate";

  movie.tap(kOverButtonX, kOverButtonY);
  EXPECT_EQ(movie.documentNumber("clicks"), 1.0) << "the click listener ran once";
  // (30, 130) on the stage, (20, 10) in the button placed at (10, 120).
  EXPECT_EQ(movie.documentNumber("tapLocalX"), 20.0);
  EXPECT_EQ(movie.documentNumber("tapLocalY"), 10.0);
  EXPECT_EQ(movie.documentNumber("tapStageX"), 30.0);
  EXPECT_EQ(movie.documentNumber("tapStageY"), 130.0);
  EXPECT_EQ(movie.player.renderedFrames(), rendered + 1) << "two updateAfterEvent calls, one render at once";
  EXPECT_EQ(movie.documentNumber("renders"), 1.0) << "the render event went out before that render";
  EXPECT_EQ(movie.documentNumber("currentFrame"), 2.0);
  const Pixels now = framePixels(movie.player.frame());
  const Pixels expected = rsvgFrame(svgOf(sceneFigures(true)), "after_tap");
  ASSERT_FALSE(expected.empty()) << "rsvg-convert drew the expected frame";
  expectMatches(now, expected, "the render after the tap against rsvg-convert");
  EXPECT_EQ(at(now, 175, 130), kBlue) << "frame 2's marker";
  EXPECT_EQ(at(now, 165, 20), 0xFFCC00u) << "the render listener's flag is drawn in the same render";
  EXPECT_NE(now, before);

  // The next frame: frame 2 as the tap left it; the requests were taken,
  // so no second render event.
  ASSERT_TRUE(movie.player.playFrame());
  EXPECT_EQ(movie.documentNumber("currentFrame"), 2.0);
  EXPECT_EQ(movie.documentNumber("renders"), 1.0);
  EXPECT_EQ(framePixels(movie.player.frame()), now);
  EXPECT_EQ(movie.trace(), "") << "no script error";
}

// The pointer moves from the tree's Sprite onto the button: the button's
// mouseOver names the Sprite, unless the button's code belongs to another
// site, which may not reach the Sprite's: then the related object is
// withheld (null, and the event says so).
TEST(TapPlay, AMoveOntoTheButtonNamesTheObjectLeftUnlessTheirCodeMayNotReachEachOther) {
  for (const bool foreign : {false, true}) {
    SCOPED_TRACE(foreign ? "a button of another site" : "one site");
    TapMovie movie;
    ASSERT_TRUE(movie.playTwoFrames());
    if (foreign) {
      movie.player.usePlayer([](CorePlayer& core) {
        player::SecurityContextTable::ContextRequest request;
        request.version = 10;
        request.isAS3 = true;
        player::SecurityContext* elsewhere =
            core.securityContexts().getContext("http://elsewhere.example/other.swf", request);
        const velmora::Atom go = TapMovie::documentProperty(core, "go");
        static_cast<velmora::DisplayObject*>(static_cast<velmora::ScriptObject*>(velmora::atomPtr(go)))
            ->setSecurityContext(elsewhere);
      });
    }
    movie.player.mouseInput(player::MouseEventKind::kMove, 40 * 20, 30 * 20);  // over the tree's rectangle
    movie.player.mouseInput(player::MouseEventKind::kMove, kOverButtonX, kOverButtonY);
    movie.player.usePlayer([&](CorePlayer& core) {
      const velmora::Atom related = TapMovie::documentProperty(core, "overRelated");
      const velmora::Atom withheld = TapMovie::documentProperty(core, "overWithheld");
      if (foreign) {
        EXPECT_TRUE(velmora::atomIsNull(related));
        EXPECT_EQ(withheld, velmora::kTrueAtom);
      } else {
        EXPECT_EQ(related, TapMovie::documentProperty(core, "tree"));
        EXPECT_EQ(withheld, velmora::kFalseAtom);
      }
    });
  }
}

// The damaged button's construction throws VerifyError #1107 after the
// button was published as the document's go: the error is reported once as
// uncaught (the whole trace is that report: the error's line and its stack
// lines, nothing else naming it), go holds the whole button (without
// states), and the movie plays to its end and on, a tap on the button's
// place included.
TEST(TapPlay, ADamagedButtonIsReportedOnceAndTheMoviePlaysOn) {
  const std::vector<uint8_t> bytes = damagedTapMovie();
  TapMovie movie(bytes);
  ASSERT_TRUE(movie.playTwoFrames());
  EXPECT_TRUE(movie.goIsAButtonOrNull());
  movie.tap(kOverButtonX, kOverButtonY);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(movie.player.playFrame());
  EXPECT_TRUE(movie.goIsAButtonOrNull());
  const std::string trace = movie.trace();
  size_t mentions = 0;
  for (size_t at = trace.find("VerifyError"); at != std::string::npos; at = trace.find("VerifyError", at + 1))
    ++mentions;
  EXPECT_EQ(mentions, 1u) << trace;
  std::istringstream lines(trace);
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line.rfind("VerifyError: Error #1107", 0), 0u) << trace;
  while (std::getline(lines, line)) EXPECT_EQ(line.rfind("\tat ", 0), 0u) << "a stack line: " << line;
}

}  // namespace
