// The decoder core on whole frames written by the test encoder: key frames
// of flat blocks decode to the picture they describe, inter frames add
// their residuals to the previous frame, whole streams move macroblocks by
// their vectors out of the previous and the golden frame (a model of the
// pictures kept by the test says where every sample comes from), headers
// give sizes and fail as they should, buffers are rebuilt only for a new
// size, and a fetched picture converts through the handle's table.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "media/video/vp6/Vp6Coefficients.h"
#include "media/video/vp6/Vp6Decoder.h"
#include "media/video/vp6/tests/Vp6FrameWriter.h"

namespace media::vp6 {
namespace {

using test::FrameLayout;
using test::offsetsA;
using test::offsetsB;
using test::writeFrame;

struct Core {
  VideoCodecHandle* handle = createVp6Core(shippedVp6FormatTables());
  ~Core() { destroyVp6Core(handle); }
  int32_t decode(const std::vector<uint8_t>& frame) {
    return decodeVp6Frame(handle, frame.data(), frame.size());
  }
  int32_t fetch(int width, int height) { return getVp6Picture(handle, nullptr, width, height); }
};

// Every sample of each plane's blocks against the expected block values.
void expectPicture(const VideoCodecHandle* handle, int mbColumns, int mbRows,
                   const std::function<int(int, int, int)>& value) {
  for (int plane = 0; plane < 3; ++plane) {
    const uint8_t* origin = plane == 0   ? handle->planes->y
                            : plane == 1 ? handle->planes->u
                                         : handle->planes->v;
    const int stride = plane == 0 ? handle->lumaStride : handle->chromaStride;
    const int columns = plane == 0 ? mbColumns * 16 : mbColumns * 8;
    const int rows = plane == 0 ? mbRows * 16 : mbRows * 8;
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < columns; ++x) {
        ASSERT_EQ(origin[y * stride + x], value(plane, x / 8, y / 8)) << plane << " " << x << "," << y;
      }
    }
  }
}

int clampSample(int value) { return std::clamp(value, 0, 255); }

TEST(Vp6DecoderTest, AKeyFrameDecodesToItsDescribedPicture) {
  Core core;
  FrameLayout layout;
  layout.offsets = offsetsA;
  ASSERT_EQ(core.decode(writeFrame(layout)), 0);
  ASSERT_EQ(core.fetch(48, 32), 0);
  EXPECT_EQ(core.handle->width, 48);
  EXPECT_EQ(core.handle->height, 32);
  expectPicture(core.handle, 3, 2, [](int p, int bx, int by) { return 128 + offsetsA(p, bx, by); });
  // The borders repeat the edges.
  const uint8_t* y = core.handle->planes->y;
  const int stride = core.handle->lumaStride;
  EXPECT_EQ(y[-48], y[0]);
  EXPECT_EQ(y[-48 * stride - 48], y[0]);
  EXPECT_EQ(y[31 * stride + 47 + 48], y[31 * stride + 47]);
  EXPECT_EQ(y[(31 + 48) * stride + 47 + 48], y[31 * stride + 47]);
  const uint8_t* v = core.handle->planes->v;
  EXPECT_EQ(v[-24 * core.handle->chromaStride - 24], v[0]);
}

TEST(Vp6DecoderTest, InterFramesAddTheirResidualsToThePreviousFrame) {
  Core core;
  FrameLayout key;
  key.offsets = offsetsA;
  ASSERT_EQ(core.decode(writeFrame(key)), 0);
  FrameLayout inter;
  inter.key = false;
  inter.offsets = offsetsB;
  ASSERT_EQ(core.decode(writeFrame(inter)), 0);
  ASSERT_EQ(core.fetch(48, 32), 0);
  expectPicture(core.handle, 3, 2, [](int p, int bx, int by) {
    return clampSample(128 + offsetsA(p, bx, by) + offsetsB(p, bx, by));
  });
  // A second inter frame builds on the first.
  ASSERT_EQ(core.decode(writeFrame(inter)), 0);
  ASSERT_EQ(core.fetch(48, 32), 0);
  expectPicture(core.handle, 3, 2, [](int p, int bx, int by) {
    return clampSample(clampSample(128 + offsetsA(p, bx, by) + offsetsB(p, bx, by)) + offsetsB(p, bx, by));
  });
}

// --- Whole streams ---

