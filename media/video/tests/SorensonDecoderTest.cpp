// The Sorenson H.263 core: the picture header's cases, dequantisation and
// the inverse transform, macroblock syntax on pictures written bit by bit
// (stuffing, flat intra blocks, the long escape, vector prediction with
// wrapping, skipped macroblocks over the grey start), the size check, and
// ffmpeg-made flv1 clips decoded against ffmpeg's own decoding.
#include "media/video/SorensonDecoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "media/video/H263BitReader.h"
#include "media/video/tests/FlvClips.h"

namespace media {
namespace {

// Pictures written bit by bit, most significant first.
struct BitWriter {
  std::vector<uint8_t> bytes;
  uint32_t bits = 0;
  BitWriter& put(uint64_t value, uint32_t n) {
    for (uint32_t i = n; i-- > 0;) {
      if (bits % 8 == 0) bytes.push_back(0);
      if (value >> i & 1) bytes.back() |= uint8_t(0x80 >> (bits % 8));
      ++bits;
    }
    return *this;
  }
  BitWriter& code(const h263::H263Code& c) { return put(c.bits, c.length); }
  BitWriter& mvd(int32_t v) { return code(h263::kMvdCodes[v + 32]); }
  BitWriter& header(int32_t type, int32_t sizeCode, int32_t w, int32_t h, int32_t quantiser = 4,
                    int32_t version = 1) {
    put(1, 17).put(uint32_t(version), 5).put(0, 8).put(uint32_t(sizeCode), 3);
    if (sizeCode <= 1) put(uint32_t(w), sizeCode ? 16 : 8).put(uint32_t(h), sizeCode ? 16 : 8);
    return put(uint32_t(type), 2).put(0, 1).put(uint32_t(quantiser), 5).put(0, 1);
  }
  // An intra macroblock of flat blocks (no coefficients).
  BitWriter& flatIntra(uint8_t dc, bool inPredicted = false) {
    if (inPredicted) put(0, 1).code(h263::kMcbpcInterCodes[12]);
    else code(h263::kMcbpcIntraCodes[0]);
    code(h263::kCbpyCodes[0]);
    for (int i = 0; i < 6; ++i) put(dc, 8);
    return *this;
  }
};

struct Core {
  explicit Core(int32_t w, int32_t h) : handle(createSorensonCore(w, h)) {}
  ~Core() { destroySorensonCore(handle); }
  int32_t decode(const BitWriter& w) {
    return decodeSorensonPicture(handle, w.bytes.data(), w.bytes.size(), nullptr);
  }
  uint8_t luma(int32_t x, int32_t y) const { return handle->planes->y[y * handle->lumaStride + x]; }
  uint8_t cb(int32_t x, int32_t y) const { return handle->planes->u[y * handle->chromaStride + x]; }
  // The handed-on picture as yuv420p.
  std::vector<uint8_t> planes() const {
    std::vector<uint8_t> out;
    const int32_t w = handle->width, h = handle->height, cw = (w + 1) / 2, ch = (h + 1) / 2;
    for (int32_t y = 0; y < h; ++y)
      out.insert(out.end(), &handle->planes->y[y * handle->lumaStride],
                 &handle->planes->y[y * handle->lumaStride] + w);
    for (const uint8_t* plane : {handle->planes->u, handle->planes->v})
      for (int32_t y = 0; y < ch; ++y)
        out.insert(out.end(), plane + y * handle->chromaStride, plane + y * handle->chromaStride + cw);
    return out;
  }
  VideoCodecHandle* handle;
};

TEST(SorensonDecoderTest, PictureHeaderCases) {
  struct Case {
    const char* name;
    BitWriter bits;
    int32_t result, type, width, height;
  };
  BitWriter noStart;
  noStart.put(3, 17).put(0, 40);
  BitWriter version2, size7;
  version2.put(1, 17).put(2, 5).put(0, 40);
  size7.put(1, 17).put(0, 5).put(0, 8).put(7, 3).put(0, 20);
  const Case cases[] = {
      {"custom 8-bit size", BitWriter().header(0, 0, 100, 60), 0, 0, 100, 60},
      {"custom 16-bit size, width 0", BitWriter().header(1, 1, 0, 48), 0, 1, 0, 48},
      {"custom height 0", BitWriter().header(0, 1, 48, 0), 12, 0, 0, 0},
      {"176 x 144 disposable", BitWriter().header(2, 3, 0, 0), 0, 2, 176, 144},
      {"320 x 240", BitWriter().header(1, 5, 0, 0), 0, 1, 320, 240},
      {"size code 7", size7, 12, 0, 0, 0},
      {"no start code", noStart, 12, 0, 0, 0},
      {"version 2", version2, 12, 0, 0, 0},
      {"reserved type 3", BitWriter().header(3, 3, 0, 0), 12, 0, 0, 0},
      {"quantiser 0", BitWriter().header(0, 3, 0, 0, 0), 12, 0, 0, 0},
      {"cut short", BitWriter().put(1, 17).put(0, 5), 12, 0, 0, 0},
  };
  Core core(16, 16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SorensonPictureInfo info{9, 9, 9};
    EXPECT_EQ(probeSorensonPicture(core.handle, c.bits.bytes.data(), c.bits.bytes.size(), &info), c.result);
    EXPECT_EQ(info.type, c.type);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
  }
  // 100 x 60 is coded as 112 x 64: seven by four macroblocks of data.
  Core odd(100, 60);
  BitWriter picture;
  picture.header(0, 0, 100, 60);
  for (int i = 0; i < 28; ++i) picture.flatIntra(90);
  EXPECT_EQ(odd.decode(picture), 0);
  EXPECT_EQ(odd.handle->width, 100);
  EXPECT_EQ(odd.luma(99, 59), 90);
  EXPECT_EQ(odd.luma(111, 63), 90);  // the coded area past the picture
  BitWriter shortOne;
  shortOne.header(0, 0, 100, 60);
  for (int i = 0; i < 27; ++i) shortOne.flatIntra(90);
  EXPECT_EQ(odd.decode(shortOne), h263::kErrorDataExhausted);
}

TEST(SorensonDecoderTest, DequantisationAndTheInverseTransform) {
  struct Case {
    int32_t quantiser, level, expected;
  };
  for (const Case& c : {Case{2, 1, 5}, Case{3, -1, -9}, Case{31, 100, 2047}, Case{31, -100, -2048},
                        Case{1, 0, 0}, Case{4, -3, -27}, Case{31, -1024, -2048}}) {
    EXPECT_EQ(sorensonDequantise(c.quantiser, c.level), c.expected) << c.quantiser << " " << c.level;
  }
  // Against the transform's definition in double precision, within the
  // rounding of its 13-bit constants.
  int32_t coefficients[64] = {}, out[64];
  coefficients[0] = 640, coefficients[1] = -300, coefficients[9] = 120, coefficients[63] = 40,
  coefficients[20] = -77;
  sorensonInverseTransform(coefficients, out);
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 8; ++x) {
      double sum = 0;
      for (int32_t v = 0; v < 8; ++v)
        for (int32_t u = 0; u < 8; ++u) {
          const double cu = u ? 1 : std::sqrt(0.5), cv = v ? 1 : std::sqrt(0.5);
          sum += cu * cv * coefficients[v * 8 + u] * std::cos((2 * x + 1) * u * M_PI / 16) *
                 std::cos((2 * y + 1) * v * M_PI / 16);
        }
      EXPECT_NEAR(out[y * 8 + x], sum / 4, 1.0) << x << "," << y;
    }
  }
}

