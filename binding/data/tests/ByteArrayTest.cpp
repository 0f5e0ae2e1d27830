// The ByteArray class through the player block: construction, length and
// position rules, indexed bytes, the endian and encoding setters, byte-range
// transfers, copy-on-write external buffers, domain-memory subscribers,
// compression against python3's zlib, and the text of _toString.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "gc/heap/GCHeap.h"
#include "binding/data/tests/ByteArrayFixture.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodInfo.h"
#include "vm/core/strings/StringCopies.h"

namespace velmora::test {
namespace {

namespace p = abc::player;
using base::test::bytesFromHex;
using base::test::runToolLines;

// Looks at the array from both sides, as many later tests do: get reads what a script sees, and
// arrayOf reaches the native object behind the atom. The class default is set to 7, a value
// checkedObjectEncoding would refuse, so finding 7 in the next array shows that construction takes
// the class value without that check.
TEST_F(ByteArrayTest, ANewArrayIsEmptyBigEndianAndTakesTheClassEncoding) {
  const Atom a = newArray();
  ASSERT_NE(arrayOf(a), nullptr) << "the class row makes ByteArrayObject instances";
  EXPECT_EQ(get(a, "length"), core->intToAtom(0));
  EXPECT_EQ(get(a, "position"), core->intToAtom(0));
  EXPECT_EQ(textOf(get(a, "endian")), "bigEndian");
  EXPECT_EQ(get(a, "objectEncoding"), core->intToAtom(3));
  Atom cls = definition("plumo.utils", "ByteArray");
  set(cls, "defaultObjectEncoding", core->intToAtom(7));
  EXPECT_EQ(get(cls, "defaultObjectEncoding"), core->intToAtom(7)) << "stored unchecked";
  EXPECT_EQ(get(newArray(), "objectEncoding"), core->intToAtom(7));
}

TEST_F(ByteArrayTest, ANativeStreamStartsEmptyAtAmfThreeBigEndian) {
  // Declared before the stream that is handed a reference to it, so it is destroyed after the
  // stream.
  CharsetCodePages charsets;
  ByteArrayFile f(top, charsets);
  EXPECT_EQ(f.length(), 0u);
  EXPECT_EQ(f.capacity(), 0u);
  EXPECT_EQ(f.data(), nullptr);
  EXPECT_FALSE(f.external());
  EXPECT_EQ(f.position, 0u);
  EXPECT_EQ(f.available(), 0u);
  EXPECT_EQ(f.objectEncoding, 3u);
  EXPECT_EQ(f.endian, 0);
  EXPECT_EQ(f.toplevel(), top);
  EXPECT_EQ(f.byteAt(0), 0) << "an empty stream reads 0 and allocates nothing";
  EXPECT_EQ(f.data(), nullptr);
}

TEST_F(ByteArrayTest, ByteAtReadsBelowTheLengthAndZeroFromIt) {
  const Atom a = arrayWith({1, 2, 0xFE});
  ByteArrayFile& f = fileOf(a);
  // A position other than 0 lets the last check notice a byteAt that reads through the stream and
  // moves it.
  f.position = 1;
  // Index 2 is the last byte and 3 the first one past the length. 4095 lies past the length but
  // within the 4096 bytes a first small write allocates, so the length must decide and not the
  // capacity. The last row is the highest index there is.
  const struct {
    uint32_t index;
    uint8_t byte;
  } cases[] = {{0, 1}, {2, 0xFE}, {3, 0}, {4095, 0}, {0xFFFFFFFFu, 0}};
  for (const auto& c : cases) EXPECT_EQ(f.byteAt(c.index), c.byte) << c.index;
  EXPECT_EQ(f.length(), 3u) << "never grows";
  EXPECT_EQ(f.position, 1u) << "never moves the position";
}

TEST_F(ByteArrayTest, WritesGrowByDoublingFromFourKib) {
  const Atom a = newArray();
  call(a, "writeByte", {core->intToAtom(0x1FF)});
  EXPECT_EQ(bytesOf(a), std::vector<uint8_t>{0xFF}) << "the low 8 bits";
  EXPECT_EQ(fileOf(a).capacity(), 4096u);
  EXPECT_EQ(get(a, "position"), core->intToAtom(1));
  // One byte is already there, so 4097 more make 4098, just past 4096: a single doubling to 8192
  // has to be enough.
  const std::vector<uint8_t> more(4097, 1);
  fileOf(a).write(more.data(), uint32_t(more.size()));
  EXPECT_EQ(fileOf(a).capacity(), 8192u);
  EXPECT_EQ(fileOf(a).length(), 4098u);
}

TEST_F(ByteArrayTest, PositionAndLengthRules) {
  const Atom a = newArray();
  set(a, "position", core->intToAtom(10));
  // The write lands at index 10 of an empty array, so the length becomes 11 and the ten bytes
  // skipped must read as zero.
  call(a, "writeByte", {core->intToAtom(9)});
  EXPECT_EQ(bytesOf(a), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9}))
      << "zeros before the position";

