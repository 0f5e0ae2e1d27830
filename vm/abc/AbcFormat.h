// AbcFormat: the numbers and encodings of the stored byte-code block, the one
// place both the run time's readers (the parser, the pool, the traits reader)
// and the build tool that writes blocks (tools/abcdecl) and the tests' block
// writer take them from. Header-only and standard C++ only, so the tool
// builds without the run time.
//
// Invariant: a number of the format is written here once. The readers and
// writers agree on the encodings because they share these routines: a u30
// takes 1 to 5 bytes, 7 bits a byte, least significant group first, bit 7
// set on every byte but the last; the fifth byte carries bits 28 to 31 and
// whatever it holds above them is dropped. Everything is little-endian.
#pragma once

#include <bit>
#include <cstdint>

namespace velmora {
inline namespace abcformat {

// ---- version word and stub ----

constexpr uint32_t kAbcMinorVersion = 16;
constexpr uint32_t kAbcMajorVersion = 46;
// The version word of a full block, read as one little-endian word: the
// u16 minor version, then the u16 major version.
constexpr uint32_t kAbcVersion4616 = (kAbcMajorVersion << 16) | kAbcMinorVersion;
constexpr uint32_t kAbcVersionWordLength = 4;
// Bytes of a stub: the version word 0 and a 20-byte digest.
constexpr uint32_t kAbcDigestLength = 20;
constexpr uint32_t kAbcStubLength = kAbcVersionWordLength + kAbcDigestLength;

// ---- constant kinds ----

// The kind byte of a default value (slot values and optional parameters),
// which is also the kind byte of a namespace entry (the namespace kinds)
// and of a multiname entry (MultinameKind below).
enum ConstantKind : uint8_t {
  kConstantUndefined = 0,
  kConstantUtf8 = 1,
  kConstantInt = 3,
  kConstantUInt = 4,
  kConstantPrivateNs = 5,
  kConstantDouble = 6,
  kConstantNamespace = 8,
  kConstantFalse = 10,
  kConstantTrue = 11,
  kConstantNull = 12,
  kConstantPackageNamespace = 22,
  kConstantPackageInternalNs = 23,
  kConstantProtectedNamespace = 24,
  kConstantExplicitNamespace = 25,
  kConstantStaticProtectedNs = 26,
};

// Multiname kinds; the "A" forms are the attribute names.
enum MultinameKind : uint8_t {
  kMultinameQName = 7,
  kMultinameQNameA = 13,
  kMultinameRTQName = 15,
  kMultinameRTQNameA = 16,
  kMultinameRTQNameL = 17,
  kMultinameRTQNameLA = 18,
  kMultinameMultiname = 9,
  kMultinameMultinameA = 14,
  kMultinameMultinameL = 27,
  kMultinameMultinameLA = 28,
  kMultinameTypeName = 29,
};
// A type name's parameter count: the only one the format allows.
constexpr uint32_t kTypeNameParameterCount = 1;

// A namespace URI whose last character is kApiMarkerFirst + v names API
// version v; the marker is not part of the URI the program sees.
constexpr uint32_t kApiMarkerFirst = 0xE000;
constexpr uint32_t kApiMarkerLast = 0xF8FF;
constexpr bool isApiMarker(uint32_t unit) { return unit >= kApiMarkerFirst && unit <= kApiMarkerLast; }

// ---- method flags (the method record's flag byte) ----

constexpr uint8_t kMethodNeedArguments = 0x01;
constexpr uint8_t kMethodNeedActivation = 0x02;
constexpr uint8_t kMethodNeedRest = 0x04;
constexpr uint8_t kMethodHasOptional = 0x08;
constexpr uint8_t kMethodIgnoreExtraArgs = 0x10;
constexpr uint8_t kMethodNative = 0x20;
constexpr uint8_t kMethodSetDxns = 0x40;
constexpr uint8_t kMethodHasParamNames = 0x80;

// ---- instance record flags ----

constexpr uint8_t kInstanceSealed = 0x01;
constexpr uint8_t kInstanceFinal = 0x02;
constexpr uint8_t kInstanceInterface = 0x04;
constexpr uint8_t kInstanceProtectedNs = 0x08;
// Interface counts from here on are refused as corrupt.
constexpr uint32_t kInstanceInterfaceLimit = 0x10000000;

// ---- traits ----

// Trait kinds: the low 4 bits of a trait's kind byte. Kind 5 and kinds 7
// to 15 are refused.
enum TraitKind : uint8_t {
  kTraitSlot = 0,
  kTraitMethod = 1,
  kTraitGetter = 2,
  kTraitSetter = 3,
  kTraitClass = 4,
  kTraitFunction = 5,
  kTraitConst = 6,
};
constexpr uint8_t kTraitKindMask = 0x0F;
constexpr uint8_t kTraitAttributeShift = 4;
// Attributes: the high 4 bits of the kind byte, shifted down.
constexpr uint8_t kTraitFinal = 0x1;
constexpr uint8_t kTraitOverride = 0x2;
constexpr uint8_t kTraitMetadata = 0x4;

constexpr uint8_t traitKindOf(uint8_t kindByte) { return kindByte & kTraitKindMask; }
constexpr uint8_t traitAttributesOf(uint8_t kindByte) { return kindByte >> kTraitAttributeShift; }
constexpr uint8_t traitKindByte(uint8_t kind, uint8_t attributes) {
  return uint8_t(kind | (attributes << kTraitAttributeShift));
}
// Slot and const traits carry a type and a value; the others a method or
// class index.
constexpr bool isSlotTraitKind(uint8_t kind) { return kind == kTraitSlot || kind == kTraitConst; }

// ---- reading ----

// Counts and indexes from 2^30 on are corrupt.
constexpr uint32_t kU30Limit = 1u << 30;
constexpr int kVarIntMaxBytes = 5;

// The little-endian version word at a block's first byte (4 bytes there).
inline uint32_t readVersionWord(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Unchecked: the variable-length value at p, p advanced past it. For bytes
// already validated (the pool and method readers after the parser). Read as
// u32v, the integer pools' form; u30 callers get the same bits.
inline uint32_t readU32v(const uint8_t*& p) {
  uint32_t value = 0;
  for (int shift = 0; shift < 7 * kVarIntMaxBytes; shift += 7) {
    const uint8_t byte = *p++;
    value |= uint32_t(byte & 0x7F) << shift;
    if (!(byte & 0x80)) break;
  }
  return value;
}
inline uint32_t readU30(const uint8_t*& p) { return readU32v(p); }

// Checked: reads inside [p, end). False when a byte would lie at or past
// end; p is then left at end. The caller reports the failure (the parser
// raises its corrupt-block error, the traits reader marks itself failed).
inline bool readU32vChecked(const uint8_t*& p, const uint8_t* end, uint32_t& value) {
  value = 0;
  for (int shift = 0; shift < 7 * kVarIntMaxBytes; shift += 7) {
    if (p >= end) return false;
    const uint8_t byte = *p++;
    value |= uint32_t(byte & 0x7F) << shift;
    if (!(byte & 0x80)) break;
  }
  return true;
}
// As readU32vChecked, and false for a value of 2^30 or more.
inline bool readU30Checked(const uint8_t*& p, const uint8_t* end, uint32_t& value) {
  return readU32vChecked(p, end, value) && value < kU30Limit;
}

// ---- writing ----
// Each writer hands its bytes, in order, to put (any callable taking one
// uint8_t), so the tool's byte vectors and the run time's collected lists
// share them.

template <class Put>
void writeU16(Put&& put, uint32_t value) {
  put(uint8_t(value));
  put(uint8_t(value >> 8));
}

// The u30 form; also the u32v form of the integer pools (a negative int is
// written as its 32-bit pattern, five bytes). Values of 2^28 and above take
// five bytes, the last holding value >> 28.
template <class Put>
void writeU30(Put&& put, uint32_t value) {
  for (int group = 1; group < kVarIntMaxBytes && value >= 0x80; ++group) {
    put(uint8_t((value & 0x7F) | 0x80));
    value >>= 7;
  }
  put(uint8_t(value));
}
template <class Put>
void writeU32v(Put&& put, uint32_t value) {
  writeU30(put, value);
}

// Three bytes, little-endian, two's complement (branch offsets).
template <class Put>
void writeS24(Put&& put, int32_t value) {
  const uint32_t bits = uint32_t(value);
  put(uint8_t(bits));
  put(uint8_t(bits >> 8));
  put(uint8_t(bits >> 16));
}

// Eight bytes, the IEEE-754 pattern least significant byte first.
template <class Put>
void writeD64(Put&& put, double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  for (int i = 0; i < 8; ++i) put(uint8_t(bits >> (8 * i)));
}

// The version word of a full block.
template <class Put>
void writeVersionWord(Put&& put) {
  writeU16(put, kAbcMinorVersion);
  writeU16(put, kAbcMajorVersion);
}

}  // namespace abcformat
}  // namespace velmora
