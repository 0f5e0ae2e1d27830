// The host's headless player playing all 48 frames of the sample movie at the
// anti-alias factors 1, 2 and 4, against cairo drawing the same 48 frames
// from the generator's frame table on an image surface of the same size.
// Both come from one run of the generator's code (tools/samplemovie), so the
// movie the host player plays and the table cairo draws are the same frames.
//
// The host player loads the movie once, which keeps its set-up and teardown (the
// clock thread's stop sleeps) away from the timed loop; a project iteration
// plays and renders the 48 frames as the player does: the movie loops back to
// its first frame, which places every object anew, and the later frames are
// redrawn over what changed. The bitmaps are decoded once on both sides (the
// player keeps its decoded characters); a reference iteration draws each
// frame in full: background, objects in depth order with their matrices,
// colour transforms on the fills' and strokes' colours, clip layers and the
// multiply layer as a group composited with CAIRO_OPERATOR_MULTIPLY.
//
// cairo draws with CAIRO_ANTIALIAS_DEFAULT, its usual anti-aliased coverage,
// in one reference row that serves all three factors: each ratio says what
// playing at that factor costs against the same drawing. Where cairo lacks the
// format's feature the reference comes as close as it can: gradients
// interpolate in sRGB (the painted stroke asks for linear RGB) and a stroke has
// one cap, its start cap, for both ends.
//
// A second pair adds what the headless host does with each frame: the
// host player's frame written with the project's PNG writer against cairo's frame
// written with cairo_surface_write_to_png, each to its own file of a scratch
// folder, the 48 files overwritten by every iteration.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "bench/ImageBenchSupport.h"
#include "bench/RatioReporter.h"
#include "host/HeadlessHostPlayer.h"
#include "media/image/PNGWriter.h"
#include "player/testsupport/FixtureMovies.h"
#include "render/raster/Canvas.h"
#include "tools/samplemovie/Sample.h"

namespace {

using moviewriter::ColorTransform;
using moviewriter::FillStyle;
using moviewriter::FrameObject;
using moviewriter::FrameTable;
using moviewriter::LineStyle;
using moviewriter::PathRun;
using moviewriter::Rgba;
using moviewriter::ShapeDef;

// A folder for the written frames, removed at the end of the run.
class ScratchFolder {
 public:
  ScratchFolder() : m_path(player::test::makeTestFolder("plumo-bench")) {}
  ~ScratchFolder() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  bool ok() const { return !m_path.empty(); }
  // The file of frame i, named as the headless host names its frames.
  std::string framePath(int32_t i) const {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%04d.png", int(i + 1));
    return m_path + name;
  }

