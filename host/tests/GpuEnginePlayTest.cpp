// The sample movie played by both rendering engines: the software one and
// OpenGL ES (llvmpipe here), whose frames are read back from the window's
// renderbuffer. Every frame agrees by the rule of the two back ends (equal
// pixels for 1:1 copies and solid fills, at most 1 a channel where rounding
// differs, differences only along edges where 3D quads are drawn), first
// pixel by pixel, then by ImageMagick's compare (AE and PAE) on the PNGs
// the program's frame writer makes; a context loss in the
// middle of the movie changes no later frame; without an EGL driver the
// player draws with the software engine and says why. Without an OpenGL
// ES 1.1 context the GL tests skip, saying so.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/HeadlessHost.h"
#include "host/assembly/ZVPlayer.h"
#include "host/assembly/PlayerAssembly.h"
#include "host/display/OpenGLESDisplayContext.h"
#include "host/shell/GLESContext.h"
#include "host/shell/PlatformConfiguration.h"
#include "host/shell/PropertyList.h"
#include "host/shell/ZVAppDescriptor.h"
#include "host/tests/HeadlessPlayer.h"
#include "host/tests/PlayedObjects.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/Surface.h"
#include "player/testsupport/FixtureMovies.h"
#include "render/raster/Canvas.h"
#include "tools/moviewriter/Movie.h"
#include "tools/moviewriter/TagEncoders.h"
#include "tools/samplemovie/ComposedSample.h"