TEST(SorensonDecoderTest, IntraMacroblocksStuffingAndTheLongEscape) {
  Core core(32, 16);
  BitWriter bits;
  bits.header(0, 0, 32, 16);
  // Stuffing before the first macroblock takes no macroblock position.
  bits.code(h263::kMcbpcIntraCodes[8]).code(h263::kMcbpcIntraCodes[8]);
  bits.flatIntra(255);  // DC 255 stands for 128
  // The second: its first luma block coded with one long escape, level
  // -1024 in column 1.
  bits.code(h263::kMcbpcIntraCodes[0]).code(h263::kCbpyCodes[8]).put(128, 8);
  bits.code(h263::kTcoefCodes[h263::kTcoefEscape]).put(1, 1).put(1, 1).put(0, 6).put(0x400, 11);
  for (int i = 0; i < 5; ++i) bits.put(60, 8);
  ASSERT_EQ(core.decode(bits), 0);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(core.luma(x, y), 128);
  int32_t coefficients[64] = {}, samples[64];
  coefficients[0] = 1024;
  coefficients[1] = sorensonDequantise(4, -1024);
  sorensonInverseTransform(coefficients, samples);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x)
      EXPECT_EQ(core.luma(16 + x, y), std::clamp(samples[y * 8 + x], 0, 255)) << x << "," << y;
  EXPECT_EQ(core.luma(24, 0), 60);
  EXPECT_EQ(core.cb(8, 0), 60);
  // Version 0's escape: 15 bits, an 8-bit level; run 2 from position 1
  // lands on scan position 3 (row 2, column 0).
  BitWriter v0;
  v0.header(0, 0, 32, 16, 3, 0);
  v0.code(h263::kMcbpcIntraCodes[0]).code(h263::kCbpyCodes[8]).put(100, 8);
  v0.code(h263::kTcoefCodes[h263::kTcoefEscape]).put(1, 1).put(2, 6).put(uint8_t(-100), 8);
  for (int i = 0; i < 5; ++i) v0.put(60, 8);
  v0.flatIntra(70);
  ASSERT_EQ(core.decode(v0), 0);
  int32_t v0Coefficients[64] = {}, v0Samples[64];
  v0Coefficients[0] = 800;
  v0Coefficients[16] = sorensonDequantise(3, -100);
  sorensonInverseTransform(v0Coefficients, v0Samples);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x)
      EXPECT_EQ(core.luma(x, y), std::clamp(v0Samples[y * 8 + x], 0, 255)) << x << "," << y;
  EXPECT_EQ(core.luma(16, 0), 70);
  EXPECT_EQ(sorensonDecodedPictures(core.handle), 2u);
}