 private:
  std::string m_path;
};

// ---- The project: the host player plays the movie ----

// With `folder`, each rendered frame is also written as a PNG.
void playFrames(benchmark::State& state, const std::vector<uint8_t>& movie, int32_t frames,
                const ScratchFolder* folder) {
  host::HeadlessHostPlayer player;
  player.setAntialiasFactor(int32_t(state.range(0)));
  std::string error;
  if (!player.load(movie, &error)) {
    state.SkipWithError(("the sample " + error).c_str());
    return;
  }
  for (auto _ : state) {
    const int32_t before = player.renderedFrames();
    for (int32_t i = 0; i < frames; ++i) {
      player.playFrame();
      if (folder == nullptr) continue;
      render::Canvas& canvas = *player.frame();
      if (!media::writePng(reinterpret_cast<const uint32_t*>(canvas.getBits()), canvas.width(),
                           canvas.height(), canvas.getRowBytes() / 4, folder->framePath(i))) {
        state.SkipWithError("a frame was not written");
        return;
      }
    }
    benchmark::DoNotOptimize(player.frame()->getBits());
    if (player.renderedFrames() - before != frames || player.quit()) {
      state.SkipWithError("the host player did not render every frame");
      break;
    }
  }
}

void BM_HeadlessPlay(benchmark::State& state, const std::vector<uint8_t>& movie, int32_t frames) {
  playFrames(state, movie, frames, nullptr);
}

void BM_HeadlessPlayPng(benchmark::State& state, const std::vector<uint8_t>& movie, int32_t frames,
                        const ScratchFolder& folder) {
  playFrames(state, movie, frames, &folder);
}

// ---- The reference: cairo draws the frame table ----

// A frame object with its shape's path runs, split once before timing.
struct Prepared {
  const FrameObject* object;
  std::vector<PathRun> runs;
  std::vector<Prepared> objects;  // a sprite's
};

std::vector<Prepared> prepare(const std::vector<FrameObject>& objects) {
  std::vector<Prepared> out;
  for (const FrameObject& object : objects)
    out.push_back({&object, moviewriter::pathRuns(object.shape), prepare(object.objects)});
  return out;
}

// The colour transforms an object is drawn under, innermost first.
using Transforms = std::vector<const ColorTransform*>;

// c * mult / 256 + add, clamped, through each transform.
Rgba transformed(Rgba color, const Transforms& transforms) {
  uint8_t* channels[] = {&color.r, &color.g, &color.b, &color.a};
  for (const ColorTransform* cx : transforms) {
    for (int i = 0; i < 4; ++i) {
      const int32_t mult = cx->hasMult ? cx->mult[i] : 256, add = cx->hasAdd ? cx->add[i] : 0;
      *channels[i] = uint8_t(std::clamp((*channels[i] * mult >> 8) + add, 0, 255));
    }
  }
  return color;
}

cairo_matrix_t cairoMatrix(const moviewriter::Matrix& m) {
  cairo_matrix_t out;
  cairo_matrix_init(&out, m.hasScale ? m.scaleX / 65536.0 : 1.0, m.hasRotate ? m.rotateSkew0 / 65536.0 : 0.0,
                    m.hasRotate ? m.rotateSkew1 / 65536.0 : 0.0, m.hasScale ? m.scaleY / 65536.0 : 1.0,
                    m.translateX, m.translateY);
  return out;
}

// The bitmaps as cairo surfaces: the lossless pixels as they are (premultiplied
// ARGB, as cairo keeps them), the JPEG decoded by libjpeg.
class CairoBitmaps {
 public:
  explicit CairoBitmaps(const std::map<uint16_t, FrameTable::Bitmap>& bitmaps) {
    for (const auto& [id, bitmap] : bitmaps) {
      cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height);
      cairo_surface_flush(surface);
      uint8_t* data = cairo_image_surface_get_data(surface);
      const int stride = cairo_image_surface_get_stride(surface);
      if (bitmap.jpeg.empty()) {
        const uint8_t* p = bitmap.premultipliedArgb.data();
        for (int y = 0; y < bitmap.height; ++y) {
          auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
          for (int x = 0; x < bitmap.width; ++x, p += 4)
            row[x] = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        }
      } else {
        // The generator's own JPEG, so libjpeg's default error handling
        // (which ends the process) never meets a bad one.
        bench::LibJpegReader(bitmap.jpeg).readRows(data, size_t(stride));
      }
      cairo_surface_mark_dirty(surface);
      m_surfaces[id] = surface;
    }
  }
  ~CairoBitmaps() {
    for (auto& [id, surface] : m_surfaces) cairo_surface_destroy(surface);
  }
  CairoBitmaps(const CairoBitmaps&) = delete;
  CairoBitmaps& operator=(const CairoBitmaps&) = delete;

  cairo_surface_t* at(uint16_t id) const { return m_surfaces.at(id); }

 private:
  std::map<uint16_t, cairo_surface_t*> m_surfaces;
};

// Draws frames of the table in twips (a scale of 1/20 to pixels).
class CairoFrames {
 public:
  CairoFrames(cairo_t* cr, const CairoBitmaps& bitmaps) : m_cr(cr), m_bitmaps(bitmaps) {}

