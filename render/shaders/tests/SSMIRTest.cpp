// The shader interpreter on hand-assembled programs: every per-lane opcode
// against numpy, lane counts and partial groups, divergent if/else, sampling
// against a double reference, the premultiplied output, sequential inputs,
// cancellation from another thread, and the malformed programs the load-time
// check turns away.
#include "render/shaders/SSMIR.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/tests/ExternalTool.h"
#include "render/shaders/tests/ShaderAssembler.h"

namespace shaders {
namespace {

using test::assemble;
using Inputs = std::array<ShaderInputDescriptor, SSMIR::kInputs>;

// The descriptor points into the vector's storage, so the vector must outlive the shader and must
// not be resized while the shader is in use. Rows have no padding: 7 pixels of 2 channels give a
// stride of 56 bytes.
ShaderInputDescriptor floatImage(std::vector<float>& pixels, int width, int height, int channels) {
  pixels.assign(size_t(width * height * channels), -7.0f);  // a value no program here writes
  return {int16_t(width),   int16_t(height),      kShaderPixelsFloat,
          int8_t(channels), width * channels * 4, reinterpret_cast<uint8_t*>(pixels.data())};
}

// Unlike floatImage this does not size the vector; the caller must already have put width * height
// * 4 bytes in it.
ShaderInputDescriptor byteImage(std::vector<uint8_t>& pixels, int width, int height) {
  return {int16_t(width), int16_t(height), kShaderPixels8, 4, width * 4, pixels.data()};
}

// Inputs not listed stay value-initialised, with null pixels, and serve as missing inputs. The
// list may hold at most SSMIR::kInputs entries, because the copy does not check.
Inputs inputs(std::initializer_list<ShaderInputDescriptor> list) {
  Inputs all{};
  std::copy(list.begin(), list.end(), all.begin());
  return all;
}

// Both members of each pair, x with rowX and y with rowY, get the same value, so the record starts
// out consistent.
void setLanes(ShaderCoordinateRecord& record, const float (&x)[4], const float (&y)[4]) {
  for (int i = 0; i < 4; ++i) {
    record.x[i] = record.rowX[i] = x[i];
    record.y[i] = record.rowY[i] = y[i];
  }
}

// Record 0 at the pixel centres of the output, from column `column` of row `row`.
void setOutputCentres(SSMIR& shader, float column, float row) {
  ShaderCoordinateRecord& r = shader.record(0);
  setLanes(r, {column + 0.5f, column + 1.5f, column + 2.5f, column + 3.5f},
           {row + 0.5f, row + 0.5f, row + 0.5f, row + 0.5f});
  // With a and d at 1 and b and c at 0, the tests that make several passes expect x to grow by one
  // per pixel and y by one per row.
  r.a = 1, r.b = 0, r.c = 0, r.d = 1;
}

// Distance in units in the last place, ±0 counted as one value.
int64_t ulpDistance(float a, float b) {
  // Float bits are sign and magnitude, so negative values are mirrored to make the integers rise
  // with the floats. The bits of -0 equal INT32_MIN and map to 0, and the smallest negative value
  // maps to -1, one step below. The 64-bit result keeps the later subtraction from overflowing.
  auto ordered = [](float v) {
    const int32_t bits = std::bit_cast<int32_t>(v);
    return bits < 0 ? int64_t(INT32_MIN) - bits : int64_t(bits);
  };
  return std::llabs(ordered(a) - ordered(b));
}

TEST(SSMIRTest, PerLaneOpcodesMatchNumpyOnEveryLane) {
  const auto lines = base::test::runToolLines("/usr/bin/python3 " PLUMO_TEST_SCRIPTS "/shader_oracle.py 102");
  // Without this lower bound a script that failed and printed little would let the loop below pass
  // having checked almost nothing.
  ASSERT_GT(lines.size(), 250u);
  for (const std::string& line : lines) {
    const auto fields = base::test::splitFields(line);
    // A line is the mnemonic, the tolerance in ulps, and 16 hexadecimal words: four lanes each of
    // L, R and F, then the four expected results.
    ASSERT_EQ(fields.size(), 18u) << line;
    const test::ShaderMnemonic* m = test::findMnemonic(fields[0]);
    ASSERT_NE(m, nullptr) << line;
    uint32_t values[16];
    for (int i = 0; i < 16; ++i) values[i] = uint32_t(std::stoul(fields[size_t(2 + i)], nullptr, 16));
    // L in record 1's x lanes, R in its y lanes, F (and the prior D) in record 2's x lanes.
    std::string operands;
    // Operands follow the order of the mnemonic's role letters: D, L, R becomes " r0, rec1.x,
    // rec1.y".
    for (char role : m->operands) {
      static const std::pair<char, const char*> kRoles[] = {
          {'D', "r0"}, {'L', "rec1.x"}, {'R', "rec1.y"}, {'F', "rec2.x"}};
      for (const auto& [r, text] : kRoles)
        if (r == role) operands += (operands.empty() ? " " : ", ") + std::string(text);
    }
    // The leading mov loads r0 from the F lanes, so an opcode that also reads its destination
    // finds a known value there.
    const auto program =
        assemble(".regs 3\nmov r0, rec2.x\n" + std::string(m->name) + operands + "\nwrite r0, r\nadvance\n");
    std::vector<float> out;
    SSMIR shader(program, inputs({floatImage(out, 4, 1, 1)}));
    ASSERT_TRUE(shader.hasProgram()) << line;
    for (int lane = 0; lane < 4; ++lane) {
      // The words travel as raw bits, so integer operands and NaN patterns reach the lanes without
      // a numeric conversion.
      shader.record(1).x[lane] = std::bit_cast<float>(values[lane]);
      shader.record(1).y[lane] = std::bit_cast<float>(values[4 + lane]);
      shader.record(2).x[lane] = std::bit_cast<float>(values[8 + lane]);
    }
    shader.run(4, 1, 4);
    const int64_t ulps = std::stoi(fields[1]);
    // Opcodes from kShaderFloatEqual upward are compared bit for bit, except kShaderIntToFloat,
    // whose result is a float judged by its ulps. kShaderMove is left out here but joins the exact
    // comparison below, so a moved NaN must keep its bits.
    const bool integer =
        m->opcode >= kShaderFloatEqual && m->opcode != kShaderIntToFloat && m->opcode != kShaderMove;
    for (int lane = 0; lane < 4; ++lane) {
      const uint32_t got = std::bit_cast<uint32_t>(out[size_t(lane)]), want = values[12 + lane];
      // Where a NaN is expected, any NaN will do, since ulpDistance gives no useful number for
      // one.
      const float g = std::bit_cast<float>(got), w = std::bit_cast<float>(want);
      if (integer || m->opcode == kShaderMove) EXPECT_EQ(got, want) << line << " lane " << lane;
      else if (std::isnan(w)) EXPECT_TRUE(std::isnan(g)) << line << " lane " << lane << " got " << g;
      else EXPECT_LE(ulpDistance(g, w), ulps) << line << " lane " << lane << " got " << g << " want " << w;
    }
  }
}

// Coordinates of the output in a two-channel float image: each pixel must
// receive its own centre, whatever the lane count and however the row is cut.
TEST(SSMIRTest, EveryLaneCountComputesEachPixelAtItsCentre) {
  const auto program = assemble(R"(
    .regs 3
    coordx r0, in0
    coordy r1, in0
    write r0, rg
    advance
  )");
  struct Case {
    int lanes, width, rows;
  };
  // Each width is a multiple of its lane count, so no pass runs over the end of a row: 8 pixels
  // take two passes of 4, and 12 take four passes of 3.
  for (const Case c : {Case{4, 8, 2}, Case{3, 12, 2}, Case{2, 6, 3}, Case{1, 5, 2}}) {
    std::vector<float> out;
    SSMIR shader(program, inputs({floatImage(out, c.width, c.rows, 2)}));
    setOutputCentres(shader, 0, 0);
    shader.run(c.width, c.rows, c.lanes);
    for (int y = 0; y < c.rows; ++y)
      for (int x = 0; x < c.width; ++x) {
        // Exact equality is fair because small halves such as 6.5 have exact float
        // representations.
        EXPECT_EQ(out[size_t((y * c.width + x) * 2)], x + 0.5f)
            << c.lanes << " lanes, pixel " << x << "," << y;
        EXPECT_EQ(out[size_t((y * c.width + x) * 2 + 1)], y + 0.5f)
            << c.lanes << " lanes, pixel " << x << "," << y;
      }
  }

  // A row of 7: the multiple of four with four lanes, the rest with three.
  std::vector<float> out;
  // Kept as a copy because the shader's own descriptor is edited between the two runs, while the
  // pixel offset below needs the original start.
  ShaderInputDescriptor image = floatImage(out, 7, 2, 2);
  SSMIR shader(program, inputs({image}));
  shader.descriptor(0).width = 4;
  setOutputCentres(shader, 0, 0);
  shader.run(4, 2, 4);
  shader.descriptor(0).width = 3;
  // Skips the four pixels already written, at 8 bytes each for two float channels. The stride is
  // left at the full 56 bytes, so the second row of this narrower run still lands in the second
  // row of the image.
  shader.descriptor(0).pixels = image.pixels + 4 * 8;
  // The record has to be set again so that the second run starts at row 0, with its first centre
  // at x = 4.5.
  setOutputCentres(shader, 4, 0);
  shader.run(3, 2, 3);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 7; ++x) {
      EXPECT_EQ(out[size_t((y * 7 + x) * 2)], x + 0.5f) << "pixel " << x << "," << y;
      EXPECT_EQ(out[size_t((y * 7 + x) * 2 + 1)], y + 0.5f) << "pixel " << x << "," << y;
    }
}

TEST(SSMIRTest, NestedIfElseRunsEachLaneThroughItsOwnBranch) {
  const auto program = assemble(R"(
    .regs 7
    const r4, 1
    const r5, 2
    const r6, 3
    const r0, 9
    if rec1.x, 2
      if rec1.y, 2
        mov r0, r4
      else
        mov r0, r5
      endif
      add r1, r0, r4     // only the lane of the pass: r1 = r0 + 1
    else
      mov r0, r6
      mov r1, r6
    endif
    write r0, rg
    advance
  )");
  // Lane 0 takes both ifs: r0 = 1, r1 = 2. Lane 2 has outer 5, which counts as true, and inner 0,
  // so r0 = 2 and r1 = 3. Lanes 1 and 3 take the outer else and get 3 in both; the inner 1 of lane
  // 1 must have no effect. A 9 in the output would mean that no branch wrote r0 for that lane.
  const int32_t outer[4] = {1, 0, 5, 0}, inner[4] = {1, 1, 0, 0};
  const float want[4][2] = {{1, 2}, {3, 3}, {2, 3}, {3, 3}};
  for (int lanes = 1; lanes <= 4; ++lanes) {
    std::vector<float> out;
    SSMIR shader(program, inputs({floatImage(out, 4, 1, 2)}));
    for (int i = 0; i < 4; ++i) {
      // The conditions are integer bit patterns: 1 is stored as the smallest denormal float, not
      // as 1.0f.
      shader.record(1).x[i] = std::bit_cast<float>(outer[i]);
      shader.record(1).y[i] = std::bit_cast<float>(inner[i]);
    }
    // Width equals the lane count, so the run is one pass and the pixels past it are not checked.
    shader.run(lanes, 1, lanes);
    for (int i = 0; i < lanes; ++i) {
      EXPECT_EQ(out[size_t(2 * i)], want[i][0]) << lanes << " lanes, lane " << i;
      EXPECT_EQ(out[size_t(2 * i + 1)], want[i][1]) << lanes << " lanes, lane " << i;
    }
  }
}

TEST(SSMIRTest, NearestSamplingClampsToTheEdgePixels) {
  // 3 x 2 pixels, B G R A; channel values tell the pixel apart.
  std::vector<uint8_t> pixels;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      pixels.insert(pixels.end(), {uint8_t(10 + x), uint8_t(20 + y), uint8_t(30 + x + 3 * y), 255});
  std::vector<float> out;
  SSMIR shader(assemble(R"(
    .regs 7
    sample r0, in1, rec1.x, rec1.y, rgba
    write r0, rgba
    advance
  )"),
               inputs({floatImage(out, 4, 1, 4), byteImage(pixels, 3, 2)}));
  // The lanes fall outside the left and top edges, beyond the right edge, below the bottom edge,
  // and inside the last pixel. That last one, x = 2.9, must give column 2, so coordinates are
  // floored; rounding would ask for column 3.
  setLanes(shader.record(1), {-3.0f, 10.0f, 1.5f, 2.9f}, {-3.0f, 0.5f, 9.0f, 1.2f});
  shader.run(4, 1, 4);
  const int want[4][2] = {{0, 0}, {2, 0}, {1, 1}, {2, 1}};
  for (int lane = 0; lane < 4; ++lane) {
    const int x = want[lane][0], y = want[lane][1];
    const float* p = &out[size_t(lane * 4)];
    // The image stores B G R A but the register holds R G B A, so the first output channel is
    // compared with the third stored byte.
    EXPECT_EQ(p[0], float(30 + x + 3 * y) / 255.0f) << "lane " << lane;
    EXPECT_EQ(p[1], float(20 + y) / 255.0f) << "lane " << lane;
    EXPECT_EQ(p[2], float(10 + x) / 255.0f) << "lane " << lane;
    EXPECT_EQ(p[3], 1.0f) << "lane " << lane;
  }
}

// Bilinear sampling of 8-bit, 16-bit and float inputs against a double
// reference with edge clamping, at coordinates on the 1/256 grid.
TEST(SSMIRTest, BilinearSamplingMatchesADoubleReference) {
  constexpr int kWidth = 5, kHeight = 4;
  // A fixed seed makes a failing round repeat. The generator is shared by the pixels and the
  // coordinates, so adding or reordering a draw changes all the data after it.
  std::mt19937 random(102);
  for (const uint8_t kind : {kShaderPixels8, kShaderPixels16, kShaderPixelsFloat}) {
    const int channelBytes = kind == kShaderPixels8 ? 1 : kind == kShaderPixels16 ? 2 : 4;
    const int maxValue = kind == kShaderPixels8 ? 255 : 65535;
    std::vector<uint8_t> pixels(size_t(kWidth * kHeight * 4 * channelBytes));
    std::vector<double> channel[4];  // in channel order R, G, B, A
    for (int p = 0; p < kWidth * kHeight; ++p)
      for (int c = 0; c < 4; ++c) {
        // Integer pixels are stored B G R A, so red goes to position 2 and blue to 0, with alpha
        // staying at 3; float pixels are stored in channel order.
        const int stored = kind == kShaderPixelsFloat ? c : (c < 3 ? 2 - c : 3);
        uint8_t* at = pixels.data() + (p * 4 + stored) * channelBytes;
        if (kind == kShaderPixelsFloat) {
          const float v = std::uniform_real_distribution<float>(-2.0f, 2.0f)(random);
          std::memcpy(at, &v, 4);
          channel[c].push_back(v);
        } else {
          const int v = std::uniform_int_distribution<int>(0, maxValue)(random);
          if (kind == kShaderPixels8) *at = uint8_t(v);
          const uint16_t wide = uint16_t(v);
          if (kind == kShaderPixels16) std::memcpy(at, &wide, 2);
          channel[c].push_back(v);
        }
      }
    std::vector<float> out;
    const ShaderInputDescriptor input{kWidth, kHeight, kind, 4, kWidth * 4 * channelBytes, pixels.data()};
    SSMIR shader(assemble(R"(
      .regs 7
      sample r0, in1, rec1.x, rec1.y, rgba, bilinear
      write r0, rgba
      advance
    )"),
                 inputs({floatImage(out, 4, 1, 4), input}));
    // Splits a coordinate into two neighbouring pixels and the weight of the second. For size 5, v
    // = 1.25 gives pixels 1 and 2 with t = 0.25. Clamping comes before the floor, so v = -0.5
    // gives pixel 0 with t = 0, and v = 4.3 gives pixel 4 twice.
    auto axis = [](double v, int size, int& i0, int& i1, double& t) {
      const double c = std::clamp(v, 0.0, double(size - 1));
      i0 = int(std::floor(c));
      i1 = std::min(i0 + 1, size - 1);
      t = c - i0;
    };
    // In units of 1/256 this spans -1.0 to 6.0, past both edges of the 5 columns and of the 4
    // rows.
    std::uniform_int_distribution<int> grid(-256, (kWidth + 1) * 256);
    for (int round = 0; round < 16; ++round) {
      float x[4], y[4];
      for (int i = 0; i < 4; ++i) x[i] = float(grid(random)) / 256.0f, y[i] = float(grid(random)) / 256.0f;
      setLanes(shader.record(1), x, y);
      shader.run(4, 1, 4);
      for (int lane = 0; lane < 4; ++lane) {
        int x0, x1, y0, y1;
        double tx, ty;
        // Pixel centres lie at half coordinates, so half a pixel is taken off first: a coordinate
        // of 1.5 then reads pixel 1 alone, with no share from pixel 2.
        axis(x[lane] - 0.5, kWidth, x0, x1, tx);
        axis(y[lane] - 0.5, kHeight, y0, y1, ty);
        for (int c = 0; c < 4; ++c) {
          const auto& v = channel[c];
          const double top = v[size_t(y0 * kWidth + x0)] * (1 - tx) + v[size_t(y0 * kWidth + x1)] * tx;
          const double bottom = v[size_t(y1 * kWidth + x0)] * (1 - tx) + v[size_t(y1 * kWidth + x1)] * tx;
          const double want = top * (1 - ty) + bottom * ty;
          const double got = out[size_t(lane * 4 + c)];
          // Float samples come back unscaled. Both integer kinds are scaled by 255, the 16-bit one
          // included, so a stored 65535 is expected as 257.0 and not as 1.0; the tolerance is
          // about one stored unit.
          if (kind == kShaderPixelsFloat)
            EXPECT_NEAR(got, want, 1e-5) << "float lane " << lane << " channel " << c;
          else
            EXPECT_LE(std::fabs(got * 255.0 - want), 1.01)
                << int(kind) << " lane " << lane << " channel " << c << " at " << x[lane] << "," << y[lane];
        }
      }
    }
  }
}

// Four writes a pass: a colour above its alpha, the same without alpha
// (opaque, and the register's alpha becomes 1.0), again with alpha, and a
// single colour channel.
TEST(SSMIRTest, OutputIsPremultipliedAndOpaqueWithoutAlpha) {
  const auto program = assemble(R"(
    .regs 3
    const r0, 0.8
    const r1, 0.2
    const r2, 0.25
    const r3, 0.6
    write r0, rgba
    write r0, rgb
    write r0, rgba
    write r0, g
    advance
  )");
  // Bytes are B G R A. In the first write alpha is 0.6 * 255 = 153, and red, 0.8 * 255 = 204, is
  // cut down to it, while green 51 and blue 63.75, rounded to 64, fit below. Colours are limited
  // by alpha, not multiplied by it. The third write differs from the first because the second left
  // 1.0 in the alpha register.
  const int want[4][4] = {{64, 51, 153, 153}, {64, 51, 204, 255}, {64, 51, 204, 255}, {0, 51, 0, 255}};
  for (const uint8_t kind : {kShaderPixels8, kShaderPixels16}) {
    const int size = kind == kShaderPixels8 ? 1 : 2;
    std::vector<uint8_t> pixels(size_t(16 * 4 * size));
    // One pass of four lanes makes four writes, which land one after another, so the row needs 16
    // pixels although the run's width is 4.
    SSMIR shader(program, inputs({{16, 1, kind, 4, 16 * 4 * size, pixels.data()}}));
    shader.run(4, 1, 4);
    for (int p = 0; p < 16; ++p)
      for (int c = 0; c < 4; ++c) {
        int stored = pixels[size_t((p * 4 + c) * size)];
        // Puts the low byte first, as a 16-bit channel is stored here; the expected values are the
        // same for both kinds, because 1.0 is written as 255 in either.
        if (kind == kShaderPixels16) stored |= pixels[size_t((p * 4 + c) * size + 1)] << 8;
        EXPECT_EQ(stored, want[p / 4][c]) << "kind " << int(kind) << " pixel " << p << " byte " << c;
      }
  }
}

// A direct input is read pixel by pixel in output order, across a padded
// row; with the fixed flag (a single colour) every pixel reads the first one.
TEST(SSMIRTest, DirectInputsAreReadInOutputOrder) {
  // Six pixels use 24 bytes of each 32-byte source row, leaving 8 bytes of padding that must be
  // skipped between rows.
  constexpr int kWidth = 6, kRows = 2, kStride = 8 * 4;
  std::vector<uint8_t> source(size_t(kStride * kRows));
  // Alpha is 255 throughout, so limiting colours to alpha on output changes nothing and the bytes
  // can be compared directly. The largest colour is 62 * 3 = 186, so no value wraps.
  for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i % 4 == 3 ? 255 : i * 3);
  struct Case {
    uint32_t flags;
    int rows;
  };
  for (const Case c : {Case{kRecordDirect, kRows}, Case{kRecordDirect | kRecordFixed, 1}}) {
    const uint32_t flags = c.flags;
    std::vector<uint8_t> out(size_t(kWidth * kRows * 4));
    SSMIR shader(
        assemble(R"(
      .regs 3
      sample r0, in1, r0, r0, rgba
      write r0, rgba
      advance
    )"),
        inputs({byteImage(out, kWidth, kRows), {kWidth, kRows, kShaderPixels8, 4, kStride, source.data()}}));
    shader.record(1).flags = flags;
    shader.run(kWidth, c.rows, 2);
    for (int y = 0; y < c.rows; ++y)
      for (int x = 0; x < kWidth * 4; ++x) {
        // With the direct flag alone, the second output row starts at source byte 32, not 24. With
        // the fixed flag as well, the four bytes of the first pixel repeat.
        const int from = (flags & kRecordFixed) ? x % 4 : y * kStride + x;
        EXPECT_EQ(out[size_t(y * kWidth * 4 + x)], source[size_t(from)])
            << "flags " << flags << " byte " << x;
      }
  }
}