  const Atom b = newArray();
  std::vector<uint8_t> ramp(100);
  // Each byte equals its own index, so a byte lost or moved by the shortening and lengthening
  // below would show.
  for (int i = 0; i < 100; ++i) ramp[size_t(i)] = uint8_t(i);
  fileOf(b).write(ramp.data(), 100);
  set(b, "length", core->intToAtom(10));
  EXPECT_EQ(get(b, "position"), core->intToAtom(10)) << "pulled back to the length";
  set(b, "length", core->intToAtom(100));
  EXPECT_EQ(bytesOf(b), ramp) << "shortening keeps the bytes";

  set(b, "position", core->intToAtom(5));
  // These are 2^31 and 2^32 - 1, both above the largest signed 32-bit value. They raise no error
  // and leave the position at 5.
  for (double ignored : {2147483648.0, 4294967295.0}) {
    set(b, "position", core->doubleToAtom(ignored));
    EXPECT_EQ(get(b, "position"), core->intToAtom(5)) << ignored;
  }
  set(b, "position", core->intToAtom(500));
  EXPECT_EQ(get(b, "position"), core->intToAtom(500)) << "beyond the length is allowed";
  // With the position at 500 and the length at 100, the count has to stop at 0 and not wrap to a
  // huge unsigned number.
  EXPECT_EQ(get(b, "bytesAvailable"), core->intToAtom(0));
}

TEST_F(ByteArrayTest, IndexedBytesStoreTheLowEightBits) {
  const Atom a = newArray();
  ByteArrayObject* o = arrayOf(a);
  // 300 is 0x12C, whose low 8 bits are 0x2C, or 44. Storing at index 5 of an empty array also
  // makes it 6 bytes long, with five zeros in front.
  o->setAtomProperty(core->intToAtom(5), core->intToAtom(300));
  EXPECT_EQ(bytesOf(a), (std::vector<uint8_t>{0, 0, 0, 0, 0, 44}));
  EXPECT_EQ(o->getAtomProperty(core->intToAtom(5)), core->intToAtom(44));
  EXPECT_EQ(o->getAtomProperty(str("5")), core->intToAtom(44)) << "an index string";
  EXPECT_EQ(o->getAtomProperty(core->intToAtom(6)), kUndefinedAtom);
  EXPECT_EQ(o->getUintProperty(6), kUndefinedAtom);
  // The same index past the end answers differently by route: the atom and integer lookups give
  // undefined, the multiname lookup gives 0, while hasMultinameProperty still says the byte is
  // absent.
  const Multiname six(core->publicNamespace(), core->internLatin1("6"));
  EXPECT_EQ(o->getMultinameProperty(&six), core->intToAtom(0)) << "by multiname: 0 past the end";
  EXPECT_FALSE(o->hasMultinameProperty(&six));
  EXPECT_TRUE(o->hasAtomProperty(core->intToAtom(5)));
  o->setUintProperty(1, core->intToAtom(-1));
  EXPECT_EQ(o->getUintProperty(1), core->intToAtom(255));
  // Writing index 0xFFFFFFFF would need a length of 2^32, which is 0 in 32 bits. It must fail
  // before anything changes, as the unchanged length of 6 confirms.
  EXPECT_TRUE(has(errorOf([&] { fileOf(a).byteForWrite(0xFFFFFFFFu); }), "#1000"))
      << "the last index would wrap the length";
  EXPECT_EQ(fileOf(a).length(), 6u);
}

TEST_F(ByteArrayTest, EndianAndEncodingTakeOnlyTheirNames) {
  const Atom a = newArray();
  set(a, "endian", str("littleEndian"));
  EXPECT_EQ(textOf(get(a, "endian")), "littleEndian");
  EXPECT_EQ(fileOf(a).endian, 1);
  for (const char* wrong : {"BigEndian", "bigendian", "big", ""}) {
    // Each attempt starts from endian 1, so a wrong name that quietly fell back to big-endian, the
    // value 0, would be caught.
    const std::string e =
        errorOf([&] { fileOf(a).endian = 1, arrayOf(a)->setEndian(core->internLatin1(wrong)); });
    EXPECT_TRUE(has(e, "ArgumentError") && has(e, "#2008")) << wrong << ": " << e;
    EXPECT_EQ(fileOf(a).endian, 1) << "unchanged";
  }
  // Null has its own error number, apart from the one for unknown names.
  EXPECT_TRUE(has(errorOf([&] { arrayOf(a)->setEndian(nullptr); }), "#2007"));
  set(a, "objectEncoding", core->intToAtom(0));
  EXPECT_EQ(get(a, "objectEncoding"), core->intToAtom(0));
  // 2 lies between the accepted values 0 and 3, so a mere range test in the setter would let it
  // through.
  const std::string e = errorOf([&] { arrayOf(a)->setObjectEncoding(2); });
  EXPECT_TRUE(has(e, "ArgumentError") && has(e, "#2008")) << e;
}