TEST(SorensonDecoderTest, PredictedPicturesSkipsVectorsAndDisposables) {
  Core core(32, 16);
  // The first picture is predicted: skipped macroblocks copy the grey start.
  BitWriter skipped;
  skipped.header(1, 0, 32, 16).put(1, 1).put(1, 1);
  ASSERT_EQ(core.decode(skipped), 0);
  EXPECT_EQ(core.luma(0, 0), 127);
  EXPECT_EQ(core.luma(31, 15), 127);
  EXPECT_EQ(core.cb(15, 7), 127);
  // An intra picture of two flat macroblocks, 40 and 200.
  BitWriter intra;
  intra.header(0, 0, 32, 16).flatIntra(40).flatIntra(200);
  ASSERT_EQ(core.decode(intra), 0);
  // A disposable picture does not replace the reference.
  BitWriter disposable;
  disposable.header(2, 0, 32, 16).flatIntra(10, true).flatIntra(10, true);
  ASSERT_EQ(core.decode(disposable), 0);
  EXPECT_EQ(core.luma(0, 0), 10);
  // One vector each, no residual (CBPY 15 is none for inter blocks). The
  // first is 31 (15.5 pixels right), the second predicted from it: 31 + 31
  // wraps to -2, one pixel left.
  BitWriter moved;
  moved.header(1, 0, 32, 16);
  for (int i = 0; i < 2; ++i)
    moved.put(0, 1).code(h263::kMcbpcInterCodes[0]).code(h263::kCbpyCodes[15]).mvd(31).mvd(0);
  ASSERT_EQ(core.decode(moved), 0);
  for (int32_t y = 0; y < 16; ++y) {
    EXPECT_EQ(core.luma(0, y), 120);  // half-way between 40 and 200
    EXPECT_EQ(core.luma(1, y), 200);
    EXPECT_EQ(core.luma(16, y), 40);
    EXPECT_EQ(core.luma(17, y), 200);
  }
  // Chroma: 7.5 pixels right and half a pixel left.
  EXPECT_EQ(core.cb(0, 0), 120);
  EXPECT_EQ(core.cb(1, 0), 200);
  EXPECT_EQ(core.cb(8, 0), 120);
  EXPECT_EQ(core.cb(9, 0), 200);
  EXPECT_EQ(sorensonDecodedPictures(core.handle), 4u);
}

// Four vectors: the chroma vector is the luma vectors' sum in sixteenths,
// rounded to a half sample by H.263's table (0 to 2 give none, 3 to 13 a
// half, 14 and 15 a whole). Only block 0 moves, v half samples right (the
// differences v, -v, 0, 0 against the median predictions), so the sum is
// v; chroma columns 6 and 7 of the first macroblock sit by the edge
// between 40 and 200.
TEST(SorensonDecoderTest, FourVectorsMoveChromaByTheirRoundedSum) {
  const struct {
    int32_t v;
    uint8_t at6, at7;
  } rows[] = {{2, 40, 40}, {3, 40, 120}, {13, 40, 120}, {14, 40, 200}, {16, 40, 200}, {19, 120, 200}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.v);
    Core core(32, 16);
    BitWriter intra;
    intra.header(0, 0, 32, 16).flatIntra(40).flatIntra(200);
    ASSERT_EQ(core.decode(intra), 0);
    BitWriter four;
    four.header(1, 0, 32, 16).put(0, 1).code(h263::kMcbpcInterCodes[8]).code(h263::kCbpyCodes[15]);
    four.mvd(row.v).mvd(0).mvd(-row.v).mvd(0).mvd(0).mvd(0).mvd(0).mvd(0);
    four.put(1, 1);  // the second macroblock skipped
    ASSERT_EQ(core.decode(four), 0);
    for (int32_t y : {0, 7}) {
      EXPECT_EQ(core.cb(6, y), row.at6);
      EXPECT_EQ(core.cb(7, y), row.at7);
      EXPECT_EQ(core.cb(8, y), 200);  // the skipped macroblock
    }
    // Block 1 did not move: luma column 8 is still 40.
    EXPECT_EQ(core.luma(8, 0), 40);
  }
}

