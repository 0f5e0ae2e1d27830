// Macroblock type models (presets, deltas, probabilities), the candidate
// search, type and vector decoding on crafted partitions, the four-vector
// chroma rounding and the vector limits.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "media/video/vp6/Vp6MacroblockModes.h"
#include "media/video/vp6/tests/Vp6BoolEncoder.h"
#include "media/video/vp6/tests/Vp6ModeWriter.h"

namespace media::vp6 {
namespace {

// Decisions are written bit by bit through test::Vp6BoolEncoder, read back by the model update or
// macroblock decoder through a VP6BoolDecoder, and the resulting models, vectors and grid entries
// are compared with worked values. The candidate search, chroma rounding and limit checks call
// their functions directly. Writer and reader must use the same probabilities in the same order,
// because one mismatched decision corrupts what follows in the arithmetic-coded data. Model
// updates start from the key-frame reset, while macroblock decoding uses ready models plus a grid
// that supplies neighbouring vectors and receives the decoded type and vector.
TEST(Vp6ModeModelsTest, PresetZeroWithoutDeltasGivesTheQuotedProbabilities) {
  test::Vp6BoolEncoder encoder;
  // One round per context: a flag that a preset follows, its four-bit index, then a flag that no
  // deltas follow. Nothing is written for the vector models, so their update flags are read past
  // the written data as 0.
  for (int c = 0; c < 3; ++c) {
    encoder.bit(174, 1);
    encoder.literal(4, 0);
    encoder.bit(254, 0);
  }
  const std::vector<uint8_t> bytes = encoder.bytes();
  Vp6ModeModels models;
  models.resetForKeyFrame();
  VP6BoolDecoder decoder(bytes);
  // Preset 0 is in the shipped record.
  models.updateForInterFrame(decoder, shippedVp6FormatTables());
  EXPECT_EQ(models.sameTypeProbs[0][0], 164);  // 255 - 255 x 9 / 25
  // The division truncates: 255 x 5200 / 14401 is 92.07, so 92 + 1 = 93. The added 1 keeps a
  // branch of no weight at probability 1 instead of 0, as the next check shows.
  EXPECT_EQ(models.treeProbs[0][0][0], 93);    // 1 + 255 x 5200 / 14401
  EXPECT_EQ(models.treeProbs[0][0][3], 1);     // type 0 itself weighs nothing
  EXPECT_EQ(models.treeProbs[0][0][4], 163);   // 1 + 255 x 2100 / 3301
  EXPECT_EQ(models.statistics[1][8][0], 98);
  EXPECT_EQ(models.vectors[1].longForm, 164) << "no vector updates";
}

TEST(Vp6ModeModelsTest, AnyPresetSetReplacesItsContextsStatistics) {
  for (int set = 0; set < kVp6PresetSets; ++set) {
    test::Vp6BoolEncoder encoder;
    // Context 0 gets neither a preset nor deltas, so it must come through unchanged. Context 1
    // then takes the preset, which shows that the flags are read context by context and that the
    // index selects within that context's own presets.
    encoder.bit(174, 0);
    encoder.bit(254, 0);
    encoder.bit(174, 1);
    // The index travels in four bits, so this loop can only tell sets 0 to 15 apart.
    encoder.literal(4, uint32_t(set));
    const std::vector<uint8_t> bytes = encoder.bytes();
    Vp6ModeModels models;
    models.resetForKeyFrame();
    // This has to be a copy taken before the update, since the update works on the models in
    // place.
    const Vp6TypeStatistics context0 = models.statistics[0];
    VP6BoolDecoder decoder(bytes);
    models.updateForInterFrame(decoder, shippedVp6FormatTables());
    EXPECT_EQ(models.statistics[0], context0) << set;
    EXPECT_EQ(models.statistics[1], shippedVp6FormatTables().presets[1][size_t(set)]) << set;
  }
}

// The vector model updates go by kind across both components: long form
// and sign of the horizontal then the vertical component, then both short
// forms, then both sets of long-form bits.
TEST(Vp6ModeModelsTest, VectorModelUpdatesGoByKindAcrossBothComponents) {
  test::Vp6BoolEncoder encoder;
  // The type statistics of all three contexts come before the vector models, so their two "nothing
  // follows" flags must be written out here to reach the vector updates.
  for (int c = 0; c < 3; ++c) {
    encoder.bit(174, 0);
    encoder.bit(254, 0);
  }
  encoder.bit(237, 0);  // horizontal long form, sign
  encoder.bit(246, 0);
  encoder.bit(231, 1);  // vertical long form
  encoder.prob7(100);
  encoder.bit(243, 0);
  encoder.bit(253, 1);  // horizontal short form 0
  encoder.prob7(60);
  // Entries 0 and 1 of a component's update probabilities belong to long form and sign, so
  // short-form node i is at 2 + i. Node 0 was updated just above, and the six others are declined
  // one by one to keep the stream in step.
  for (int i = 1; i < 7; ++i) encoder.bit(kVp6VectorUpdateProbs[0][2 + i], 0);
  encoder.bit(245, 1);  // vertical short form 0
  encoder.prob7(40);
  for (int i = 1; i < 7; ++i) encoder.bit(kVp6VectorUpdateProbs[1][2 + i], 0);
  encoder.bit(254, 1);  // horizontal long-form bit 0
  encoder.prob7(20);
  const std::vector<uint8_t> bytes = encoder.bytes();
  Vp6ModeModels models;
  models.resetForKeyFrame();
  VP6BoolDecoder decoder(bytes);
  models.updateForInterFrame(decoder, shippedVp6FormatTables());
  // Values without an update must keep their reset state: 162 here, and below 244 for the vertical
  // long-form bit 0 and 128 for the vertical sign. Swapping the components or grouping all updates
  // by component would put the new values elsewhere.
  EXPECT_EQ(models.vectors[0].longForm, 162);
  EXPECT_EQ(models.vectors[1].longForm, 100);
  EXPECT_EQ(models.vectors[0].shortForm[0], 60);
  EXPECT_EQ(models.vectors[1].shortForm[0], 40);
  EXPECT_EQ(models.vectors[0].longBits[0], 20);
  EXPECT_EQ(models.vectors[1].longBits[0], 244);
  EXPECT_EQ(models.vectors[1].sign, 128);
}

TEST(Vp6ModeModelsTest, DeltasAreAddedAndClamped) {
  struct Case {
    // The list covers each way writeDelta can encode a size: none, the two small steps, the values
    // 12 to 24, and the seven-bit literal times 4. The literal's extremes, 4 x 127 = 508 either
    // way, force both clamps: 608 becomes 255 and -408 becomes 0.
    int delta;
    int expected;  // from a count of 100
  } cases[] = {{0, 100},  {8, 108},  {-4, 96},       {12, 112},     {-16, 84}, {20, 120},
               {-24, 76}, {28, 128}, {4 * 127, 255}, {-4 * 127, 0}, {-100, 0}};
  for (const Case& c : cases) {
    test::Vp6BoolEncoder encoder;
    encoder.bit(174, 0);
    encoder.bit(254, 1);
    test::writeDelta(encoder, c.delta);  // type 0's s0; everything after reads 0
    const std::vector<uint8_t> bytes = encoder.bytes();
    Vp6ModeModels models;
    models.resetForKeyFrame();
    // This must follow the reset, which would overwrite it. Starting at 100 leaves room for the
    // small deltas in both directions without clamping.
    models.statistics[0][0][0] = 100;
    VP6BoolDecoder decoder(bytes);
    models.updateForInterFrame(decoder, shippedVp6FormatTables());
    EXPECT_EQ(models.statistics[0][0][0], c.expected) << c.delta;
    // The second count of the pair keeps its reset value of 42, so the delta reached one count
    // only.
    EXPECT_EQ(models.statistics[0][0][1], 42) << c.delta;
  }
}

// A grid of 6 x 4 macroblocks; decoding the one at (2, 3).
struct Neighbour {
  int row, column;
  // The type also tells which reference the vector belongs to: in these tests 2, 3, 4 and 7 are
  // found by searches for reference 1, and 6, 8 and 9 by those for reference 2, the golden frame.
  uint8_t type;
  Vp6MotionVector vector;
};

Vp6MacroblockGrid gridWith(std::initializer_list<Neighbour> neighbours) {
  Vp6MacroblockGrid grid;
  // resize() takes columns before rows, while at() takes the row before the column. Swapping
  // either pair would put neighbours in the wrong place or outside the grid.
  grid.resize(6, 4);
  for (const Neighbour& n : neighbours) grid.at(n.row, n.column) = {n.type, n.vector};
  return grid;
}

TEST(Vp6CandidatesTest, SearchByPositionAndReference) {
  struct Case {
    const char* name;
    std::vector<Neighbour> neighbours;
    uint8_t reference;
    Vp6MotionVector nearest, near;
    // The index is the nearest vector's place in the search order: 0 above, 1 left, 2 above left,
    // up to 5 for two to the left, and -1 for none. The context is 1 without candidates, 2 with a
    // nearest only and 0 with both. In the skipping case, the zero vector above and the golden one
    // at the left are passed over, so {6, 0} is found at index 5 with context 2.
    int index, context;
  } cases[] = {
      {"none", {}, 1, {}, {}, -1, 1},
      {"above", {{1, 3, 3, {4, -2}}}, 1, {4, -2}, {}, 0, 2},
      {"above left only", {{1, 2, 2, {5, 5}}}, 1, {5, 5}, {}, 2, 2},
      {"left, then a different one", {{2, 2, 2, {1, 1}}, {1, 4, 7, {2, 0}}}, 1, {1, 1}, {2, 0}, 1, 0},
      {"an equal vector is no near",
       {{1, 3, 3, {1, 1}}, {2, 2, 2, {1, 1}}, {0, 3, 4, {9, 9}}},
       1,
       {1, 1},
       {9, 9},
       0,
       0},
      {"zero vectors and other frames skipped",
       {{1, 3, 3, {}}, {2, 2, 8, {3, 3}}, {2, 1, 2, {6, 0}}},
       1,
       {6, 0},
       {},
       5,
       2},
      {"the golden search", {{2, 2, 8, {3, 3}}, {1, 5, 6, {-7, 1}}}, 2, {3, 3}, {-7, 1}, 1, 0},
  };
  for (const Case& c : cases) {
    Vp6MacroblockGrid grid;
    grid.resize(6, 4);
    for (const Neighbour& n : c.neighbours) grid.at(n.row, n.column) = {n.type, n.vector};
    const Vp6Candidates found = findVp6Candidates(grid, 2, 3, c.reference);
    EXPECT_EQ(found.nearest, c.nearest) << c.name;
    EXPECT_EQ(found.near, c.near) << c.name;
    EXPECT_EQ(found.nearestIndex, c.index) << c.name;
    EXPECT_EQ(found.context, c.context) << c.name;
  }
}

Vp6ModeModels interModels() {
  Vp6ModeModels models;
  models.resetForKeyFrame();
  // The reset supplies the statistics, but the decoder reads types by the probabilities derived
  // from them. No updateForInterFrame() runs here, so they have to be computed explicitly.
  models.computeTypeProbabilities();
  return models;
}

// Decodes one macroblock at (2, 3) of the grid from what write() writes.
template <typename Write>
Vp6MacroblockModes decodeOne(Vp6MacroblockGrid& grid, const Vp6ModeModels& models, Write write) {
  test::Vp6BoolEncoder encoder;
  write(encoder);
  // A marker after the macroblock's own data. If decode() reads a decision too many or too few, or
  // with another probability, the marker is very likely to come out wrong even when the vectors
  // happen to match.
  encoder.literal(8, 0x3c);
  const std::vector<uint8_t> bytes = encoder.bytes();
  VP6BoolDecoder decoder(bytes);
  Vp6ModeDecoder modes;
  // The decoder remembers the previous macroblock's type for its probabilities. The writers passed
  // in use 0 as the previous type, which is the state a new frame begins with.
  modes.startFrame();
  const Vp6MacroblockModes result = modes.decode(decoder, models, grid, 2, 3);
  EXPECT_EQ(decoder.literal(8), 0x3cu) << "the macroblock read exactly its decisions";
  return result;
}

TEST(Vp6ModeDecoderTest, TheQuotedCases) {
  const Vp6ModeModels models = interModels();
  struct Case {
    const char* name;
    std::vector<Neighbour> neighbours;
    // Written by hand, this must equal the context decode() finds in its reference 1 search, or
    // the type is coded with other probabilities than it is read with. The golden near case
    // therefore has context 1: both neighbours are golden, so the reference 1 search finds
    // nothing.
    int context;
    int type;
    Vp6MotionVector difference;
    Vp6MotionVector expected;
  } cases[] = {
      {"no candidates: the difference itself", {}, 1, 2, {3, -5}, {3, -5}},
      {"a nearest above is the base", {{1, 3, 3, {10, 10}}}, 2, 2, {3, -5}, {13, 5}},
      {"a nearest only above left is no base", {{1, 2, 3, {10, 10}}}, 2, 2, {3, -5}, {3, -5}},
      {"type 4 with one candidate: zero", {{1, 3, 3, {10, 10}}}, 2, 4, {}, {}},
      {"type 3 takes the nearest", {{2, 2, 2, {-4, 8}}}, 2, 3, {}, {-4, 8}},
      {"type 9 takes the golden near", {{2, 2, 5 + 3, {1, 2}}, {1, 1, 9, {3, 4}}}, 1, 9, {}, {3, 4}},
      {"type 6: golden nearest as base", {{1, 3, 8, {20, 0}}}, 1, 6, {-1, 1}, {19, 1}},
      {"type 5: no vector", {{1, 3, 3, {10, 10}}}, 2, 5, {}, {}},
  };
  for (const Case& c : cases) {
    Vp6MacroblockGrid grid = gridWith({});
    for (const Neighbour& n : c.neighbours) grid.at(n.row, n.column) = {n.type, n.vector};
    const Vp6MacroblockModes result = decodeOne(grid, models, [&](test::Vp6BoolEncoder& e) {
      test::writeType(e, models, c.context, 0, c.type);
      // Only types 2 and 6 carry a difference in the stream; writing one for another type would
      // leave unread decisions before the marker.
      if (c.type == 2 || c.type == 6) test::writeDifference(e, models, c.difference);
    });
    EXPECT_EQ(result.type, c.type) << c.name;
    // This covers the chroma blocks too: four equal luma vectors average to the same vector, so
    // all the blocks agree.
    for (const Vp6MotionVector& block : result.blocks) EXPECT_EQ(block, c.expected) << c.name;
    EXPECT_EQ(grid.at(2, 3).vector, c.expected) << c.name;
    EXPECT_EQ(grid.at(2, 3).type, c.type) << c.name;
  }
}

TEST(Vp6ModeDecoderTest, LongFormMagnitudesWithoutHighBitsAreEightToFifteen) {
  const Vp6ModeModels models = interModels();
  for (int low = 0; low < 8; ++low) {
    Vp6MacroblockGrid grid = gridWith({});
    const Vp6MacroblockModes result = decodeOne(grid, models, [&](test::Vp6BoolEncoder& e) {
      test::writeType(e, models, 1, 0, 2);
      const Vp6VectorModel& m = models.vectors[0];
      e.bit(m.longForm, 1);
      for (int bit : {0, 1, 2}) e.bit(m.longBits[bit], low >> bit & 1);
      // With bits 7 to 4 all zero the magnitude must still be at least 8, or the short form would
      // have been used. Bit 3 is therefore implied and not written. For low = 5 the stream holds
      // 1, 0, 1 and four zeros, and the decoder yields 8 + 5 = 13, negated by the sign.
      for (int bit : {7, 6, 5, 4}) e.bit(m.longBits[bit], 0);
      e.bit(m.sign, 1);
      // A zero component ends without a sign decision, so nothing more than its short form is
      // written.
      test::writeComponent(e, models.vectors[1], 0);
    });
    EXPECT_EQ(result.blocks[0], (Vp6MotionVector{int16_t(-(8 + low)), 0})) << low;
  }
}

TEST(Vp6ModeDecoderTest, FourVectorsAndTheirChromaRounding) {
  struct Case {
    Vp6MotionVector luma[4];
    Vp6MotionVector chroma;
  } cases[] = {
      {{{3, 0}, {3, 0}, {2, 0}, {2, 0}}, {3, 0}},    {{{-3, 0}, {-3, 0}, {-3, 0}, {-3, 0}}, {-3, 0}},
      {{{1, -1}, {1, -1}, {0, 0}, {0, 0}}, {1, -1}}, {{{2, -2}, {0, 0}, {0, 0}, {0, 0}}, {1, -1}},
      {{{0, 5}, {0, 6}, {0, -1}, {0, 0}}, {0, 3}},
  };
  // Each component is the sum of the four divided by 4, rounded to nearest with halves away from
  // zero: 3 + 3 + 2 + 2 = 10 gives 2.5 and so 3, while a sum of -2 gives -0.5 and so -1.
  for (const Case& c : cases) EXPECT_EQ(vp6ChromaVector(c.luma), c.chroma);

  // Block types 0 none, 1 difference (on the nearest above), 2 nearest, 3 near.
  const Vp6ModeModels models = interModels();
  // The vector above becomes the nearest and the one at the left the near, which gives context 0
  // for the type. Being above, the nearest also serves as the base of a difference.
  Vp6MacroblockGrid grid = gridWith({{1, 3, 2, {8, 4}}, {2, 2, 3, {-4, 0}}});
  const Vp6MacroblockModes result = decodeOne(grid, models, [&](test::Vp6BoolEncoder& e) {
    test::writeType(e, models, 0, 0, 7);
    // The four block types first, then the one difference.
    for (int blockType : {1, 0, 2, 3}) e.literal(2, uint32_t(blockType));
    test::writeDifference(e, models, {-1, 2});
  });
  // Block 0 is {8, 4} + {-1, 2} = {7, 6}. The chroma pair comes from the sums 7 + 0 + 8 - 4 = 11
  // and 6 + 0 + 4 + 0 = 10, thus 2.75 and 2.5, both rounded to 3.
  const Vp6MotionVector expected[6] = {{7, 6}, {0, 0}, {8, 4}, {-4, 0}, {3, 3}, {3, 3}};
  for (int b = 0; b < 6; ++b) EXPECT_EQ(result.blocks[b], expected[b]) << b;
  EXPECT_EQ(grid.at(2, 3).vector, (Vp6MotionVector{-4, 0})) << "the grid keeps the fourth block's";
}

TEST(Vp6ModeDecoderTest, CraftedMacroblocksDecodeToWhatTheyDescribe) {
  std::mt19937 random(2622);
  Vp6ModeModels models;
  models.resetForKeyFrame();
  for (auto& context : models.statistics)
    for (auto& pair : context)
      for (uint8_t& count : pair) count = uint8_t(random() % 120);
  // The counts were just replaced, so the probabilities must be derived again before anything is
  // written. Encoder and decoder then share this one model.
  models.computeTypeProbabilities();
  for (Vp6VectorModel& m : models.vectors) {
    // Adding 1 to a remainder of 0 to 254 gives 1 to 255, so a probability of 0 is never produced.
    m.longForm = uint8_t(1 + random() % 255);
    m.sign = uint8_t(1 + random() % 255);
  }
  // The writer keeps its own grid and finds candidates the same way.
  Vp6MacroblockGrid written, decoded;
  written.resize(7, 5);
  decoded.resize(7, 5);
  test::Vp6BoolEncoder encoder;
  std::vector<Vp6MacroblockInfo> expected;
  int previous = 0;
  auto randomDifference = [&] {
    auto component = [&] {
      // About half of the magnitudes stay below 8 to exercise the short form; the others reach up
      // to 255, the largest writeComponent() can express.
      return int16_t(int(random() % 2 ? random() % 8 : random() % 256) * (random() % 2 ? -1 : 1));
    };
    return Vp6MotionVector{component(), component()};
  };
  for (int row = 0; row < 5; ++row) {
    for (int column = 0; column < 7; ++column) {
      const int type = int(random() % 10);
      // Both searches run before this macroblock is stored, in the same row by row order as
      // decoding, so they see just the neighbours the decoder will have.
      const Vp6Candidates c = findVp6Candidates(written, row, column, 1);
      const Vp6Candidates g = findVp6Candidates(written, row, column, 2);
      test::writeType(encoder, models, c.context, previous, type);
      previous = type;
      auto base = [](const Vp6Candidates& k) {
        // Only a nearest found above or at the left serves as a base; from farther away it still
        // counts for types 3 and 8, but differences then start from zero.
        return k.nearestIndex == 0 || k.nearestIndex == 1 ? k.nearest : Vp6MotionVector{};
      };
      auto plus = [](Vp6MotionVector a, Vp6MotionVector b) {
        return Vp6MotionVector{int16_t(a.x + b.x), int16_t(a.y + b.y)};
      };
      // Types 0, 1 and 5 leave this at its default, and they write nothing after the type.
      Vp6MotionVector vector;
      if (type == 2 || type == 6) {
        const Vp6MotionVector difference = randomDifference();
        test::writeDifference(encoder, models, difference);
        vector = plus(base(type == 2 ? c : g), difference);
      }
      if (type == 3) vector = c.nearest;
      if (type == 4) vector = c.near;
      if (type == 8) vector = g.nearest;
      if (type == 9) vector = g.near;
      if (type == 7) {
        // All four block types are written before the first difference, so they are kept here for
        // a second pass that writes the differences and works out the vectors.
        int blockTypes[4];
        for (int& blockType : blockTypes) {
          blockType = int(random() % 4);
          encoder.literal(2, uint32_t(blockType));
        }
        // Each block overwrites the vector, so the loop ends with the fourth block's, which is the
        // one the grid keeps.
        for (int blockType : blockTypes) {
          if (blockType == 0) vector = {};
          if (blockType == 1) {
            const Vp6MotionVector difference = randomDifference();
            test::writeDifference(encoder, models, difference);
            vector = plus(base(c), difference);
          }
          if (blockType == 2) vector = c.nearest;
          if (blockType == 3) vector = c.near;
        }
      }
      written.at(row, column) = {uint8_t(type), vector};
      expected.push_back(written.at(row, column));
    }
  }
  const std::vector<uint8_t> bytes = encoder.bytes();
  VP6BoolDecoder decoder(bytes);
  Vp6ModeDecoder modes;
  modes.startFrame();
  size_t index = 0;
  for (int row = 0; row < 5; ++row) {
    for (int column = 0; column < 7; ++column, ++index) {
      modes.decode(decoder, models, decoded, row, column);
      // The comparison stops at the first mismatch, because a wrong type or vector changes the
      // later contexts and bases and makes all further results meaningless.
      ASSERT_EQ(decoded.at(row, column).type, expected[index].type) << row << ", " << column;
      ASSERT_EQ(decoded.at(row, column).vector, expected[index].vector) << row << ", " << column;
    }
  }
}

TEST(Vp6VectorLimitsTest, TheAllowedArea) {
  // A picture of 4 x 3 macroblocks: 64 x 48 samples, 256 x 192 quarters.
  struct Case {
    // The position and vector are in quarter samples, but the size is in samples and counts four
    // times. The last 8-sample block at (224, 160) with {375, 183} ends at 224 + 375 + 32 = 631
    // and 160 + 183 + 32 = 375, exactly on both limits. Towards the top and left, the block's
    // start may go down to -184 and -376.
    int x, y, size;
    Vp6MotionVector vector;
    bool within;
  } cases[] = {
      // The bottom: 128 + vy + 64 at most 64 x 3 + 183 = 375; the right:
      // x + vx + 4N at most 64 x 4 + 375 = 631.
      {0, 0, 16, {}, true},           {0, 0, 16, {0, -184}, true},
      {0, 0, 16, {0, -185}, false},   {0, 128, 16, {0, 183}, true},
      {0, 128, 16, {0, 184}, false},  {0, 0, 16, {-376, 0}, true},
      {0, 0, 16, {-377, 0}, false},   {192, 0, 16, {375, 0}, true},
      {192, 0, 16, {376, 0}, false},  {224, 160, 8, {375, 183}, true},
      {224, 160, 8, {376, 0}, false}, {224, 160, 8, {0, 184}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vp6VectorWithinLimits(c.x, c.y, c.size, c.vector, 4, 3), c.within)
        << c.x << "," << c.y << " + " << c.vector.x << "," << c.vector.y;
  }
}

}  // namespace
}  // namespace media::vp6