TEST_F(ByteArrayTest, ByteRangesMoveBetweenArrays) {
  const std::vector<uint8_t> ten = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const Atom source = arrayWith(ten);
  const Atom target = newArray();
  // Offset and length are left out, so the call also covers the defaults of the compiled member.
  call(source, "readBytes", {target});
  EXPECT_EQ(bytesOf(target), ten) << "length 0: everything available";
  EXPECT_EQ(get(source, "bytesAvailable"), core->intToAtom(0));

  // Of the ten source bytes two remain from position 8. They go to offset 3 of a one-byte target,
  // so indexes 1 and 2 are a gap that has to be filled with zeros.
  const Atom into = arrayWith({7});
  set(source, "position", core->intToAtom(8));
  call(source, "readBytes", {into, core->intToAtom(3), core->intToAtom(0)});
  EXPECT_EQ(bytesOf(into), (std::vector<uint8_t>{7, 0, 0, 8, 9})) << "the target extended";

  // Each row writes from the ten-byte source into a new array. Offset 10 is the end and writes
  // nothing, offset 12 is past it and is refused even with length 0, and offset 9 with length 2
  // asks for one byte more than remain.
  struct {
    uint32_t offset, length;
    std::vector<uint8_t> written;
    const char* error;
  } const writes[] = {
      {10, 0, {}, ""},      {12, 0, {}, "#2006"},  // length - offset wraps: a huge count
      {12, 1, {}, "#2006"}, {8, 0, {8, 9}, ""},   {2, 3, {2, 3, 4}, ""}, {9, 2, {}, "#2006"},
  };
  for (const auto& w : writes) {
    const Atom out = newArray();
    const std::string e = errorOf([&] { arrayOf(out)->writeBytes(arrayOf(source), w.offset, w.length); });
    EXPECT_TRUE(w.error[0] ? has(e, w.error) : e.empty()) << w.offset << "," << w.length << ": " << e;
    EXPECT_EQ(bytesOf(out), w.written) << w.offset << "," << w.length;
  }
  const Atom self = arrayWith({1, 2, 3});
  set(self, "position", core->intToAtom(3));
  // Source and destination share one buffer, which grows from 3 to 6 bytes during the write, so
  // the copy must not rely on an address taken before the growth.
  call(self, "writeBytes", {self});
  EXPECT_EQ(bytesOf(self), (std::vector<uint8_t>{1, 2, 3, 1, 2, 3})) << "an array written into itself";
  EXPECT_TRUE(has(errorOf([&] { arrayOf(self)->readBytes(nullptr, 0, 0); }), "#2007"));
}

// The system heap of a small machine: it refuses every block of 64 MiB or
// more.
struct SmallMachineAllocator final : gc::SystemAllocator {
  // A block of exactly 64 MiB is refused too. Null is how this allocator reports failure, and
  // smaller requests go to malloc so the rest of the test can run.
  void* allocate(size_t size) override { return size >= (size_t{64} << 20) ? nullptr : std::malloc(size); }
};