  void drawFrame(const std::vector<Prepared>& objects, Rgba background) {
    cairo_identity_matrix(m_cr);
    cairo_set_operator(m_cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(m_cr, background.r / 255.0, background.g / 255.0, background.b / 255.0);
    cairo_paint(m_cr);
    cairo_set_operator(m_cr, CAIRO_OPERATOR_OVER);
    cairo_scale(m_cr, 1 / 20.0, 1 / 20.0);
    drawList(objects, {});
  }

 private:
  // A clip layer clips the depths above it up to its clip depth.
  void drawList(std::span<const Prepared> objects, const Transforms& transforms) {
    for (size_t i = 0; i < objects.size();) {
      const Prepared& object = objects[i];
      const uint16_t clipDepth = object.object->layer->clipDepth;
      if (!clipDepth) {
        drawObject(object, transforms);
        ++i;
        continue;
      }
      size_t end = i + 1;
      while (end < objects.size() && objects[end].object->depth <= clipDepth) ++end;
      cairo_save(m_cr);
      clipTo(object);
      drawList(objects.subspan(i + 1, end - i - 1), transforms);
      cairo_restore(m_cr);
      i = end;
    }
  }

  // The clip is the union of the clip shape's filled runs.
  void clipTo(const Prepared& clip) {
    cairo_save(m_cr);
    const cairo_matrix_t matrix = cairoMatrix(clip.object->layer->matrix);
    cairo_transform(m_cr, &matrix);
    cairo_new_path(m_cr);
    for (const PathRun& run : clip.runs)
      if (run.fill) appendRun(run);
    cairo_restore(m_cr);
    cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(m_cr);
  }

  void drawObject(const Prepared& object, const Transforms& outer) {
    const moviewriter::Layer& layer = *object.object->layer;
    Transforms transforms = outer;
    if (layer.colorTransform) transforms.insert(transforms.begin(), &*layer.colorTransform);
    cairo_save(m_cr);
    const cairo_matrix_t matrix = cairoMatrix(layer.matrix);
    cairo_transform(m_cr, &matrix);
    const bool multiply = layer.blendMode == 3;
    if (multiply) cairo_push_group(m_cr);
    if (object.object->kind == FrameObject::kSprite) {
      drawList(object.objects, transforms);
    } else {
      drawShape(object.object->shape, object.runs, transforms);
    }
    if (multiply) {
      cairo_pop_group_to_source(m_cr);
      cairo_set_operator(m_cr, CAIRO_OPERATOR_MULTIPLY);
      cairo_paint(m_cr);
    }
    cairo_restore(m_cr);
  }

  // The filled runs first, each even-odd, then the strokes over them.
  void drawShape(const ShapeDef& shape, const std::vector<PathRun>& runs, const Transforms& transforms) {
    for (const PathRun& run : runs) {
      if (!run.fill) continue;
      cairo_new_path(m_cr);
      appendRun(run);
      setSource(shape.fills()[run.fill - 1], transforms);
      cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_EVEN_ODD);
      cairo_fill(m_cr);
    }
    for (const PathRun& run : runs) {
      if (!run.line) continue;
      const LineStyle& line = shape.lines()[run.line - 1];
      cairo_new_path(m_cr);
      appendRun(run);
      if (line.fill) {
        setSource(*line.fill, transforms);
      } else {
        setColor(transformed(line.color, transforms));
      }
      cairo_set_line_width(m_cr, std::max<int>(line.width, 20));  // at least a pixel
      static constexpr cairo_line_cap_t kCaps[] = {CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_BUTT,
                                                   CAIRO_LINE_CAP_SQUARE, CAIRO_LINE_CAP_ROUND};
      static constexpr cairo_line_join_t kJoins[] = {CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_JOIN_BEVEL,
                                                     CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND};
      cairo_set_line_cap(m_cr, kCaps[line.startCap & 3]);
      cairo_set_line_join(m_cr, kJoins[line.join & 3]);
      cairo_set_miter_limit(m_cr,
                            line.join == LineStyle::MiterJoin ? std::max(1.0, line.miterLimit / 256.0) : 3.0);
      cairo_stroke(m_cr);
    }
  }

  // Quadratic curves as cubics with the same shape.
  void appendRun(const PathRun& run) {
    double x = run.startX, y = run.startY;
    cairo_move_to(m_cr, x, y);
    for (const ShapeDef::Record& edge : run.edges) {
      if (edge.curve) {
        cairo_curve_to(m_cr, x + 2 * (edge.controlX - x) / 3, y + 2 * (edge.controlY - y) / 3,
                       edge.x + 2 * (edge.controlX - edge.x) / 3.0,
                       edge.y + 2 * (edge.controlY - edge.y) / 3.0, edge.x, edge.y);
      } else {
        cairo_line_to(m_cr, edge.x, edge.y);
      }
      x = edge.x;
      y = edge.y;
    }
  }

  void setColor(Rgba c) { cairo_set_source_rgba(m_cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0); }