namespace {

namespace fs = std::filesystem;

using Frame = std::vector<uint32_t>;

Frame pixelsOf(render::Canvas& canvas) {
  Frame pixels;
  canvas.lockBits();
  for (int32_t y = 0; y < canvas.height(); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(canvas.getBits() + y * canvas.getRowBytes());
    pixels.insert(pixels.end(), row, row + canvas.width());
  }
  canvas.unlockBits();
  return pixels;
}

// The largest difference of one channel between two frames.
int32_t largestChannelDifference(const Frame& a, const Frame& b) {
  int32_t largest = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    for (int32_t shift = 0; shift < 32; shift += 8) {
      const int32_t d = int32_t((a[i] >> shift) & 0xFF) - int32_t((b[i] >> shift) & 0xFF);
      largest = std::max(largest, d < 0 ? -d : d);
    }
  return largest;
}

// The rendering engine the played movie's player ended up with.
int32_t engineOf(player::test::HeadlessPlayer& player) {
  int32_t engine = 0;
  player.usePlayer([&](CorePlayer&) { engine = player.hostPlayer()->renderingEngine(); });
  return engine;
}

host::OpenGLESDisplayContext* gpuContextOf(player::test::HeadlessPlayer& player) {
  host::OpenGLESDisplayContext* found = nullptr;
  player.usePlayer([&](CorePlayer& core) {
    if (player::DisplayList* list = core.displayList())
      found = dynamic_cast<host::OpenGLESDisplayContext*>(list->displayContext());
  });
  return found;
}

// Plays the movie with the engine; loseAt (0: never) drops every GL
// resource of the display context once that frame is shown, as a lost
// context does, and with rebuild makes them again at once. Frames go to
// folder as PNGs when one is named. composed (when given) says whether the
// GL main canvas took the tree as one it composes on the GPU, each frame.
// before (when given) changes the stage ahead of each frame n, as a script
// would.
using StageChange = std::function<void(player::DisplayList&, int32_t n)>;

std::vector<Frame> playMovie(const std::vector<uint8_t>& movie, int32_t engine, int32_t loseAt,
                             const std::string& folder, bool* gpuUsed, bool rebuild = false,
                             std::vector<bool>* composed = nullptr, const StageChange& before = {}) {
  player::test::HeadlessPlayer player;
  player.setRenderingEngine(engine);
  std::string error;
  EXPECT_TRUE(player.load(movie, &error)) << error;
  *gpuUsed = engineOf(player) == 2 && gpuContextOf(player) != nullptr;
  if (!folder.empty()) fs::create_directories(folder);
  plumohost::FrameWriter writer(folder);
  std::vector<Frame> frames;
  for (int32_t n = 1; n <= player.frameCount(); ++n) {
    if (before && n > 1) player.inspectStage([&](player::DisplayList& list) { before(list, n); });
    if (!player.playFrame()) break;
    frames.push_back(pixelsOf(*player.frame()));
    if (composed) {
      host::OpenGLESDisplayContext* gpu = gpuContextOf(player);
      bool composable = false;
      player.usePlayer([&](CorePlayer& core) {
        player::DisplayList* list = core.displayList();
        composable = gpu && list && list->root() && gpu->mainCanvas()->canComposite(list->root());
      });
      composed->push_back(composable);
    }
    if (!folder.empty()) {
      EXPECT_TRUE(writer.write(*player.frame(), n, true, &error)) << error;
    }
    if (n != loseAt) continue;
    host::OpenGLESDisplayContext* gpu = gpuContextOf(player);
    EXPECT_TRUE(gpu);
    if (!gpu) continue;
    gpu->releaseResources();
    if (rebuild) {
      EXPECT_TRUE(gpu->restoreResources());
    }
  }
  return frames;
}

std::vector<Frame> playSample(int32_t engine, int32_t loseAt, const std::string& folder, bool* gpuUsed,
                              bool rebuild = false) {
  return playMovie(player::test::readFileBytes(PLUMO_SAMPLE_MOVIE), engine, loseAt, folder, gpuUsed, rebuild);
}

bool hasGLES() {
  static const bool made = shell::GLESContext::create() != nullptr;
  return made;
}

// ImageMagick's count of differing pixels (AE) and largest channel
// difference in its 16-bit scale (PAE) of two PNGs.
bool magickCompare(const std::string& metric, const std::string& a, const std::string& b, double* value) {
  const std::string command = "compare -metric " + metric + " '" + a + "' '" + b + "' null: 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  char text[128] = {};
  const size_t read = fread(text, 1, sizeof text - 1, pipe);
  const int status = pclose(pipe);
  text[read] = 0;
  // 0: alike, 1: different; anything else is an error of the tool.
  if (status == -1 || WEXITSTATUS(status) > 1) return false;
  return std::sscanf(text, "%lf", value) == 1;
}

// Every frame of both engines within 1 a channel, and the PNGs of the
// frames named with ImageMagick's PAE within it too; exact (frames drawn by
// the same rasterizer and copied 1:1) also wants AE 0, no pixel apart.
void expectEnginesAgree(const std::vector<Frame>& software, const std::vector<Frame>& gpu,
                        const std::string& folder, std::initializer_list<int32_t> compared, bool exact) {
  constexpr int32_t tolerance = 1;
  ASSERT_EQ(gpu.size(), software.size());
  for (size_t i = 0; i < software.size(); ++i)
    EXPECT_LE(largestChannelDifference(software[i], gpu[i]), tolerance) << "frame " << i + 1;
  for (int32_t n : compared) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%04d.png", n);
    double differing = -1, peak = -1;
    ASSERT_TRUE(magickCompare("AE", folder + "/software" + name, folder + "/gpu" + name, &differing)) << name;
    ASSERT_TRUE(magickCompare("PAE", folder + "/software" + name, folder + "/gpu" + name, &peak)) << name;
    if (exact) {
      EXPECT_EQ(differing, 0) << name;
    }
    EXPECT_LE(peak, 257 * tolerance) << name;  // 257: 1 of 255 on ImageMagick's 16-bit scale
  }
}

TEST(GpuEnginePlay, BothEnginesDrawTheSampleAlike) {
  if (!hasGLES()) GTEST_SKIP() << "no OpenGL ES 1.1 context here";
  const std::string folder = player::test::makeTestFolder("gpu-engine");
  bool gpuUsed = false;
  const std::vector<Frame> software = playSample(1, 0, folder + "/software", &gpuUsed);
  EXPECT_FALSE(gpuUsed);
  // Its clip layer and its multiply layer keep the GPU from composing the
  // tree: every pass draws in software into the mapped bits.
  std::vector<bool> composed;
  const std::vector<Frame> gpu = playMovie(player::test::readFileBytes(PLUMO_SAMPLE_MOVIE), 2, 0,
                                           folder + "/gpu", &gpuUsed, false, &composed);
  ASSERT_TRUE(gpuUsed) << "the hardware engine drew the movie";
  for (size_t i = 0; i < composed.size(); ++i) EXPECT_FALSE(composed[i]) << "frame " << i + 1;
  ASSERT_EQ(software.size(), 48u);
  expectEnginesAgree(software, gpu, folder, {1, 12, 24, 36, 48}, true);
  if (!HasFailure()) fs::remove_all(folder);
}