// readBytes makes the target offset + length long, a read of nothing too;
// only a sum past 32 bits is RangeError #2006, and a growth the system heap
// cannot supply is MemoryError #1000 with the target as it was.
TEST_F(ByteArrayTest, ReadBytesGrowsTheTargetToOffsetPlusLength) {
  // The rows also fix the order of the checks. Offset 0xFFFFFFFF with length 1 and nothing
  // available is #2030, because the source is examined before the sum. 0xFFFFFFFE plus the 2
  // available bytes is 2^32 and gives #2006, while 0xFFFFFFF0 + 2 still fits in 32 bits and fails
  // only at the allocation, with #1000.
  const struct {
    uint32_t available;  // of the source [1, 2], read from its end
    std::vector<uint8_t> target;
    uint32_t offset, length;
    bool smallMachine;
    const char* error;
    std::vector<uint8_t> after;  // the target's bytes
  } cases[] = {
      {0, {}, 1, 0, false, "", {0}},
      {0, {7, 8, 9}, 1, 0, false, "", {7, 8, 9}},
      {0, {7, 8, 9}, 3, 0, false, "", {7, 8, 9}},
      {0, {7, 8, 9}, 4, 0, false, "", {7, 8, 9, 0}},
      {0, {}, 0, 0, false, "", {}},
      {2, {7, 8, 9}, 5, 0, false, "", {7, 8, 9, 0, 0, 1, 2}},
      {2, {7, 8, 9}, 1, 1, false, "", {7, 1, 9}},
      {1, {7, 8, 9}, 0, 2, false, "#2030", {7, 8, 9}},
      {0, {7, 8, 9}, 0xFFFFFFFFu, 1, false, "#2030", {7, 8, 9}},
      {2, {7, 8, 9}, 0xFFFFFFFFu, 2, false, "#2006", {7, 8, 9}},
      {2, {7, 8, 9}, 0xFFFFFFFEu, 0, false, "#2006", {7, 8, 9}},
      {0, {7, 8, 9}, 0xFFFFFFFFu, 0, true, "#1000", {7, 8, 9}},
      {2, {7, 8, 9}, 0xFFFFFFF0u, 2, true, "#1000", {7, 8, 9}},
      {0, {}, 100u << 20, 0, true, "#1000", {}},
  };
  gc::GCHeap* heap = gc::heapInstance();
  ASSERT_NE(heap, nullptr);
  SmallMachineAllocator smallMachine;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.available << " available, " << c.target.size() << " bytes, offset "
                                    << c.offset << ", length " << c.length
                                    << (c.smallMachine ? ", small" : ""));
    // The source has two bytes, and its position is set to 2 less the wanted count: 0 leaves both
    // available, 2 leaves none.
    const Atom source = arrayWith({1, 2});
    set(source, "position", core->intToAtom(2 - int32_t(c.available)));
    const Atom target = arrayWith(c.target);
    const uint32_t capacity = fileOf(target).capacity();
    // The small allocator is in force for the one call only, after both arrays have their buffers.
    // errorOf catches what the call throws, so the reset below is reached on failure too and the
    // heap keeps no pointer to this local object.
    if (c.smallMachine) heap->config.systemAllocator = &smallMachine;
    const std::string e = errorOf([&] { arrayOf(source)->readBytes(arrayOf(target), c.offset, c.length); });
    heap->config.systemAllocator = nullptr;
    EXPECT_TRUE(c.error[0] ? has(e, c.error) : e.empty()) << e;
    EXPECT_EQ(bytesOf(target), c.after);
    // Length 0 stands for everything available, so that is what a successful call must have taken;
    // a failed call must have taken nothing.
    const uint32_t consumed = e.empty() ? (c.length ? c.length : c.available) : 0;
    EXPECT_EQ(fileOf(source).available(), c.available - consumed) << "read only when it succeeds";
    if (!e.empty()) {
      EXPECT_EQ(fileOf(target).capacity(), capacity) << "the former buffer is kept";
    }
  }
}

// The process's resident bytes, from the kernel's count of its pages.
size_t residentBytes() {
  // The first two numbers in statm are the total and the resident size in pages, hence the
  // multiplication by the page size. Any failure returns 0, which the caller's assertion on the
  // first reading turns into a test failure.
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return 0;
  unsigned long size = 0, resident = 0;
  const int read = std::fscanf(statm, "%lu %lu", &size, &resident);
  std::fclose(statm);
  return read == 2 ? size_t(resident) * size_t(sysconf(_SC_PAGESIZE)) : 0;
}

// A read of nothing at 2^32 - 1 makes a target of 4 GiB less a byte: a
// growth the system supplies costs only the bytes written, never a commit
// of the whole buffer; where it cannot supply it, MemoryError #1000.
TEST_F(ByteArrayTest, AReadOfNothingNearTwoToTheThirtyTwoCommitsOnlyWhatIsWritten) {
  const Atom source = arrayWith({1, 2});
  set(source, "position", core->intToAtom(2));
  const Atom target = arrayWith({7, 8, 9});
  const size_t before = residentBytes();
  ASSERT_GT(before, 0u);
  // The sum 0xFFFFFFFF + 0 still fits in 32 bits, so this is not a RangeError. Whether the growth
  // succeeds depends on the machine, and the test accepts either outcome.
  const std::string e = errorOf([&] { arrayOf(source)->readBytes(arrayOf(target), 0xFFFFFFFFu, 0); });
  if (!e.empty()) {
    EXPECT_TRUE(has(e, "#1000")) << e;
    EXPECT_EQ(bytesOf(target), (std::vector<uint8_t>{7, 8, 9}));
    return;
  }
  ByteArrayFile& grown = fileOf(target);
  EXPECT_EQ(grown.length(), 0xFFFFFFFFu);
  // Index 2 is the last byte from before the growth, 3 the first new one and 0xFFFFFFFE the last
  // of all.
  EXPECT_EQ(grown.byteAt(2), 9);
  EXPECT_EQ(grown.byteAt(3), 0);
  EXPECT_EQ(grown.byteAt(0xFFFFFFFEu), 0);
  const size_t after = residentBytes();
  // The sizes are unsigned, so a process that shrank is counted as 0 and not as a wrapped
  // difference. The bound of 256 MiB leaves room for unrelated allocations yet is far below 4 GiB.
  EXPECT_LT(after > before ? after - before : 0, size_t{256} << 20) << "no commit of 4 GiB";
  // Releases the huge buffer before other tests run.
  call(target, "clear");
  EXPECT_EQ(grown.capacity(), 0u);
}