TEST(SSMIRTest, SampleOfAMissingInputAbandonsTheRestOfTheRow) {
  std::vector<float> out;
  SSMIR shader(assemble(R"(
    .regs 3
    const r0, 1
    write r0, r
    sample r0, in2, r0, r0, r
    write r0, r
    advance
  )"),
               inputs({floatImage(out, 8, 1, 1)}));
  shader.run(8, 1, 4);
  // The first write of the first pass has filled pixels 0 to 3 when the sample finds input 2
  // empty. Neither the second write of that pass nor the second pass may then happen, so pixels 4
  // to 7 keep the fill value.
  EXPECT_EQ(out, (std::vector<float>{1, 1, 1, 1, -7, -7, -7, -7}));
}

// Passes past the end of the row or with extra writes and advances reach
// pixels the descriptors do not cover; those accesses do nothing (the
// sanitizer build would catch any that escaped).
TEST(SSMIRTest, AccessesOutsideTheBuffersDoNothing) {
  const char* const kPrograms[] = {
      ".regs 3\nconst r0, 1\nwrite r0, r\nadvance\n",
      ".regs 3\nconst r0, 1\nwrite r0, r\nwrite r0, r\nadvance\nadvance\n",
      ".regs 3\nsample r0, in1, r0, r0, r\nwrite r0, r\nadvance\nadvance\nsample r0, in1, r0, r0, r\n",
  };
  for (const char* text : kPrograms) {
    std::vector<float> out, source;
    ShaderInputDescriptor direct = floatImage(source, 6, 1, 1);
    // Replaces the fill of -7 so that the program which copies the source also yields the 1.0
    // expected below.
    std::fill(source.begin(), source.end(), 1.0f);
    SSMIR shader(assemble(text), inputs({floatImage(out, 6, 1, 1), direct}));
    ASSERT_TRUE(shader.hasProgram()) << text;
    shader.record(1).flags = kRecordDirect;
    // The buffers hold one row of 6 pixels, but the run asks for three rows in passes of 4, so its
    // second pass already reaches two pixels too far.
    shader.run(6, 3, 4);
    EXPECT_EQ(out[0], 1.0f) << text;
  }
}