// Where a macroblock's samples come from: its reference (0 none, 1 the
// previous frame, 2 the golden one) and each luma block's vector and the
// chroma vector, as the test reads the stream it wrote.
struct Move {
  uint8_t reference = 1;
  Vp6MotionVector luma[4] = {};
  Vp6MotionVector chroma = {};
};
Move moveBy(uint8_t reference, Vp6MotionVector vector) {
  Move move{reference};
  for (Vp6MotionVector& block : move.luma) block = vector;
  move.chroma = vector;
  return move;
}

struct StreamMacroblock {
  test::MacroblockPlan plan;
  Move move;
};
StreamMacroblock planned(int type, Vp6MotionVector written, Move move) {
  test::MacroblockPlan plan;
  plan.type = type;
  plan.vector = written;
  return {plan, move};
}

// The samples of a picture as the test expects them.
struct ExpectedPicture {
  int columns = 0, rows = 0;  // macroblocks
  std::array<std::vector<int>, 3> samples;
  ExpectedPicture(int mbColumns, int mbRows) : columns(mbColumns), rows(mbRows) {
    for (int p = 0; p < 3; ++p) samples[size_t(p)].assign(size_t(width(p) * height(p)), 128);
  }
  int width(int plane) const { return columns * (plane ? 8 : 16); }
  int height(int plane) const { return rows * (plane ? 8 : 16); }
  int& at(int plane, int x, int y) { return samples[size_t(plane)][size_t(y * width(plane) + x)]; }
  // Outside the picture its edge repeats, as the frame's border does.
  int edge(int plane, int x, int y) const {
    x = std::clamp(x, 0, width(plane) - 1);
    y = std::clamp(y, 0, height(plane) - 1);
    return samples[size_t(plane)][size_t(y * width(plane) + x)];
  }
};

int floorDivide(int value, int unit) { return value >= 0 ? value / unit : -((-value + unit - 1) / unit); }

// A sample moved by a vector (quarter luma samples, eighth chroma ones):
// whole samples copied, a fraction bilinear in eighths, across then down.
int movedSample(const ExpectedPicture& reference, int plane, int x, int y, Vp6MotionVector vector) {
  const int unit = plane ? 8 : 4;
  const int wx = floorDivide(vector.x, unit), wy = floorDivide(vector.y, unit);
  const int fx = (vector.x - wx * unit) * (8 / unit), fy = (vector.y - wy * unit) * (8 / unit);
  auto tap = [](int a, int b, int f) { return (a * (128 - 16 * f) + b * 16 * f + 64) >> 7; };
  auto across = [&](int row) {
    const int a = reference.edge(plane, x + wx, row);
    return fx ? tap(a, reference.edge(plane, x + wx + 1, row), fx) : a;
  };
  const int top = across(y + wy);
  return fy ? tap(top, across(y + wy + 1), fy) : top;
}

ExpectedPicture nextPicture(const ExpectedPicture& previous, const ExpectedPicture& golden,
                            const std::vector<StreamMacroblock>& macroblocks,
                            const test::BlockOffsets& offsets) {
  ExpectedPicture out = previous;
  for (int plane = 0; plane < 3; ++plane) {
    const int size = plane ? 8 : 16;
    for (int y = 0; y < out.height(plane); ++y) {
      for (int x = 0; x < out.width(plane); ++x) {
        const Move& move = macroblocks[size_t((y / size) * out.columns + x / size)].move;
        const int block = (y % 16) / 8 * 2 + (x % 16) / 8;
        const Vp6MotionVector vector = plane ? move.chroma : move.luma[block];
        const int predicted = move.reference == 0
                                  ? 128
                                  : movedSample(move.reference == 2 ? golden : previous, plane, x, y, vector);
        out.at(plane, x, y) = clampSample(predicted + offsets(plane, x / 8, y / 8));
      }
    }
  }
  return out;
}

void expectSamples(const VideoCodecHandle* handle, ExpectedPicture& expected, const char* frame) {
  for (int plane = 0; plane < 3; ++plane) {
    const uint8_t* origin = plane == 0   ? handle->planes->y
                            : plane == 1 ? handle->planes->u
                                         : handle->planes->v;
    const int stride = plane == 0 ? handle->lumaStride : handle->chromaStride;
    for (int y = 0; y < expected.height(plane); ++y) {
      for (int x = 0; x < expected.width(plane); ++x) {
        ASSERT_EQ(origin[y * stride + x], expected.at(plane, x, y))
            << frame << ": plane " << plane << " at " << x << "," << y;
      }
    }
  }
}