TEST_F(ByteArrayTest, AnExternalBufferIsCopiedAtTheFirstChange) {
  const uint8_t character[] = {'d', 'a', 't', 'a'};
  const Atom a = newArray();
  ByteArrayFile& f = fileOf(a);
  // Only the address is taken, as the pointer comparison below shows, so the local array has to
  // outlive the period in which the stream is external.
  f.setExternalBuffer(character, sizeof character);
  EXPECT_TRUE(f.external());
  EXPECT_EQ(f.data(), character) << "a view until it changes";
  EXPECT_EQ(text(arrayOf(a)->readUTFBytes(4)), "data");
  // The first write has to replace the view with a buffer of the array's own before it stores the
  // byte; otherwise 'D' would land in the local array.
  arrayOf(a)->setUintProperty(0, core->intToAtom('D'));
  EXPECT_FALSE(f.external());
  EXPECT_EQ(bytesOf(a), (std::vector<uint8_t>{'D', 'a', 't', 'a'}));
  EXPECT_EQ(character[0], 'd') << "the character's bytes are never written";
}

struct RecordingSubscriber : GlobalMemorySubscriber {
  // Keeps just the latest base and size. The call count is there to show that a refused
  // subscription sends no notice.
  void notifyGlobalMemoryChanged(uint8_t* base, uint32_t size) override {
    this->base = base;
    this->size = size;
    ++calls;
  }
  uint8_t* base = nullptr;
  uint32_t size = 0;
  int calls = 0;
};

TEST_F(ByteArrayTest, DomainMemorySubscribersAreToldAndHoldTheBuffer) {
  const Atom a = newArray();
  ByteArrayFile& f = fileOf(a);
  RecordingSubscriber domain;
  // One byte under the limit of 1024, so the refusal is tested at its edge.
  f.setLength(1023);
  EXPECT_FALSE(f.subscribe(&domain)) << "below 1024 bytes";
  EXPECT_EQ(domain.calls, 0);
  f.setLength(2000);
  EXPECT_TRUE(f.subscribe(&domain));
  EXPECT_EQ(domain.base, f.data());
  EXPECT_EQ(domain.size, 2000u);
  // Growing may move the buffer, and a subscriber left with the former base would point at
  // released memory. It must therefore be given the new address and size as part of setLength.
  f.setLength(9000);
  EXPECT_EQ(domain.base, f.data()) << "told of the move";
  EXPECT_EQ(domain.size, 9000u);
  std::string e = errorOf([&] { arrayOf(a)->clear(); });
  EXPECT_TRUE(has(e, "RangeError") && has(e, "#1506")) << e;
  EXPECT_EQ(f.length(), 9000u) << "nothing released";
  // Shrinking to 10 is accepted while a subscriber is attached; it is the next change, from a
  // length below 1024, that is refused.
  f.setLength(10);
  e = errorOf([&] { f.setLength(20); });
  EXPECT_TRUE(has(e, "#1506")) << "a short array with subscribers keeps its length: " << e;
  // Once the last subscriber is gone, the clear that failed above goes through and frees the
  // buffer.
  f.unsubscribe(&domain);
  EXPECT_EQ(errorOf([&] { arrayOf(a)->clear(); }), "");
  EXPECT_EQ(f.length(), 0u);
  EXPECT_EQ(f.data(), nullptr);
}

TEST_F(ByteArrayTest, AWrappedThirtyTwoBitSizeIsAMemoryErrorAndChangesNothing) {
  const Atom a = arrayWith({1, 2, 3});
  ByteArrayFile& f = fileOf(a);
  // Four bytes from 0xFFFFFFFE would end at 0x100000002, which is 2 in 32 bits. A wrapped end of 2
  // would seem to fit in the three bytes present, so the overflow must be found before the
  // capacity is compared.
  f.position = 0xFFFFFFFEu;
  const std::string e = errorOf([&] { arrayOf(a)->writeInt(5); });
  EXPECT_TRUE(has(e, "#1000")) << e;
  EXPECT_EQ(bytesOf(a), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(f.capacity(), 4096u) << "no allocation was tried";
}

// The bytes of a periodic pattern python3 makes alike.
std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> out(n);
  // For i = 13 this is 91 + 1 = 92. The slow i / 13 term shifts the sequence, so it does not
  // simply repeat every 256 bytes.
  for (size_t i = 0; i < n; ++i) out[i] = uint8_t((i * 7 + i / 13) % 256);
  return out;
}
// Must stay the same formula as pattern(). Python's // equals the integer division in C++ for
// these non-negative values, and the snippet expects n to be defined before it.
const char* const kPatternPython = "data = bytes((i * 7 + i // 13) % 256 for i in range(n))";

std::string hexOf(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  // The high four bits come first, so 0x4F becomes "4f", the form that bytes.fromhex reads.
  for (uint8_t b : bytes) s += {digits[b >> 4], digits[b & 15]};
  return s;
}