  // Gradients span the format's square of 32768 twips under their matrix;
  // bitmaps map their pixels under theirs. The pattern matrix maps the shape's
  // space back.
  void setSource(const FillStyle& fill, const Transforms& transforms) {
    if (fill.kind == FillStyle::Solid) return setColor(transformed(fill.color, transforms));
    cairo_pattern_t* pattern = nullptr;
    cairo_matrix_t matrix;
    if (fill.isBitmap()) {
      pattern = cairo_pattern_create_for_surface(m_bitmaps.at(fill.bitmapId));
      cairo_pattern_set_extend(pattern, (fill.kind & 1) ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_REPEAT);
      cairo_pattern_set_filter(pattern, (fill.kind & 2) ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
      matrix = cairoMatrix(fill.bitmapMatrix);
    } else {
      // The gradient runs over -1 to 1 and the square's half side goes into
      // the matrix: cairo loses gradient strokes whose coordinates are large
      // and whose matrix is small.
      pattern = fill.kind == FillStyle::LinearGradient
                    ? cairo_pattern_create_linear(-1, 0, 1, 0)
                    : cairo_pattern_create_radial(
                          fill.kind == FillStyle::FocalRadialGradient ? fill.gradient.focalPoint / 256.0 : 0,
                          0, 0, 0, 0, 1);
      static constexpr cairo_extend_t kSpreads[] = {CAIRO_EXTEND_PAD, CAIRO_EXTEND_REFLECT,
                                                    CAIRO_EXTEND_REPEAT, CAIRO_EXTEND_REPEAT};
      cairo_pattern_set_extend(pattern, kSpreads[fill.gradient.spread & 3]);
      for (const moviewriter::GradientStop& stop : fill.gradient.stops) {
        const Rgba c = transformed(stop.color, transforms);
        cairo_pattern_add_color_stop_rgba(pattern, stop.ratio / 255.0, c.r / 255.0, c.g / 255.0, c.b / 255.0,
                                          c.a / 255.0);
      }
      matrix = cairoMatrix(fill.gradientMatrix);
      cairo_matrix_scale(&matrix, 16384, 16384);
    }
    if (cairo_matrix_invert(&matrix) == CAIRO_STATUS_SUCCESS) cairo_pattern_set_matrix(pattern, &matrix);
    cairo_set_source(m_cr, pattern);
    cairo_pattern_destroy(pattern);
  }

  cairo_t* m_cr;
  const CairoBitmaps& m_bitmaps;
};

// With `folder`, each drawn frame is also written as a PNG.
void drawFrames(benchmark::State& state, const samplemovie::Sample& sample,
                const std::vector<std::vector<Prepared>>& frames, const ScratchFolder* folder) {
  const moviewriter::Rect& stage = sample.stage();
  const int32_t width = (stage.xMax - stage.xMin) / 20, height = (stage.yMax - stage.yMin) / 20;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  {
    const CairoBitmaps bitmaps(sample.table().bitmaps());
    CairoFrames drawer(cr, bitmaps);
    for (auto _ : state) {
      for (size_t i = 0; i < frames.size(); ++i) {
        drawer.drawFrame(frames[i], sample.background());
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        if (folder != nullptr && cairo_surface_write_to_png(surface, folder->framePath(int32_t(i)).c_str()) !=
                                     CAIRO_STATUS_SUCCESS) {
          state.SkipWithError("a frame was not written");
          break;
        }
      }
    }
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

void BM_CairoPlay(benchmark::State& state, const samplemovie::Sample& sample,
                  const std::vector<std::vector<Prepared>>& frames) {
  drawFrames(state, sample, frames, nullptr);
}

void BM_CairoPlayPng(benchmark::State& state, const samplemovie::Sample& sample,
                     const std::vector<std::vector<Prepared>>& frames, const ScratchFolder& folder) {
  drawFrames(state, sample, frames, &folder);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  const samplemovie::Sample sample;
  const std::vector<uint8_t> movie = sample.movieBytes();
  const auto& lists = sample.mainStage().frames();
  std::vector<std::vector<FrameObject>> objects;
  for (size_t i = 0; i < lists.size(); ++i) objects.push_back(sample.table().objects(lists[i], i));
  std::vector<std::vector<Prepared>> frames;
  for (const std::vector<FrameObject>& frame : objects) frames.push_back(prepare(frame));
  const int32_t frameCount = int32_t(frames.size());

  benchmark::RegisterBenchmark("BM_HeadlessPlay", BM_HeadlessPlay, movie, frameCount)
      ->Arg(1)
      ->Arg(2)
      ->Arg(4)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_CairoPlay", BM_CairoPlay, std::cref(sample), std::cref(frames))
      ->Unit(benchmark::kMillisecond);
  const ScratchFolder folder;
  if (!folder.ok()) {
    std::fprintf(stderr, "no scratch folder for the written frames\n");
    return 1;
  }
  benchmark::RegisterBenchmark("BM_HeadlessPlayPng", BM_HeadlessPlayPng, movie, frameCount, std::cref(folder))
      ->Arg(1)
      ->Arg(2)
      ->Arg(4)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_CairoPlayPng", BM_CairoPlayPng, std::cref(sample), std::cref(frames),
                               std::cref(folder))
      ->Unit(benchmark::kMillisecond);

  bench::RatioReporter reporter(
      "Headless play of the sample's 48 frames over "
      "cairo drawing them (factors 1, 2, 4), then with each frame written as a PNG:",
      {{"BM_HeadlessPlay", "BM_CairoPlay"}, {"BM_HeadlessPlayPng", "BM_CairoPlayPng"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
}