// With nothing the GPU cannot compose, every pass draws on the GPU: each
// batch painted in software into the mapped rectangle and blitted, cached
// sprites kept in textures of their own and copied, faded or moved.
TEST(GpuEnginePlay, AComposableTreeIsCompositedOnTheGpuAsSoftwareDrawsIt) {
  if (!hasGLES()) GTEST_SKIP() << "no OpenGL ES 1.1 context here";
  const std::string folder = player::test::makeTestFolder("gpu-composed");
  const std::vector<uint8_t> movie = samplemovie::composedSampleMovie();
  bool gpuUsed = false;
  const std::vector<Frame> software = playMovie(movie, 1, 0, folder + "/software", &gpuUsed);
  std::vector<bool> composed;
  const std::vector<Frame> gpu = playMovie(movie, 2, 0, folder + "/gpu", &gpuUsed, false, &composed);
  ASSERT_TRUE(gpuUsed);
  ASSERT_EQ(software.size(), size_t(samplemovie::kComposedSampleFrames));
  for (size_t i = 0; i < composed.size(); ++i) EXPECT_TRUE(composed[i]) << "frame " << i + 1;
  // Blends round once more on the GPU (one a channel); a faded cached
  // sprite's texels are faded truncating as the software fade does, so
  // only the blend's rounding differs there too.
  expectEnginesAgree(software, gpu, folder, {1, 8, 16, 24}, false);
  if (!HasFailure()) fs::remove_all(folder);
}

constexpr int32_t kBlendMovieWidth = 160;

// A panel under a sprite of translucent shapes in the blend mode (with the
// filters, when given), moving and (unless told not to) fading, with a
// normal square over both: 12 frames.
std::vector<uint8_t> blendLayerMovie(uint8_t mode, bool cached,
                                     std::span<const moviewriter::Filter> filters = {}, bool faded = true) {
  namespace mw = moviewriter;
  constexpr int32_t kTwips = 20;
  mw::Movie movie(10, mw::Rect{0, kBlendMovieWidth * kTwips, 0, 120 * kTwips}, 24.0);
  movie.add(mw::fileAttributes(0x00));
  movie.add(mw::setBackgroundColor(mw::Rgba{236, 240, 248, 255}));
  auto box = [&](int32_t w, int32_t h, mw::Rgba color) {
    mw::ShapeDef shape;
    shape.rectangle(mw::Rect{0, w * kTwips, 0, h * kTwips}, shape.addFill(mw::FillStyle::solid(color)));
    return movie.defineShape(shape, 3);
  };
  const uint16_t panel = box(120, 80, mw::Rgba{90, 120, 200, 255});
  mw::Timeline inner;
  inner.place(1, box(50, 40, mw::Rgba{200, 80, 40, 160}));
  inner.place(2, box(30, 30, mw::Rgba{40, 200, 90, 255})).at(25 * kTwips, 15 * kTwips);
  inner.showFrame();
  const uint16_t sprite = movie.defineSprite(inner);
  const uint16_t square = box(20, 20, mw::Rgba{250, 250, 60, 255});
  mw::Timeline& main = movie.frame();
  main.place(1, panel).at(10 * kTwips, 10 * kTwips);
  mw::Placement placed =
      main.place(2, sprite).at(30 * kTwips, 30 * kTwips).blendMode(mode).bitmapCache(cached ? 1 : 0);
  if (!filters.empty()) placed.filters(filters);
  main.place(3, square).at(100 * kTwips, 60 * kTwips);
  movie.showFrame();
  for (int32_t frame = 1; frame < 12; ++frame) {
    mw::ColorTransform fade;
    fade.hasMult = true;
    fade.mult[3] = int16_t(faded ? 256 - frame * 12 : 256);
    main.modify(2).at((30 + frame * 3) * kTwips, (30 + frame) * kTwips).colorTransform(fade);
    movie.showFrame();
  }
  return movie.fws();
}