TEST_F(ByteArrayTest, CompressedBytesInflateInPythonAndPythonsInflateHere) {
  const size_t n = 100000;  // several inflate chunks
  for (const char* algorithm : {"zlib", "deflate"}) {
    // Python's zlib takes a window size of -15 for a raw deflate stream and 15 for one with the
    // zlib header and checksum, so this flag picks the matching form in both commands.
    const bool raw = std::string(algorithm) == "deflate";
    const Atom a = arrayWith(pattern(n));
    arrayOf(a)->compress(core->internLatin1(algorithm));
    EXPECT_EQ(get(a, "position"), get(a, "length")) << "the position ends at the new length";
    // Python inflates the array's output and compares it with a pattern it computes itself, so an
    // error shared by compress and uncompress here could not hide.
    const std::vector<std::string> lines = runToolLines(
        std::string("python3 -c 'import sys, zlib; n = ") + std::to_string(n) + "; " + kPatternPython +
        "; out = zlib.decompress(bytes.fromhex(sys.argv[1]), " + (raw ? "-15" : "15") +
        "); print(\"same\" if out == data else \"differ\")' " + hexOf(bytesOf(a)));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "same") << algorithm;

    const std::vector<std::string> made =
        runToolLines(std::string("python3 -c 'import zlib; n = ") + std::to_string(n) + "; " +
                     kPatternPython + "; c = zlib.compressobj(6, zlib.DEFLATED, " + (raw ? "-15" : "15") +
                     "); print((c.compress(data) + c.flush()).hex())'");
    ASSERT_EQ(made.size(), 1u);
    const Atom b = arrayWith(bytesFromHex(made[0]));
    set(b, "position", core->intToAtom(3));
    // The position was set to 3, yet the whole stream has to inflate: uncompress works from the
    // first byte whatever the position, and leaves it at 0.
    arrayOf(b)->uncompress(core->internLatin1(algorithm));
    EXPECT_EQ(bytesOf(b), pattern(n)) << algorithm;
    EXPECT_EQ(get(b, "position"), core->intToAtom(0));
  }
}

// compress() and deflate() write what python3's zlib writes at level 9:
// the zlib form with its header and checksum, the deflate form raw.
TEST_F(ByteArrayTest, TheCompiledCompressionsEqualPythonsAtLevelNine) {
  const size_t n = 20000;
  for (const char* member : {"compress", "deflate"}) {
    const bool raw = std::string(member) == "deflate";
    const Atom a = arrayWith(pattern(n));
    call(a, member);
    // The outputs are compared byte for byte, which is stricter than a round trip: the level and
    // the window size must both match those given to python.
    const std::vector<std::string> made =
        runToolLines(std::string("python3 -c 'import zlib; n = ") + std::to_string(n) + "; " +
                     kPatternPython + "; c = zlib.compressobj(9, zlib.DEFLATED, " + (raw ? "-15" : "15") +
                     "); print((c.compress(data) + c.flush()).hex())'");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(hexOf(bytesOf(a)), made[0]) << member;
    // 0x78 is the first header byte of a zlib stream with a 32 KiB window. The raw form has no
    // header and is expected to begin with something else.
    EXPECT_EQ(bytesOf(a)[0] == 0x78, !raw) << member << ": the zlib header only in the zlib form";
    call(a, raw ? "inflate" : "uncompress");
    EXPECT_EQ(bytesOf(a), pattern(n)) << member;
  }
}

// Names are compared exactly, and a null name is refused before anything
// else: the default applies only when the argument is left out.
TEST_F(ByteArrayTest, TheCompiledMembersRefuseOtherAndNullNames) {
  const std::vector<uint8_t> bytes = pattern(100);
  for (const char* member : {"compress", "uncompress"}) {
    const Atom a = arrayWith(bytes);
    // Two names differ from an accepted one only in case, and the third is empty; none may be
    // taken as the default algorithm.
    for (const char* name : {"DEFLATE", "Zlib", ""}) {
      const std::string e = callError(a, member, {str(name)});
      EXPECT_TRUE(has(e, "#2058")) << member << " " << name << ": " << e;
    }
    // The null is passed as an actual argument, so the member's default value does not step in for
    // it.
    const std::string e = callError(a, member, {kNullStringAtom});
    EXPECT_TRUE(has(e, "TypeError") && has(e, "#2007")) << member << ": " << e;
    EXPECT_EQ(bytesOf(a), bytes) << member;
  }
}

