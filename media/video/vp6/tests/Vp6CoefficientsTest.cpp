// The coefficient models (key-frame defaults, updates, the scratch rule,
// the reordering), boolean- and Huffman-coded blocks written by the test
// writers, the run and end-of-block corners, and DC prediction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "media/video/vp6/Vp6Coefficients.h"
#include "media/video/vp6/Vp6HuffmanTokens.h"
#include "media/video/vp6/tests/Vp6BoolEncoder.h"
#include "media/video/vp6/tests/Vp6TokenWriter.h"

namespace media::vp6 {
namespace {

// Checks VP6 coefficient decoding by round trip: test writers encode chosen values, the decoder
// reads them back, and the results are compared with those values or with numbers worked out by
// hand. Test blocks are held in scan order, while the decoder fills zigzag order, so the random
// tests map one to the other through the scan of the same models. Both bit streams are sequential,
// so symbols must be written in exactly the order the decoder asks for them, with the same
// probabilities or trees. Several tests end with a known literal or a bit position to show that
// nothing extra was read.
Vp6CoefficientModels keyFrameModels(int subVersion) {
  Vp6CoefficientModels models;
  // With no input bytes each decision reads as 0, so no update is taken and a key frame falls back
  // to its defaults.
  VP6BoolDecoder zeros(std::span<const uint8_t>{});
  updateVp6CoefficientModels(zeros, models, true, subVersion, shippedVp6FormatTables());
  return models;
}

TEST(Vp6CoefficientModelsTest, AKeyFrameWithoutUpdatesTakesTheDefaults) {
  Vp6CoefficientModels models = keyFrameModels(7);
  for (const auto& plane : models.dcProbs)
    for (uint8_t p : plane) EXPECT_EQ(p, 128);
  EXPECT_EQ(models.acProbs[1][2][5][10], 128);
  EXPECT_EQ(models.runProbs[0][0], 198);
  EXPECT_EQ(models.runProbs[1][13], 254);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(models.scan[i], i) << "the default reordering keeps zigzag order";
  // clamp(((128 x A + 128) >> 8) + B, 1, 255)
  EXPECT_EQ(models.dcContextProbs[0][0][0], 194);
  // With the DC probabilities all at 128 the scaled term is just (A + 1) >> 1, so these spot
  // values test the offset B and the clamp.
  EXPECT_EQ(models.dcContextProbs[1][2][0], 55);
  EXPECT_EQ(models.dcContextProbs[0][1][1], 1);
  EXPECT_EQ(models.dcContextProbs[0][2][2], 81);
}

// The AC update row of code type 0, luma, group 1 begins with two 255s
// (nodes 0 and 1 are never updated there); a record that lost them would
// shift the row by two nodes.
TEST(Vp6CoefficientModelsTest, TheAcUpdateRowOfGroupOneHasItsLeadingValues) {
  const Vp6FormatTables& tables = shippedVp6FormatTables();
  const uint8_t row[11] = {255, 255, 209, 231, 231, 249, 249, 253, 255, 255, 255};
  for (int node = 0; node < 11; ++node)
    EXPECT_EQ(tables.acUpdateProbs[vp6AcUpdateIndex(0, 0, 1, node)], row[node]) << node;
  const uint8_t group0[11] = {227, 246, 230, 247, 244, 255, 255, 255, 255, 255, 255};
  for (int node = 0; node < 11; ++node)
    EXPECT_EQ(tables.acUpdateProbs[vp6AcUpdateIndex(0, 0, 0, node)], group0[node]) << node;
  // The update loop reads node 2 of that group with probability 209: a 1
  // there changes acProbs[luma][0][1][2] and nothing before it.
  test::Vp6BoolEncoder encoder;
  // Decisions go out in the order the update reads them: DC flags, reordering flag, run flags, AC
  // flags. Leaving one out would shift the meaning of all that follow.
  for (const auto& plane : kVp6DcUpdateProbs)
    for (uint8_t p : plane) encoder.bit(p, 0);
  encoder.bit(0);  // no reordering
  for (int i = 0; i < 28; ++i) encoder.bit(kVp6RunUpdateProbs[i / 14][i % 14], 0);
  // All eleven nodes of group 0 are declined, so the next decision belongs to group 1, node 0.
  for (int node = 0; node < 11; ++node) encoder.bit(group0[node], 0);
  // Two declined decisions at 255 step over nodes 0 and 1, so the 1 coded with 209 lands on node
  // 2.
  encoder.bit(255, 0);
  encoder.bit(255, 0);
  encoder.bit(209, 1);
  encoder.prob7(60);
  const std::vector<uint8_t> bytes = encoder.bytes();
  Vp6CoefficientModels models;
  VP6BoolDecoder decoder(bytes);
  updateVp6CoefficientModels(decoder, models, true, 7, tables);
  EXPECT_EQ(models.acProbs[0][0][1][2], 60);
  // The neighbours on both sides keep the key-frame default, which shows that the update hit node
  // 2 alone.
  EXPECT_EQ(models.acProbs[0][0][1][1], 128);
  EXPECT_EQ(models.acProbs[0][0][1][3], 128);
}

// Every value of the record is the format's: spot values from each table.
TEST(Vp6FormatTablesTest, TheShippedRecordHoldsTheWholeFormat) {
  const Vp6FormatTables& tables = shippedVp6FormatTables();
  const Vp6TypeStatistics preset0 = {
      {{9, 15}, {32, 25}, {7, 19}, {9, 21}, {1, 12}, {14, 12}, {3, 18}, {14, 23}, {3, 10}, {0, 4}}};
  EXPECT_EQ(tables.presets[0][0], preset0);
  EXPECT_EQ(tables.presets[1][0][8], (std::array<uint8_t, 2>{98, 25}));
  EXPECT_EQ(tables.presets[2][0][5], (std::array<uint8_t, 2>{11, 4}));
  EXPECT_EQ(tables.presets[0][1][0], (std::array<uint8_t, 2>{48, 39}));
  for (const auto& selection : tables.fourTap) {
    // Weights that sum to 128 have unit gain once the result is divided by 128, so a flat area
    // keeps its value; -8 + 72 + 72 - 8 is one such row.
    for (const auto& row : selection) EXPECT_EQ(row[0] + row[1] + row[2] + row[3], 128);
    // Entry 0 puts the whole weight on the second tap, which makes it a plain copy.
    EXPECT_EQ(selection[0], (std::array<int16_t, 4>{0, 128, 0, 0}));
  }
  EXPECT_EQ(tables.fourTap[0][1], (std::array<int16_t, 4>{-3, 122, 9, 0}));
  EXPECT_EQ(tables.fourTap[16][4], (std::array<int16_t, 4>{-8, 72, 72, -8}));
  // No probability of the update table is 0 (bit(0) is not a decision).
  for (uint8_t p : tables.acUpdateProbs) EXPECT_GT(p, 0);
}

TEST(Vp6CoefficientModelsTest, AnUpdateCarriesThroughTheScratchOnKeyFramesOnly) {
  test::Vp6BoolEncoder encoder;
  // The encoder must code this flag with the probability the decoder uses for its first DC update
  // decision, or the decoder reads something else.
  encoder.bit(146, 1);
  encoder.prob7(200);  // luma node 0; every later decision reads 0
  const std::vector<uint8_t> bytes = encoder.bytes();
  for (bool key : {true, false}) {
    Vp6CoefficientModels models;
    // The fill value 77 differs from the defaults and from the update, so a field still holding 77
    // was not written.
    std::memset(static_cast<void*>(&models), 77, sizeof models);
    VP6BoolDecoder decoder(bytes);
    updateVp6CoefficientModels(decoder, models, key, 7, shippedVp6FormatTables());
    EXPECT_EQ(models.dcProbs[0][0], 200);
    // On a key frame the 200 read for luma node 0 stays in the scratch, and a later node 0 whose
    // flag is 0 takes it instead of 128. On an inter frame the same node keeps its old value.
    EXPECT_EQ(models.dcProbs[1][0], key ? 200 : 77);
    EXPECT_EQ(models.dcProbs[0][1], key ? 128 : 77);
    EXPECT_EQ(models.acProbs[0][0][0][0], key ? 200 : 77);
    EXPECT_EQ(models.acProbs[1][2][5][0], key ? 200 : 77);
    EXPECT_EQ(models.acProbs[1][2][5][1], key ? 128 : 77);
    // Run probabilities do not go through the scratch: a key frame gives them their own defaults.
    EXPECT_EQ(models.runProbs[0][0], key ? 198 : 77);
  }
}

TEST(Vp6CoefficientModelsTest, TheReorderingRebuildsTheScanAndSelectors) {
  test::Vp6BoolEncoder encoder;
  for (const auto& plane : kVp6DcUpdateProbs)
    for (uint8_t p : plane) encoder.bit(p, 0);
  encoder.bit(1);
  // Only position 1 gets a new band; the input then runs out, and the flags of the later positions
  // read 0.
  encoder.bit(132, 1);
  encoder.literal(4, 15);  // position 1 into the last band
  const std::vector<uint8_t> bytes = encoder.bytes();
  Vp6CoefficientModels models;
  VP6BoolDecoder decoder(bytes);
  updateVp6CoefficientModels(decoder, models, true, 6, shippedVp6FormatTables());
  EXPECT_EQ(models.reorder[1], 15);
  // Coefficient 1 leaves its place, so coefficients 2 to 57 each move one place earlier, and 57
  // ends up at place 56.
  EXPECT_EQ(models.scan[1], 2);
  EXPECT_EQ(models.scan[56], 57);
  EXPECT_EQ(models.scan[57], 1) << "band 15 in increasing order: 1 first";
  EXPECT_EQ(models.scan[58], 58);
  EXPECT_EQ(models.selectors[0], 0);
  EXPECT_EQ(models.selectors[1], 2);
  // A selector here is the highest zigzag position met up to that place. Place 57 holds
  // coefficient 1, but the places before it already reached 57.
  EXPECT_EQ(models.selectors[57], 57);
  EXPECT_EQ(models.selectors[63], 63);
}

TEST(Vp6BlockTokensTest, SelectorsBySubVersion) {
  struct Case {
    int subVersion;
    int position;  // the only non-zero coefficient's, -1 for none
    int selector;
  } cases[] = {{6, 1, 1},  {7, 1, 2},   {6, 0, 0},   {7, 0, 1},  {7, -1, 1},
               {8, 9, 10}, {6, 10, 10}, {6, 63, 63}, {7, 63, 64}};
  // In these cases sub-versions 7 and 8 give one more than the position, and 6 gives the position
  // itself: 63 gives 64 or 63. An empty block gets the same selector as one with only a DC.
  for (const Case& c : cases) {
    const Vp6CoefficientModels models = keyFrameModels(c.subVersion);
    Vp6Coefficients byScan{};
    if (c.position >= 0) byScan[size_t(c.position)] = 3;
    test::Vp6BoolEncoder encoder;
    // These flags choose the DC context while writing, so they must start in the same state as the
    // decoder's fresh records.
    uint8_t l = 0, a = 0;
    test::writeBoolBlock(encoder, models, 0, l, a, byScan);
    const std::vector<uint8_t> bytes = encoder.bytes();
    VP6BoolDecoder decoder(bytes);
    Vp6BlockContext left, above;
    Vp6Coefficients coefficients{};
    EXPECT_EQ(decodeVp6BlockTokens(decoder, models, 0, left, above, coefficients), c.selector)
        << "sub-version " << c.subVersion << " position " << c.position;
    // The default scan is the identity, so scan order and zigzag order can be compared directly.
    EXPECT_EQ(coefficients, byScan);
  }
}

TEST(Vp6BlockTokensTest, ARunOf72EndsTheBlock) {
  const Vp6CoefficientModels models = keyFrameModels(7);
  const uint8_t* context = models.dcContextProbs[0][0];
  test::Vp6BoolEncoder encoder;
  encoder.bit(context[0], 1);
  encoder.bit(context[2], 0);  // DC 1
  encoder.bit(0);
  // Code type 1 is used because the value before it, the DC, was 1.
  const uint8_t* p = models.acProbs[0][1][0];
  encoder.bit(p[0], 0);
  // After the 0 for a zero value, this 1 says that a zero run follows; a 0 would have ended the
  // block.
  encoder.bit(p[1], 1);
  const uint8_t* r = models.runProbs[0];
  encoder.bit(r[0], 1);
  encoder.bit(r[4], 1);
  // Six ones add 63 to the base of 9, which gives 72. Counted from position 1 this leads to 73,
  // beyond the last position 63, so the block ends without an end-of-block token.
  for (int i = 0; i < 6; ++i) encoder.bit(r[8 + i], 1);
  encoder.literal(8, 0xa5);  // what follows the block
  const std::vector<uint8_t> bytes = encoder.bytes();
  VP6BoolDecoder decoder(bytes);
  Vp6BlockContext left, above;
  Vp6Coefficients coefficients{};
  // The selector follows how far the tokens reached, not the last non-zero value, so it is 64
  // although only the DC is set.
  EXPECT_EQ(decodeVp6BlockTokens(decoder, models, 0, left, above, coefficients), 64);
  Vp6Coefficients expected{};
  expected[0] = 1;
  EXPECT_EQ(coefficients, expected);
  EXPECT_EQ(decoder.literal(8), 0xa5u) << "the block read nothing more";
  EXPECT_EQ(left.dcNonZero, 1);
  EXPECT_EQ(above.dcNonZero, 1);
}

// Random models and blocks of every size of value, run and sign.
Vp6CoefficientModels randomModels(std::mt19937& random, int subVersion) {
  Vp6CoefficientModels models = keyFrameModels(subVersion);
  auto fill = [&](uint8_t* p, size_t n) {
    // The range is 1 to 255, since a probability of 0 cannot code a decision.
    for (size_t i = 0; i < n; ++i) p[i] = uint8_t(1 + random() % 255);
  };
  fill(&models.dcProbs[0][0], sizeof models.dcProbs);
  fill(&models.acProbs[0][0][0][0], sizeof models.acProbs);
  fill(&models.runProbs[0][0], sizeof models.runProbs);
  fill(&models.dcContextProbs[0][0][0], sizeof models.dcContextProbs);
  // The loop starts at 1, so the DC keeps its first place in the scan.
  for (int i = 1; i < 64; ++i) models.reorder[i] = uint8_t(random() % 16);
  // The scan and selectors derive from the bands, so they must be rebuilt after the last band is
  // drawn.
  buildVp6ScanOrder(models, subVersion);
  return models;
}

Vp6Coefficients randomBlock(std::mt19937& random) {
  Vp6Coefficients byScan{};
  // Zero to eleven values are placed; a count of 0 gives an empty block, and a repeated position
  // overwrites the earlier value.
  const int count = int(random() % 12);
  for (int i = 0; i < count; ++i) {
    // The list covers the small values with their own tokens and the ranges with extra bits, up to
    // the largest, 67 + 2047 = 2114.
    const int magnitudes[] = {1, 2, 3, 4, 5, 6, 8, 12, 20, 40, 70, 300, 2114};
    int value = magnitudes[random() % 13];
    if (random() & 1) value = -value;
    // About three in four values fall in the first 12 places; the rest may land anywhere, which
    // makes long zero runs.
    byScan[random() % (random() % 4 == 0 ? 64 : 12)] = int16_t(value);
  }
  return byScan;
}

int expectedSelector(const Vp6CoefficientModels& models, const Vp6Coefficients& byScan) {
  // An empty block leaves this at 0 and so expects the selector of a block with only a DC.
  int last = 0;
  for (int i = 0; i < 64; ++i)
    if (byScan[size_t(i)] != 0) last = i;
  return models.selectors[last];
}

Vp6Coefficients inZigzagOrder(const Vp6CoefficientModels& models, const Vp6Coefficients& byScan) {
  Vp6Coefficients zigzag{};
  // The scan is a permutation, so each zigzag position is written exactly once.
  for (int i = 0; i < 64; ++i) zigzag[models.scan[i]] = byScan[size_t(i)];
  return zigzag;
}

TEST(Vp6BlockTokensTest, CraftedBooleanBlocksDecodeToTheBlocksTheyDescribe) {
  std::mt19937 random(2620);
  for (int stream = 0; stream < 30; ++stream) {
    const Vp6CoefficientModels models = randomModels(random, 6 + stream % 3);
    std::vector<Vp6Coefficients> blocks;
    std::vector<int> planes, contexts;
    uint8_t flags[4] = {};  // the writer's copies of two left and two above flags
    test::Vp6BoolEncoder encoder;
    for (int b = 0; b < 60; ++b) {
      blocks.push_back(randomBlock(random));
      planes.push_back(int(random() % 2));
      contexts.push_back(int(random() % 4));
      const int c = contexts.back();
      // Bit 0 of c picks the left flag and bit 1 the above flag: c = 3 uses flags[1] and flags[3].
      // The decoding loop must pick its records the same way, or the DC contexts drift apart.
      test::writeBoolBlock(encoder, models, planes.back(), flags[c & 1], flags[2 + (c >> 1)], blocks.back());
    }
    const std::vector<uint8_t> bytes = encoder.bytes();
    VP6BoolDecoder decoder(bytes);
    Vp6BlockContext records[4];
    for (size_t b = 0; b < blocks.size(); ++b) {
      const int c = contexts[b];
      Vp6Coefficients coefficients{};
      const int selector = decodeVp6BlockTokens(decoder, models, planes[b], records[c & 1],
                                                records[2 + (c >> 1)], coefficients);
      // A mismatch stops the test, because the blocks share one stream and those after a wrong one
      // would fail too.
      ASSERT_EQ(coefficients, inZigzagOrder(models, blocks[b])) << "stream " << stream << " block " << b;
      ASSERT_EQ(selector, expectedSelector(models, blocks[b]));
      ASSERT_EQ(records[c & 1].dcNonZero, blocks[b][0] != 0);
    }
  }
}

TEST(Vp6HuffmanTest, TreesFollowTheMergeRule) {
  // All run probabilities 255: symbol 0 weighs 253, the other eight 1. Of
  // equal weights the higher
  // symbol is taken first, and each merged node goes before nodes of its
  // weight: (8, 7), (6, 5), (4, 3), (2, 1), then (2 1, 4 3), (6 5, 8 7).
  uint8_t probabilities[14];
  std::fill(std::begin(probabilities), std::end(probabilities), uint8_t(255));
  const Vp6HuffmanTree tree = buildVp6RunTree(probabilities);
  // The node taken first gets branch 0. The eight ones end as two nodes of weight 4; (6 5, 8 7),
  // merged last, goes first and gets 00, the other gets 01. Their sum 8 is below 253, so symbol 0
  // gets the single bit 1.
  const char* codes[9] = {"1", "0101", "0100", "0111", "0110", "0001", "0000", "0011", "0010"};
  for (int symbol = 0; symbol < 9; ++symbol) {
    std::vector<uint8_t> bits;
    test::HuffmanBitWriter writer;
    for (const char* c = codes[symbol]; *c; ++c) writer.bit(*c - '0');
    Vp6HuffmanReader reader(writer.bytes());
    EXPECT_EQ(tree.read(reader), symbol) << codes[symbol];
    EXPECT_EQ(reader.bitPosition(), strlen(codes[symbol]));
  }
}

TEST(Vp6HuffmanTest, RunLengthsOfTheZeroRunCounters) {
  // The cases are the ends of each code class: two bits for 0 and 1, 10 and two bits for 2 to 5,
  // 110 and two bits for 6 to 9, 111 and six bits for 10 to 73.
  struct Case {
    const char* bits;
    int length;
  } cases[] = {{"00", 0},    {"01", 1},    {"1000", 2},       {"1011", 5},
               {"11000", 6}, {"11011", 9}, {"111000000", 10}, {"111111111", 73}};
  for (const Case& c : cases) {
    test::HuffmanBitWriter writer;
    for (const char* b = c.bits; *b; ++b) writer.bit(*b - '0');
    Vp6HuffmanReader reader(writer.bytes());
    EXPECT_EQ(readVp6HuffmanRunLength(reader), c.length) << c.bits;
    EXPECT_EQ(reader.bitPosition(), strlen(c.bits));
  }
}

TEST(Vp6HuffmanTest, CraftedHuffmanBlocksDecodeToTheBlocksTheyDescribe) {
  std::mt19937 random(2621);
  for (int stream = 0; stream < 30; ++stream) {
    const Vp6CoefficientModels models = randomModels(random, 6 + stream % 3);
    Vp6HuffmanCoder coder;
    // The trees come from the model probabilities, so they must be rebuilt before the first block
    // is written or read.
    coder.rebuild(models);
    std::vector<Vp6Coefficients> blocks;
    std::vector<int> planes;
    test::HuffmanBitWriter writer;
    for (int b = 0; b < 60; ++b) {
      blocks.push_back(randomBlock(random));
      planes.push_back(int(random() % 2));
      test::writeHuffmanBlock(writer, coder, planes.back(), blocks.back());
    }
    Vp6HuffmanReader reader(writer.bytes());
    for (size_t b = 0; b < blocks.size(); ++b) {
      Vp6Coefficients coefficients{};
      const int selector = coder.decodeBlock(reader, models, planes[b], coefficients);
      ASSERT_EQ(coefficients, inZigzagOrder(models, blocks[b])) << "stream " << stream << " block " << b;
      ASSERT_EQ(selector, expectedSelector(models, blocks[b]));
    }
  }
}

TEST(Vp6HuffmanTest, ZeroRunCountersAndAnEndOfBlockDc) {
  std::mt19937 random(11);
  const Vp6CoefficientModels models = randomModels(random, 7);
  Vp6HuffmanCoder coder;
  coder.rebuild(models);
  test::HuffmanBitWriter writer;
  // Block 1: DC zero run of 3, then an end of block at the first AC that
  // sets its counter to 2.
  writer.symbol(coder.dcTree(0), 0);
  // The three zero DCs still to come belong to blocks 2, 3 and 4, which therefore have no DC
  // symbol.
  writer.literal(4, 0b1001);  // 2 + 1
  writer.symbol(coder.acTree(0, 0, 0), 11);
  // Two more blocks, 2 and 3, have no ACs. The DC counter outlasts this one, so block 4 reads ACs
  // but no DC.
  writer.literal(4, 0b1000);  // 2
  // Blocks 2 and 3 read nothing; block 4 (DC still zero) reads its ACs: 2.
  writer.symbol(coder.acTree(0, 0, 0), 2);
  writer.bit(0);
  // Code type 2 follows a value above 1. This end of block is not at the first AC, so no counter
  // is written after it.
  writer.symbol(coder.acTree(0, 2, 1), 11);
  // Block 5: a DC of end of block takes code type 0 for its ACs.
  writer.symbol(coder.dcTree(0), 11);
  writer.symbol(coder.acTree(0, 0, 0), 1);
  writer.bit(1);
  writer.symbol(coder.acTree(0, 1, 1), 11);
  writer.literal(8, 0x5a);
  Vp6HuffmanReader reader(writer.bytes());
  Vp6Coefficients expected[5] = {};
  expected[3][models.scan[1]] = 2;
  expected[4][models.scan[1]] = -1;
  const int selectors[5] = {models.selectors[0], models.selectors[0], models.selectors[0],
                            models.selectors[1], models.selectors[1]};
  // The zero-run counters live in the coder between calls, so the five blocks must be decoded in
  // order with the same coder.
  for (int b = 0; b < 5; ++b) {
    Vp6Coefficients coefficients{};
    EXPECT_EQ(coder.decodeBlock(reader, models, 0, coefficients), selectors[b]) << b;
    EXPECT_EQ(coefficients, expected[b]) << b;
  }
  EXPECT_EQ(reader.literal(8), 0x5au);
}

TEST(Vp6DcPredictionTest, PredictionsByNeighbourReference) {
  struct Case {
    const char* name;
    int block;
    uint8_t leftReference;
    int16_t leftDc;
    uint8_t aboveReference;
    int16_t aboveDc;
    uint8_t reference;
    int subVersion;
    int16_t predicted;
  } cases[] = {
      {"an intra left does not predict an inter DC", 0, 0, 50, kVp6NoReference, 0, 1, 7, 0},
      {"both match: the sum halved", 0, 1, 50, 1, -21, 1, 7, 14},
      {"halved toward zero", 1, 2, -5, 2, -2, 2, 7, -3},
      {"only the left", 2, 1, 9, 2, 40, 1, 7, 9},
      {"only the above", 3, 2, 9, 1, 40, 1, 7, 40},
      {"neither: intra chroma's last DC", 4, 1, 9, 1, 40, 0, 7, 128},
      {"neither: inter luma's last DC", 0, 0, 9, 2, 40, 1, 7, 0},
  };
  // When both neighbours match, (50 - 21) / 2 gives 14 and (-5 - 2) / 2 gives -3, where an
  // arithmetic right shift would give -4.
  for (const Case& c : cases) {
    Vp6DcPredictor predictor;
    predictor.startFrame(8, c.subVersion);
    predictor.left(c.block) = {1, c.leftReference, c.leftDc};
    predictor.above(c.block, 1) = {1, c.aboveReference, c.aboveDc};
    Vp6Coefficients coefficients{};
    // The 5 stands for the decoded residual, onto which the prediction is added.
    coefficients[0] = 5;
    predictor.predict(c.block, 1, c.reference, coefficients);
    EXPECT_EQ(coefficients[0], c.predicted + 5) << c.name;
    // Both records now hold this block's reference and full DC, ready to predict the blocks to the
    // right and below.
    EXPECT_EQ(predictor.left(c.block).reference, c.reference) << c.name;
    EXPECT_EQ(predictor.above(c.block, 1).dc, c.predicted + 5) << c.name;
  }
}

TEST(Vp6DcPredictionTest, FrameAndRowStarts) {
  // The two values lie on either side of the change in how a frame's first above records count.
  for (int subVersion : {5, 6}) {
    Vp6DcPredictor predictor;
    predictor.startFrame(4, subVersion);
    // The first intra U and V blocks: up to sub-version 5 the above record
    // counts as intra with DC 0, otherwise the last DC 128 predicts.
    for (int block : {4, 5}) {
      Vp6Coefficients coefficients{};
      predictor.predict(block, 0, 0, coefficients);
      EXPECT_EQ(coefficients[0], subVersion <= 5 ? 0 : 128) << subVersion << " block " << block;
    }
    // The last DC carries to a block with no matching neighbour.
    Vp6Coefficients coefficients{};
    coefficients[0] = 30;
    predictor.predict(0, 0, 1, coefficients);
    predictor.startRow();
    EXPECT_EQ(predictor.left(0).reference, kVp6NoReference);
    coefficients = {};
    // Column 1 has no matching record above and startRow cleared the left one, so 30 can only come
    // from the last DC. In column 0 the above record would have matched.
    predictor.predict(0, 1, 1, coefficients);
    EXPECT_EQ(coefficients[0], 30);
  }
}

}  // namespace
}  // namespace media::vp6