// Where two frames differ by more than 1 a channel, the pixels that do so
// form no area: none has its whole 5 x 5 neighbourhood differing. The GL
// canvas draws a 3D quad's texture across the whole quad at pixel centres
// and covers a pixel or not; the rasterizer maps the quad's corners onto
// the bitmap's first and last texels, samples at pixel corners and
// anti-aliases the quad's sides. Each moves a colour step by at most a
// pixel (the corner mapping) and half a pixel twice (sampling, coverage),
// so the engines disagree along edges, in bands narrower than five pixels;
// a quad misplaced, turned over or left out differs across an area.
void expectDifferencesOnlyAlongEdges(const Frame& software, const Frame& gpu, int32_t width) {
  ASSERT_EQ(gpu.size(), software.size());
  const int32_t height = int32_t(software.size()) / width;
  std::vector<uint8_t> differs(software.size());
  for (size_t i = 0; i < software.size(); ++i)
    differs[i] = largestChannelDifference({software[i]}, {gpu[i]}) > 1;
  constexpr int32_t kReach = 2;
  for (int32_t y = kReach; y < height - kReach; ++y)
    for (int32_t x = kReach; x < width - kReach; ++x) {
      bool all = true;
      for (int32_t dy = -kReach; dy <= kReach && all; ++dy)
        for (int32_t dx = -kReach; dx <= kReach && all; ++dx)
          all = differs[size_t((y + dy) * width + x + dx)];
      ASSERT_FALSE(all) << "an area differs around (" << x << ", " << y << ")";
    }
}

// The 12-frame movie played by both engines (the stage changed ahead of
// each frame when before is given): the GL main canvas composes the tree
// each frame exactly when composedWanted says so, and the frames agree
// within 1 a channel, or, with threeD, differ only along edges. The frames
// stay in a folder named from prefix when anything fails.
void expectTwelveFramesAlike(const std::vector<uint8_t>& movie, const std::string& prefix,
                             bool composedWanted, const StageChange& before = {}, bool threeD = false) {
  const std::string folder = player::test::makeTestFolder(prefix);
  bool gpuUsed = false;
  const std::vector<Frame> software =
      playMovie(movie, 1, 0, folder + "/software", &gpuUsed, false, nullptr, before);
  std::vector<bool> composed;
  const std::vector<Frame> gpu = playMovie(movie, 2, 0, folder + "/gpu", &gpuUsed, false, &composed, before);
  ASSERT_TRUE(gpuUsed);
  ASSERT_EQ(software.size(), 12u);
  for (size_t i = 0; i < composed.size(); ++i) EXPECT_EQ(composed[i], composedWanted) << "frame " << i + 1;
  if (threeD) {
    ASSERT_EQ(gpu.size(), software.size());
    for (size_t i = 0; i < software.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "frame " << i + 1);
      expectDifferencesOnlyAlongEdges(software[i], gpu[i], kBlendMovieWidth);
    }
  } else {
    expectEnginesAgree(software, gpu, folder, {1, 6, 12}, false);
  }
  if (!testing::Test::HasFailure()) fs::remove_all(folder);
}

// Blend layers on the GL canvas: a mode the fixed function blends without
// reading the target (add, here over a fade) is composed on the GPU, the
// sprite's children drawn into a canvas of its own that the GPU then
// blends; a mode that reads the target (multiply, screen), or a cached
// sprite in a blend layer, turns GPU blending off for the frame, which
// draws in software. Either way every frame agrees with the software
// engine's by the back ends' rule.
TEST(GpuEnginePlay, BlendLayersComposeOnTheGpuOnlyInModesItBlendsAlone) {
  if (!hasGLES()) GTEST_SKIP() << "no OpenGL ES 1.1 context here";
  const struct {
    uint8_t mode;
    bool cached;
    bool composed;
  } cases[] = {{8, false, true}, {8, true, false}, {3, false, false}, {4, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << (c.cached ? " cached" : ""));
    expectTwelveFramesAlike(blendLayerMovie(c.mode, c.cached),
                            "gpu-blend-" + std::to_string(c.mode) + (c.cached ? "-cached" : ""), c.composed);
  }
}