// A stream that expands far past the heap's hard limit (64 MiB of zeros
// from some 64 KiB) is refused as it passes the limit: IOError 2058, the
// array as it was.
TEST_F(ByteArrayTest, ADecompressionBombStopsAtTheHeapLimit) {
  // Python feeds the same 1 MiB block of zeros 64 times and so never holds the 64 MiB itself. The
  // assertion on the packed size below keeps the input small next to its expansion.
  const std::vector<std::string> bomb = runToolLines(
      "python3 -c 'import zlib; c = zlib.compressobj(9); z = bytes(1 << 20); "
      "print((b\"\".join(c.compress(z) for _ in range(64)) + c.flush()).hex())'");
  ASSERT_EQ(bomb.size(), 1u);
  const std::vector<uint8_t> packed = bytesFromHex(bomb[0]);
  ASSERT_LT(packed.size(), 1u << 20);
  gc::GCHeap* heap = gc::heapInstance();
  ASSERT_NE(heap, nullptr);
  // Both limits are saved so they can be put back right after the call. callError catches the
  // error, so the restoring line runs before any expectation is evaluated.
  const uint32_t soft = heap->config.softLimitBlocks, hard = heap->config.hardLimitBlocks;
  // 16 MiB over what the heap holds now, so the heap itself goes on working.
  gc::heapSetLimits(heap, soft, heap->numAlloc + 4096);
  const Atom a = arrayWith(packed);
  set(a, "position", core->intToAtom(5));
  const std::string e = callError(a, "uncompress", {});
  gc::heapSetLimits(heap, soft, hard);
  EXPECT_TRUE(has(e, "#2058")) << e;
  EXPECT_EQ(bytesOf(a), packed);
  EXPECT_EQ(get(a, "position"), core->intToAtom(5));
  // The same array is inflated again, which shows both that its bytes survived and that the limit
  // alone caused the refusal.
  call(a, "uncompress");
  EXPECT_EQ(fileOf(a).length(), 64u << 20) << "without the limit the same stream inflates";
}

TEST_F(ByteArrayTest, InflatingToExactlyTheCapacityDoesNotGrow) {
  for (size_t n : {size_t(4096), size_t(8192)}) {
    const Atom a = arrayWith(pattern(n));
    call(a, "compress");
    // The packed form must fit in the first 4096 bytes, so that any larger capacity found later
    // comes from inflating.
    ASSERT_LT(fileOf(a).length(), 4096u);
    fileOf(a).setLength(fileOf(a).length());
    const uint32_t before = fileOf(a).capacity();
    call(a, "uncompress");
    EXPECT_EQ(bytesOf(a), pattern(n));
    // Output that ends exactly at the end of the buffer must be recognised as complete. Asking for
    // more room at that point would double the capacity, from 8192 to 16384 for the second size.
    EXPECT_EQ(fileOf(a).capacity(), std::max<uint32_t>(before, uint32_t(n))) << n;
  }
}

TEST_F(ByteArrayTest, CorruptOrMisnamedInputLeavesTheArrayAsItWas) {
  const std::vector<uint8_t> notZlib = {'n', 'o', 't', ' ', 'z', 'l', 'i', 'b'};
  // A zlib stream cut short: the input ends before the stream does.
  const std::vector<std::string> cut =
      runToolLines("python3 -c 'import zlib; print(zlib.compress(bytes(range(200)) * 50)[:40].hex())'");
  ASSERT_EQ(cut.size(), 1u);
  // The first three rows fail on their data, which is not a stream or ends too early; the last two
  // fail on the algorithm name. All of them report #2058 and must leave bytes and position alone.
  const struct {
    std::vector<uint8_t> bytes;
    const char* algorithm;
    bool compress;
  } cases[] = {
      {notZlib, "zlib", false}, {notZlib, "deflate", false}, {bytesFromHex(cut[0]), "zlib", false},
      {notZlib, "gzip", false}, {notZlib, "ZLIB", true},
  };
  for (const auto& c : cases) {
    const Atom a = arrayWith(c.bytes);
    set(a, "position", core->intToAtom(2));
    const std::string e = errorOf([&] {
      ByteArrayObject* o = arrayOf(a);
      c.compress ? o->compress(core->internLatin1(c.algorithm))
                 : o->uncompress(core->internLatin1(c.algorithm));
    });
    EXPECT_TRUE(has(e, "#2058")) << c.algorithm << ": " << e;
    EXPECT_EQ(bytesOf(a), c.bytes) << c.algorithm;
    EXPECT_EQ(get(a, "position"), core->intToAtom(2)) << c.algorithm;
  }
  const Atom empty = newArray();
  EXPECT_EQ(errorOf([&] { arrayOf(empty)->compress(core->internLatin1("zlib")); }), "");
  EXPECT_EQ(fileOf(empty).length(), 0u) << "an empty array compresses to nothing";
  // The array is empty, and compressing it would succeed with a valid name, so the null check has
  // to come before the case for empty input.
  EXPECT_TRUE(has(errorOf([&] { arrayOf(empty)->compress(nullptr); }), "#2007"));
}