// A third block pattern (-8..8), for the later frames.
int offsetsC(int plane, int bx, int by) { return (plane * 5 + bx * 7 + by * 3) % 17 - 8; }

TEST(Vp6DecoderTest, AWholeStreamMovesItsMacroblocksOutOfThePreviousAndTheGoldenFrame) {
  constexpr int kColumns = 4, kRows = 3;
  const Vp6MotionVector none{};
  const Move intra{0};
  // Inter frame 1, out of the key frame: differences from their base (the
  // left or upper candidate, else none), nearest and near candidates, an
  // intra macroblock, four vectors (chroma by their average), a half
  // sample, and a vector reaching over the picture's lower left edge.
  test::MacroblockPlan four;
  four.type = kVp6FourVectors;
  const Vp6MotionVector blocks[4] = {{8, 0}, {0, 0}, {16, 8}, {8, -8}};
  std::copy(std::begin(blocks), std::end(blocks), four.blocks);
  Move fourMove{1, {{8, 0}, {0, 0}, {16, 8}, {8, -8}}, {8, 0}};
  const std::vector<StreamMacroblock> first = {
      planned(kVp6InterDifference, {8, 0}, moveBy(1, {8, 0})),
      planned(kVp6InterNearest, none, moveBy(1, {8, 0})),
      planned(kVp6InterDifference, {-16, 8}, moveBy(1, {-16, 8})),
      planned(kVp6InterNear, none, moveBy(1, {8, 0})),
      planned(kVp6Intra, none, intra),
      planned(kVp6InterNoVector, none, moveBy(1, none)),
      {four, fourMove},
      planned(kVp6InterDifference, {2, 0}, moveBy(1, {2, 0})),
      planned(kVp6InterDifference, {-32, 16}, moveBy(1, {-32, 16})),
      planned(kVp6InterDifference, {0, -24}, moveBy(1, {0, -24})),
      planned(kVp6InterNoVector, none, moveBy(1, none)),
      planned(kVp6InterNoVector, none, moveBy(1, none)),
  };
  // Inter frame 2 takes its first row from the golden (key) frame and
  // becomes the golden frame; frame 3 builds on it; frame 4 takes two
  // macroblocks from the golden frame (now frame 2), the rest from frame 3.
  std::vector<StreamMacroblock> second(kColumns * kRows, planned(kVp6InterNoVector, none, moveBy(1, none)));
  second[0] = planned(kVp6GoldenNoVector, none, moveBy(2, none));
  second[1] = planned(kVp6GoldenDifference, {8, 8}, moveBy(2, {8, 8}));
  second[2] = planned(kVp6GoldenNearest, none, moveBy(2, {8, 8}));
  second[5] = planned(kVp6InterDifference, {8, 0}, moveBy(1, {8, 0}));
  const std::vector<StreamMacroblock> third(kColumns * kRows,
                                            planned(kVp6InterNoVector, none, moveBy(1, none)));
  std::vector<StreamMacroblock> fourth = third;
  fourth[0] = planned(kVp6GoldenNoVector, none, moveBy(2, none));
  fourth[5] = planned(kVp6GoldenDifference, {-8, 0}, moveBy(2, {-8, 0}));

  struct Frame {
    const char* name;
    const std::vector<StreamMacroblock>* macroblocks;  // null: the key frame
    bool goldenRefresh;
    test::BlockOffsets offsets;
  } frames[] = {{"key", nullptr, false, offsetsA},
                {"inter 1", &first, false, offsetsB},
                {"inter 2, golden", &second, true, offsetsC},
                {"inter 3", &third, false, offsetsC},
                {"inter 4", &fourth, false, offsetsB}};

  Core core;
  ExpectedPicture previous(kColumns, kRows);
  ExpectedPicture golden = previous;
  for (const Frame& frame : frames) {
    FrameLayout layout;
    layout.mbColumns = kColumns;
    layout.mbRows = kRows;
    layout.offsets = frame.offsets;
    layout.key = frame.macroblocks == nullptr;
    layout.goldenRefresh = frame.goldenRefresh;
    ExpectedPicture expected = previous;
    if (frame.macroblocks) {
      const std::vector<StreamMacroblock>& macroblocks = *frame.macroblocks;
      layout.plans = [&macroblocks](int row, int column) {
        return macroblocks[size_t(row * kColumns + column)].plan;
      };
      expected = nextPicture(previous, golden, macroblocks, frame.offsets);
    } else {
      expected = nextPicture(previous, golden, std::vector<StreamMacroblock>(kColumns * kRows, {{}, intra}),
                             frame.offsets);
    }
    ASSERT_EQ(core.decode(writeFrame(layout)), 0) << frame.name;
    ASSERT_EQ(core.fetch(kColumns * 16, kRows * 16), 0) << frame.name;
    expectSamples(core.handle, expected, frame.name);
    if (HasFatalFailure()) return;
    previous = expected;
    if (layout.key || frame.goldenRefresh) golden = expected;
  }
}