TEST(SSMIRTest, CancelFromAnotherThreadStopsBeforeTheNextRow) {
  // The row count is the largest an int16_t height can hold, to give the other thread time to
  // cancel before the run ends.
  constexpr int kRows = 32767, kWidth = 64;
  std::vector<float> out;
  SSMIR shader(assemble(R"(
    .regs 3
    const r1, 0.5
    sin r2, r1       // some work a pass
    sin r2, r2
    sin r2, r2
    sin r2, r2
    const r0, 1
    write r0, r
    advance
  )"),
               inputs({floatImage(out, kWidth, kRows, 1)}));
  std::atomic<uint32_t> progress{0};
  std::atomic<uint8_t> cancel{0};
  shader.setProgressCounter(&progress);
  shader.setCancelFlag(&cancel);
  // Waits until two rows have been counted, so the flag is raised in the middle of the run and not
  // before it.
  std::thread canceller([&] {
    while (progress.load() < 2) std::this_thread::yield();
    cancel.store(1);
  });
  shader.run(kWidth, kRows, 4);
  // Joined before the checks, so a failed assertion cannot return while the thread is still
  // running.
  canceller.join();
  const uint32_t started = progress.load();
  ASSERT_GE(started, 2u);
  // Reaching every row would mean the run finished before the flag was seen, and nothing about
  // cancelling would have been tested.
  ASSERT_LT(started, uint32_t(kRows));
  // A row that was counted as started must be complete, and rows after it untouched. Mismatches
  // are summed so that a failure gives one message instead of up to two million.
  int wrong = 0;
  for (int row = 0; row < kRows; ++row)
    for (int x = 0; x < kWidth; ++x)
      wrong += out[size_t(row * kWidth + x)] != (row < int(started) ? 1.0f : -7.0f);
  EXPECT_EQ(wrong, 0) << started << " rows started";

  // Already set: no row starts.
  std::fill(out.begin(), out.end(), -7.0f);
  // The counter is cleared but the cancel flag stays at 1 from the first run.
  progress = 0;
  shader.run(kWidth, kRows, 4);
  EXPECT_EQ(progress.load(), 0u);
  EXPECT_EQ(out[0], -7.0f);
}