// Filters run in software on the surface's canvases in either engine; the
// GL canvas keeps the filtered bitmap in a texture of its own and composes
// it, copied 1:1 or faded, over what lies under it.
// Every frame of the moving filtered sprite, still and fading, agrees
// with the software engine's within 1 a channel.
TEST(GpuEnginePlay, FilteredSpritesComposeOnTheGpuAsSoftwareDrawsThem) {
  if (!hasGLES()) GTEST_SKIP() << "no OpenGL ES 1.1 context here";
  namespace mw = moviewriter;
  mw::DropShadowFilter shadow;
  shadow.params.distance = 4 << 16;
  shadow.params.angle = 0xC90F;  // about 45 degrees, in 16.16 radians
  mw::GlowFilter glow;
  glow.color = {40, 220, 255, 200};
  mw::BevelFilter bevel;
  bevel.params.distance = 3 << 16;
  bevel.params.angle = 0xC90F;
  mw::ColorMatrixFilter grey;
  for (int32_t row = 0; row < 3; ++row)
    for (int32_t column = 0; column < 3; ++column) grey.matrix[size_t(row * 5 + column)] = 0.33f;
  const struct {
    const char* name;
    mw::Filter filter;
  } rows[] = {{"blur", mw::BlurFilter{}},
              {"drop shadow", shadow},
              {"glow", glow},
              {"bevel", bevel},
              {"colour matrix", grey}};
  // Under the GL canvas the filtered bitmap is a texture of its own.
  std::vector<int32_t> filterCanvasFlags;
  const StageChange recordFlags = [&](player::DisplayList& list, int32_t) {
    if (!dynamic_cast<host::OpenGLESDisplayContext*>(list.displayContext())) return;
    player::SObject* sprite = player::test::childAt(host::rootMovieNode(list), 2);
    coreplayer::Surface* surface = sprite ? sprite->props().surface : nullptr;
    filterCanvasFlags.push_back(surface && surface->m_filterCanvas ? surface->m_filterCanvas->flags() : -1);
  };
  for (const auto& row : rows)
    for (bool faded : {false, true}) {
      SCOPED_TRACE(testing::Message() << row.name << (faded ? ", faded" : ""));
      const mw::Filter filters[] = {row.filter};
      filterCanvasFlags.clear();
      expectTwelveFramesAlike(blendLayerMovie(0, false, filters, faded), "gpu-filter", true, recordFlags);
      EXPECT_EQ(filterCanvasFlags, std::vector<int32_t>(11, render::kCanvasGpuTexture));
    }
}

// Turns the sprite at depth 2 about its vertical axis by a few degrees
// more each frame and moves it in depth, as rotationY and z do.
void turnTheSprite(player::DisplayList& list, int32_t n) {
  player::SObject* sprite = player::test::childAt(host::rootMovieNode(list), 2);
  ASSERT_NE(sprite, nullptr);
  if (!sprite->has3DTransform()) {
    sprite->enable3D();
    sprite->setFlags(player::kNotTimelineControlled);
    sprite->propagate3DChange(sprite->find3DAncestor());
  }
  ASSERT_NE(sprite->props().surface, nullptr);
  player::SurfaceThreeD* threeD = sprite->props().surface->m_surface3D.get();
  ASSERT_NE(threeD, nullptr);
  const double turn = (n - 1) * 7.0 * 3.14159265358979323846 / 180;
  player::Matrix3D m{};
  m.m[0][0] = float(std::cos(turn)), m.m[0][2] = float(std::sin(turn));
  m.m[1][1] = 1;
  m.m[2][0] = float(-std::sin(turn)), m.m[2][2] = float(std::cos(turn));
  m.m[3][0] = float((30 + n * 3) * 20), m.m[3][1] = float((30 + n) * 20), m.m[3][2] = float(n * 40);
  m.m[3][3] = 1;
  threeD->matrix = m;
  threeD->decompositionValid = 0;
  sprite->invalidate(player::kChanged);
}

// A sprite turned in 3D is drawn into its own bitmap and projected onto
// the stage, and so is the stage's own content (the 3D container of the
// sprite): by the rasterizer's perspective fill in the software engine, as
// textured quads by the GL canvas where the bitmap is a texture (plain)
// and by the perspective fill again where it is not (blurred: filters work
// on pixels in memory). Every frame differs from the software engine's
// only along edges.
TEST(GpuEnginePlay, ThreeDimensionalSpritesAreDrawnOnTheGpuAsSoftwareDrawsThem) {
  if (!hasGLES()) GTEST_SKIP() << "no OpenGL ES 1.1 context here";
  for (bool blurred : {false, true}) {
    SCOPED_TRACE(blurred ? "blurred" : "plain");
    const moviewriter::Filter blur[] = {moviewriter::BlurFilter{}};
    const std::vector<uint8_t> movie = blendLayerMovie(
        0, false,
        blurred ? std::span<const moviewriter::Filter>(blur) : std::span<const moviewriter::Filter>());
    expectTwelveFramesAlike(movie, "gpu-3d", true, turnTheSprite, true);
  }
}