TEST(SorensonDecoderTest, SizeChangesAndBadInputLeaveThePicturesAlone) {
  Core core(16, 16);
  BitWriter intra;
  intra.header(0, 0, 16, 16).flatIntra(77);
  ASSERT_EQ(core.decode(intra), 0);
  const std::vector<uint8_t> before = core.planes();
  BitWriter larger;
  larger.header(0, 0, 32, 16).flatIntra(1).flatIntra(1);
  EXPECT_EQ(core.decode(larger), kSorensonErrorSize);
  BitWriter invalid;  // an invalid CBPY
  invalid.header(0, 0, 16, 16).code(h263::kMcbpcIntraCodes[0]).put(0, 6);
  EXPECT_EQ(core.decode(invalid), h263::kErrorInvalidCode);
  BitWriter truncated;
  truncated.header(1, 0, 16, 16).put(0, 1);
  EXPECT_EQ(core.decode(truncated), h263::kErrorDataExhausted);
  EXPECT_EQ(core.planes(), before);
  EXPECT_EQ(sorensonDecodedPictures(core.handle), 1u);
  // A following predicted picture still predicts from the good one.
  BitWriter skipped;
  skipped.header(1, 0, 16, 16).put(1, 1);
  ASSERT_EQ(core.decode(skipped), 0);
  EXPECT_EQ(core.planes(), before);
  EXPECT_EQ(setSorensonOption(core.handle, 7, 1), kSorensonErrorOption);
  EXPECT_EQ(setSorensonOption(core.handle, kSorensonOptionDeblocking, 2), 0);
  EXPECT_EQ(createSorensonCore(40000, 100), nullptr);
  EXPECT_EQ(createSorensonCore(4097, 4096), nullptr);  // past the sample bound
  VideoCodecHandle* wide = createSorensonCore(32000, 16);
  EXPECT_NE(wide, nullptr);
  destroySorensonCore(wide);
}

TEST(SorensonDecoderTest, FfmpegClipsDecodeAsFfmpegDecodesThem) {
  struct Clip {
    int32_t width, height, frames;
    const char* options;
  };
  // Key frames every few pictures; the third with four-vector macroblocks
  // and a fine quantiser (long escapes).
  const Clip clips[] = {
      {176, 144, 12, "-g 5 -q:v 6"}, {320, 240, 8, "-g 4 -q:v 3"}, {100, 60, 10, "-g 6 -flags +mv4 -q:v 2"}};
  for (const Clip& c : clips) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    const test::FlvClip clip = test::makeFlvClip(c.width, c.height, c.frames, c.options);
    ASSERT_EQ(clip.probedFrames, c.frames);
    ASSERT_EQ(clip.tags.size(), size_t(c.frames));
    ASSERT_EQ(clip.frames.size(), size_t(c.frames));
    Core core(c.width, c.height);
    double worstPsnr = INFINITY;
    int32_t largest = 0;
    for (size_t i = 0; i < clip.tags.size(); ++i) {
      const std::vector<uint8_t>& tag = clip.tags[i].data;
      ASSERT_EQ(tag[0] & 15, 2);
      ASSERT_EQ(decodeSorensonPicture(core.handle, tag.data() + 1, tag.size() - 1, nullptr), 0)
          << "frame " << i;
      const test::PlaneDifference d = test::comparePlanes(core.planes(), clip.frames[i]);
      worstPsnr = std::min(worstPsnr, d.psnr);
      largest = std::max(largest, d.largest);
    }
    RecordProperty("worst_psnr_" + std::to_string(c.width), std::to_string(worstPsnr));
    std::printf("%dx%d: worst PSNR %.2f dB, largest sample difference %d\n", c.width, c.height, worstPsnr,
                largest);
    EXPECT_GE(worstPsnr, 50.0);
    EXPECT_LE(largest, 4);
  }
}

}  // namespace
}  // namespace media