TEST(SSMIRTest, MalformedProgramsLeaveNoProgram) {
  const std::string valid = ".regs 3\nconst r0, 1\nwrite r0, rgba\nadvance\n";
  struct Case {
    const char* name;
    std::string text;
    void (*edit)(std::vector<ShaderInstruction>&);
  };
  // ".regs 3" makes r3 the last register, so a four-channel colour fits at r0 but not at r1, which
  // would need r4. The number after an if's condition is the nesting capacity: with 1, a second if
  // inside the first is one level too deep. Cases that the assembler text cannot express edit the
  // header instruction, whose d is the instruction count with the header included.
  const Case cases[] = {
      {"valid", valid, nullptr},
      {"bad header opcode", valid, [](auto& p) { p[0].opcode = kShaderAdvance; }},
      {"zero count", valid, [](auto& p) { p[0].d = 0; }},
      {"count beyond the array", valid, [](auto& p) { p[0].d = int32_t(p.size() + 1); }},
      {"H beyond the limit", ".regs 16384\nadvance\n", nullptr},
      {"negative H", ".regs -1\nadvance\n", nullptr},
      {"empty", "", nullptr},
      {"destination beyond the file", ".regs 3\nmov r4, r0\nadvance\n", nullptr},
      {"destination in the state", ".regs 3\nmov rec0.x, r0\nadvance\n", nullptr},
      {"colour beyond the file", ".regs 3\nwrite r1, r\nadvance\n", nullptr},
      {"sample colour beyond the file", ".regs 3\nsample r2, in0, r0, r0, r\nadvance\n", nullptr},
      {"source past the state", ".regs 3\nmov r0, s120\nadvance\n", nullptr},
      {"negative source", ".regs 3\nadd r0, r0, r-1\nadvance\n", nullptr},
      {"select register past the state", ".regs 3\nselect r0, r0, r0, s500\nadvance\n", nullptr},
      {"condition past the state", ".regs 3\nif s120, 1\nendif\nadvance\n", nullptr},
      {"sample of input 16", ".regs 3\nsample r0, in16, r0, r0, r\nadvance\n", nullptr},
      {"coordinate of input 16", ".regs 3\ncoordx r0, in16\nadvance\n", nullptr},
      {"nesting beyond capacity", ".regs 3\nif r0, 1\nif r0, 1\nendif\nendif\nadvance\n", nullptr},
      {"zero capacity", ".regs 3\nif r0, 0\nendif\nadvance\n", nullptr},
      {"else without if", ".regs 3\nelse\nadvance\n", nullptr},
      {"endif without if", ".regs 3\nendif\nadvance\n", nullptr},
      {"if left open", ".regs 3\nif r0, 1\nadvance\n", nullptr},
      {"no advance", ".regs 3\nconst r0, 1\nwrite r0, rgba\n", nullptr},
  };
  for (const Case& c : cases) {
    auto program = assemble(c.text);
    if (c.edit) c.edit(program);
    std::vector<float> out;
    SSMIR shader(program, inputs({floatImage(out, 4, 1, 4)}));
    const bool valid = std::string(c.name) == "valid";
    EXPECT_EQ(shader.hasProgram(), valid) << c.name;
    // Running a shader without a program must be harmless and leave the fill value in place.
    shader.run(4, 1, 4);
    EXPECT_EQ(out[0], valid ? 1.0f : -7.0f) << c.name;
  }
  // A later if may nest as deep as the first one allows, and no deeper.
  EXPECT_TRUE(
      SSMIR(assemble(".regs 3\nif r0, 2\nendif\nif r0, 1\nif r0, 1\nendif\nendif\nadvance\n"), inputs({}))
          .hasProgram());
}

