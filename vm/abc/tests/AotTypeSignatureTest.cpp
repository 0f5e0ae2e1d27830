// Type signatures: the word form's codes from the top nibble down, the end
// at the first 0 code or after eight codes, and the string form's two codes
// a byte.
#include <gtest/gtest.h>

#include <vector>

#include "vm/abc/aot/convention/AotTypeSignature.h"

namespace velmora::test {
namespace {

std::vector<int> codes(AotSignatureReader reader) {
  AotTypeCode out[64];
  const size_t n = aotDecodeSignature(reader, out, 64);
  std::vector<int> list;
  for (size_t i = 0; i < n; ++i) list.push_back(int(out[i]));
  return list;
}

TEST(AotTypeSignatureTest, WordFormDecodesFromTheTopNibble) {
  struct Case {
    AotTypeSignature word;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {0xA7000000, {10, 7}},                   // a * receiver and an int
      {0x31400000, {3, 1, 4}},                 // Function receiver, object, Array
      {0x10000000, {1}},                       // the receiver alone
      {0x12345670, {1, 2, 3, 4, 5, 6, 7}},     // seven codes, lowest nibble 0
      {0x12345678, {1, 2, 3, 4, 5, 6, 7, 8}},  // the word's end ends the list
      {0x10F00000, {1}},                       // nothing after the first 0 counts
      {0x00000000, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(codes(AotSignatureReader(c.word)), c.codes);
  }
}

TEST(AotTypeSignatureTest, StringFormOfThirtyOneCodes) {
  // The receiver, then fifteen int and Function pairs: 17 37 ... 37 30.
  std::vector<uint8_t> bytes = {0x17};
  for (int i = 0; i < 14; ++i) bytes.push_back(0x37);
  bytes.push_back(0x30);
  bytes.push_back(0x99);  // past the end: never read
  std::vector<int> expected = {1};
  for (int i = 0; i < 15; ++i) expected.insert(expected.end(), {7, 3});
  EXPECT_EQ(codes(AotSignatureReader(bytes.data())), expected);

  const uint8_t even[] = {0x5A, 0x00};  // the list ends on a whole byte
  EXPECT_EQ(codes(AotSignatureReader(even)), (std::vector<int>{5, 10}));
}

TEST(AotTypeSignatureTest, CodesNameTheirNativeForms) {
  EXPECT_EQ(aotTypeCodeKind(AotTypeCode::kNumber), AotNativeKind::kNumber);
  EXPECT_EQ(aotTypeCodeKind(AotTypeCode::kInt), AotNativeKind::kInt);
  EXPECT_EQ(aotTypeCodeKind(AotTypeCode::kUint), AotNativeKind::kUint);
  EXPECT_EQ(aotTypeCodeKind(AotTypeCode::kBoolean), AotNativeKind::kBool);
  EXPECT_EQ(aotTypeCodeKind(AotTypeCode::kAny), AotNativeKind::kAtom);
  for (AotTypeCode c : {AotTypeCode::kObject, AotTypeCode::kString, AotTypeCode::kVectorObject})
    EXPECT_EQ(aotTypeCodeKind(c), AotNativeKind::kPointer);
}

}  // namespace
}  // namespace velmora::test