// The sample (drawn in software into the mapped bits), the composed movie
// (whose cached sprites live in textures of their own, lost too) and a
// blurred sprite (its filtered bitmap a texture, lost and filtered again).
TEST(GpuEnginePlay, AContextLossMidMovieChangesNoLaterFrame) {
  if (!hasGLES()) GTEST_SKIP() << "no OpenGL ES 1.1 context here";
  const moviewriter::Filter blur[] = {moviewriter::BlurFilter{}};
  const std::vector<uint8_t> movies[] = {player::test::readFileBytes(PLUMO_SAMPLE_MOVIE),
                                         samplemovie::composedSampleMovie(), blendLayerMovie(0, false, blur)};
  for (const std::vector<uint8_t>& movie : movies) {
    bool gpuUsed = false;
    const std::vector<Frame> whole = playMovie(movie, 2, 0, "", &gpuUsed);
    ASSERT_TRUE(gpuUsed);
    // Left released, the view makes a new context; rebuilt, the same one
    // draws the whole stage again.
    for (bool rebuild : {false, true}) {
      const std::vector<Frame> lost = playMovie(movie, 2, int32_t(whole.size() / 2), "", &gpuUsed, rebuild);
      ASSERT_EQ(lost.size(), whole.size());
      for (size_t i = 0; i < whole.size(); ++i)
        EXPECT_EQ(lost[i], whole[i]) << "frame " << i + 1 << " " << rebuild << " of " << whole.size();
    }
  }
}

// The application descriptor's render mode chooses the engine the player
// draws with: the OpenGL ES one for "gpu" alone (where a context can be
// made), the software one for "auto", "cpu" and no mode, and none of them
// says a word on the error output.
TEST(GpuEnginePlay, TheDescriptorsRenderModeChoosesTheEngine) {
  const struct {
    const char* mode;
    int32_t engine;
  } rows[] = {{"gpu", 2}, {"auto", 1}, {"cpu", 1}, {nullptr, 1}};
  for (const auto& row : rows) {
    const char* name = row.mode ? row.mode : "(none)";
    if (row.engine == 2 && !hasGLES()) {
      std::printf("no OpenGL ES 1.1 context here: the \"gpu\" row is not played\n");
      continue;
    }
    shell::PlistValue info = shell::PlistValue::dictionary();
    if (row.mode) info.set("renderMode", shell::PlistValue::string(row.mode));
    const shell::ZVAppDescriptor descriptor(info, "/a/B.app");
    testing::internal::CaptureStderr();
    int32_t engine = 0;
    bool gpuUsed = false;
    {
      player::test::HeadlessPlayer player;
      player.setRenderingEngine(shell::ZVPlayerConfiguration::renderingEngineType(descriptor));
      std::string error;
      EXPECT_TRUE(player.load(player::test::readFileBytes(PLUMO_SAMPLE_MOVIE), &error)) << name << error;
      EXPECT_TRUE(player.playFrame()) << name;
      engine = engineOf(player);
      gpuUsed = gpuContextOf(player) != nullptr;
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(engine, row.engine) << name;
    EXPECT_EQ(gpuUsed, row.engine == 2) << name;
    EXPECT_EQ(said, "") << name;
  }
}

// Where EGL has no driver the hardware engine that "gpu" asks for cannot
// start: the player draws with the software engine and says so in one
// line, the whole of its error output. In a process of its own, so EGL
// starts there without a driver.
TEST(GpuEnginePlayDeathTest, WithoutAnEGLDriverTheSoftwareEngineDrawsAndSaysWhy) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/no_vendor.json", 1);
        bool played = false;
        {
          shell::PlistValue info = shell::PlistValue::dictionary();
          info.set("renderMode", shell::PlistValue::string("gpu"));
          player::test::HeadlessPlayer player;
          player.setRenderingEngine(
              shell::ZVPlayerConfiguration::renderingEngineType(shell::ZVAppDescriptor(info, "/a/B.app")));
          std::string error;
          played = player.load(player::test::readFileBytes(PLUMO_SAMPLE_MOVIE), &error) &&
                   player.playFrame() && engineOf(player) == 1 && !gpuContextOf(player);
        }
        std::exit(played ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      "^plumo: OpenGL ES is not available \\(no EGL display starts\\): drawing with the software engine\n$");
}

}  // namespace