TEST(SSMIRTest, InstanceForSlotHandsOutTheSetWithTheFirstInstancesInputs) {
  const auto program = assemble(".regs 3\nadvance\n");
  std::vector<float> out;
  SSMIR first(program, inputs({floatImage(out, 4, 1, 1)}));
  SSMIR second(program, inputs({}));
  // Set before any slot is asked for, so the value can reach the second instance through
  // instanceForSlot alone.
  first.record(3).a = 2.5f;
  std::array<SSMIR*, SSMIR::kInstanceTableSize> table{};
  table[0] = &first;
  // Slots 1 to 4 are left empty to show that a slot is a plain index into the table, not a count
  // of the instances present.
  table[5] = &second;
  first.setInstanceTable(table);
  EXPECT_EQ(first.instanceForSlot(0), &first);
  EXPECT_EQ(first.instanceForSlot(5), &second);
  // These checks depend on the call for slot 5 above: second was built with no inputs, and gets
  // the first instance's records and descriptors when it is handed out.
  EXPECT_EQ(second.record(3).a, 2.5f);
  EXPECT_EQ(second.descriptor(0).pixels, reinterpret_cast<uint8_t*>(out.data()));
  EXPECT_EQ(first.instanceForSlot(4), nullptr);
  // 16 is the last index of the 17-entry table and is empty here, while -1 lies outside it; both
  // answer null.
  EXPECT_EQ(first.instanceForSlot(16), nullptr);
  EXPECT_EQ(first.instanceForSlot(-1), nullptr);
}

}  // namespace
}  // namespace shaders