TEST_F(ByteArrayTest, ToStringReadsEachByteOrderMark) {
  // A two-byte mark counts only when a third byte follows: FE FF alone is read as UTF-8, where the
  // invalid bytes become the characters U+00FE and U+00FF. The row with a zero in the middle gives
  // its length of 3 explicitly, since a plain literal would end at the zero.
  const struct {
    std::vector<uint8_t> bytes;
    std::u16string text;
  } cases[] = {
      {{0xFE, 0xFF, 0x00, 0x41}, u"A"},
      {{0xFF, 0xFE, 0x41, 0x00}, u"A"},
      {{0xFF, 0xFE, 0x41, 0x00, 0x42}, u"A"},  // an odd last byte is ignored
      {{0xEF, 0xBB, 0xBF, 0x41}, u"A"},
      {{0xEF, 0xBB, 0xBF}, u""},
      {{0xEF, 0xBB}, u"ï»"},  // no mark below three bytes
      {{0xFE, 0xFF}, u"\u00FE\u00FF"},
      {{0xFF, 0xFE}, u"\u00FF\u00FE"},
      {{0x41, 0x00, 0x42}, std::u16string(u"A\0B", 3)},
      {{0xC3, 0xA9}, u"é"},
  };
  for (const auto& c : cases) {
    String* s = arrayOf(arrayWith(c.bytes))->bytesToString();
    // Stops the test on a length mismatch, so the loop below never indexes past the end of the
    // string.
    ASSERT_EQ(s->length(), int32_t(c.text.size())) << hexOf(c.bytes);
    for (size_t i = 0; i < c.text.size(); ++i) EXPECT_EQ(s->unitAt(int32_t(i)), c.text[i]) << hexOf(c.bytes);
  }
}

TEST_F(ByteArrayTest, TheCompiledMembersPickTheirAlgorithm) {
  const std::vector<uint8_t> bytes = pattern(5000);
  const Atom a = arrayWith(bytes);
  call(a, "compress");
  EXPECT_EQ(fileOf(a).data()[0], 0x78) << "zlib by default: the header's first byte";
  call(a, "uncompress");
  EXPECT_EQ(bytesOf(a), bytes);
  call(a, "deflate");
  // Kept so that the output of compress("deflate") further down can be compared with that of
  // deflate() on the same input.
  const std::vector<uint8_t> raw = bytesOf(a);
  call(a, "inflate");
  EXPECT_EQ(bytesOf(a), bytes);
  call(a, "compress", {str("deflate")});
  EXPECT_EQ(bytesOf(a), raw) << "deflate() is compress(\"deflate\")";
  EXPECT_EQ(textOf(call(arrayWith({0xFE, 0xFF, 0x00, 0x41}), "toString")), "A");
}

// The private natives called through their bound thunks, as the compiled
// compress, uncompress and toString call them.
struct MethodOnlyEnv : MethodEnv {
  // Supplies nothing but the method, which is all these thunks are given to work with here.
  explicit MethodOnlyEnv(MethodInfo* method) : MethodEnv(method, nullptr, 0) {}
};

TEST_F(ByteArrayTest, ThePrivateNativesAreBoundToTheirMembers) {
  const Atom a = arrayWith({0xEF, 0xBB, 0xBF, 'o', 'k'});
  // The order matters: the first pass compresses the bytes and the second restores them, so
  // _toString below reads the original text.
  for (uint32_t method : {p::method::ByteArray__compress, p::method::ByteArray__uncompress}) {
    auto* env = new (gc) MethodOnlyEnv(pool->methods[method]);
    // The environment is otherwise held only by a local variable, so it is registered as a root to
    // stay alive across the call.
    gc::GCRoot keep(gc, &env, sizeof env);
    // The native forms: untagged pointers.
    ArgumentSlot area[2] = {argumentSlotFromWord(uintptr_t(atomPtr(a))),
                            argumentSlotFromWord(uintptr_t(core->internLatin1("zlib")))};
    const MethodEntry thunk = pool->methods[method]->nativeThunk();
    ASSERT_NE(thunk, nullptr);
    // The count of 1 leaves out the receiver, which takes the first slot; the algorithm name is in
    // the second.
    EXPECT_EQ(errorOf([&] { thunk(env, 1, area); }), "");
  }
  auto* env = new (gc) MethodOnlyEnv(pool->methods[p::method::ByteArray__toString]);
  gc::GCRoot keep(gc, &env, sizeof env);
  ArgumentSlot area[1] = {argumentSlotFromWord(uintptr_t(atomPtr(a)))};
  // With no arguments the area holds the receiver alone. The returned slot is a tagged string
  // atom, and the expected "ok" lacks the three bytes of the UTF-8 mark.
  const ArgumentSlot result = pool->methods[p::method::ByteArray__toString]->nativeThunk()(env, 0, area);
  EXPECT_EQ(text(static_cast<String*>(atomPtr(Atom(result)))), "ok") << "compressed and back";
}

}  // namespace
}  // namespace velmora::test