TEST(Vp6DecoderTest, HeadersGiveSizesAndFailAsTheyShould) {
  Core core;
  FrameLayout big;
  big.mbRows = 15;
  big.mbColumns = 20;
  const std::vector<uint8_t> frame = writeFrame(big);
  int32_t width = 0, height = 0;
  EXPECT_EQ(readVp6Header(core.handle, frame.data(), frame.size(), &width, &height), 0);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 240);

  struct Case {
    const char* name;
    FrameLayout layout;
  } failures[] = {{"inter first", {false}}, {"sub-version 9", {true, 2, 3, 9}}, {"no rows", {true, 0, 3}}};
  for (const Case& c : failures) {
    Core fresh;
    EXPECT_EQ(fresh.decode(writeFrame(c.layout)), kVp6ErrorFrame) << c.name;
    EXPECT_EQ(fresh.fetch(0, 0), kVp6ErrorFrame) << c.name;
  }
  // Interlaced frames are invalid too.
  std::vector<uint8_t> interlaced = writeFrame({});
  interlaced[1] |= 1;
  EXPECT_EQ(core.decode(interlaced), kVp6ErrorFrame);
}

TEST(Vp6DecoderTest, TheErrorFlagHoldsUntilAFrameDecodes) {
  Core core;
  ASSERT_EQ(core.decode(writeFrame({})), 0);
  EXPECT_EQ(core.fetch(48, 32), 0);
  EXPECT_EQ(core.fetch(49, 32), kVp6ErrorFrame) << "display larger than the picture";
  std::vector<uint8_t> bad = writeFrame({});
  bad[1] = 9 << 3;
  EXPECT_EQ(core.decode(bad), kVp6ErrorFrame);
  EXPECT_EQ(core.fetch(48, 32), kVp6ErrorFrame);
  EXPECT_EQ(core.decode(writeFrame({false})), 0) << "the buffers still follow the last key frame";
  EXPECT_EQ(core.fetch(48, 32), 0);
}

TEST(Vp6DecoderTest, BuffersAreRebuiltOnlyForANewSize) {
  Core core;
  VP6Decoder& decoder = *vp6DecoderOf(core.handle);
  ASSERT_EQ(core.decode(writeFrame({})), 0);
  EXPECT_EQ(vp6BufferBuilds(decoder), 1);
  ASSERT_EQ(core.decode(writeFrame({})), 0);
  ASSERT_EQ(core.decode(writeFrame({false})), 0);
  EXPECT_EQ(vp6BufferBuilds(decoder), 1);
  FrameLayout other;
  other.mbRows = 3;
  other.mbColumns = 2;
  other.offsets = offsetsB;
  ASSERT_EQ(core.decode(writeFrame(other)), 0);
  EXPECT_EQ(vp6BufferBuilds(decoder), 2);
  ASSERT_EQ(core.fetch(32, 48), 0);
  expectPicture(core.handle, 2, 3, [](int p, int bx, int by) { return 128 + offsetsB(p, bx, by); });
}

TEST(Vp6DecoderTest, AFetchedPictureConvertsThroughTheTable) {
  Core core;
  FrameLayout layout;
  layout.offsets = offsetsA;
  ASSERT_EQ(core.decode(writeFrame(layout)), 0);
  std::vector<uint32_t> pixels(40 * 30);
  FrameOutput output{kFrameOutputArgb32, 40, 30, false, 40 * 4, reinterpret_cast<uint8_t*>(pixels.data())};
  ASSERT_EQ(getVp6Picture(core.handle, &output, 40, 30), 0);
  for (int y : {0, 13, 29}) {
    for (int x : {0, 17, 39}) {
      const uint32_t expected =
          yuvToArgb(*core.handle->table, uint8_t(128 + offsetsA(0, x / 8, y / 8)),
                    uint8_t(128 + offsetsA(1, x / 16, y / 16)), uint8_t(128 + offsetsA(2, x / 16, y / 16)));
      EXPECT_EQ(pixels[size_t(y * 40 + x)], expected) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace media::vp6
