// The interpreter's load-time check, its row loop and its operations. One
// table describes every opcode: which operands it reads or writes (the check
// walks it) and, for the per-lane operations, the lane function (the row
// loop calls it).
//
// Invariant: after the check, execute() reads only registers below B + 120
// and writes only registers 0..H; every pixel access goes through pixelAt.
#include "render/shaders/SSMIR.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "base/MathUtils.h"
#include "gc/alloc/SystemMemory.h"
#include "vm/core/runtime/Platform.h"

namespace shaders {
namespace {

// Registers are untyped 32-bit lanes, and each operation picks its own view of them. The bit cast
// changes no bit, so a value can pass between integer and float instructions without conversion.
float asFloat(uint32_t bits) { return std::bit_cast<float>(bits); }
uint32_t bitsOf(float value) { return std::bit_cast<uint32_t>(value); }
uint32_t bitsOf(int32_t value) { return uint32_t(value); }
int32_t asInt(uint32_t bits) { return int32_t(bits); }

// Nearest integer, ties to even; NaN gives 0 and out-of-range values
// saturate (the conversion of opcode 33 and of the sample coordinates).
int32_t roundToInt(float value) {
  // NaN has to be caught first: it fails both comparisons below and would reach the integer cast,
  // whose result is then undefined.
  if (std::isnan(value)) return 0;
  // The limit is 2^31 because INT32_MAX has no exact float. The largest float below it is
  // 2147483520, which the cast can still hold.
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4.
  return int32_t(std::nearbyint(value));
}

// Transcendental and rounding functions: widened to double, through the
// virtual machine's maths routines, narrowed back.
template <double (*F)(double)>
uint32_t viaDouble(uint32_t r) {
  return bitsOf(float(F(double(asFloat(r)))));
}
double reciprocalSqrt(double v) { return 1.0 / velmora::mathSqrt(v); }
double exp2ByPow(double v) { return base::numberPow(2.0, v); }
double log2ByLn(double v) { return velmora::mathLog(v) / velmora::mathLog(2.0); }
double fraction(double v) { return v - velmora::mathFloor(v); }
// NaN fails both comparisons and gives 0.0, as does negative zero.
double sign(double v) { return v < 0 ? -1.0 : v > 0 ? 1.0 : 0.0; }

template <float (*F)(float, float)>
uint32_t floatBinary(uint32_t l, uint32_t r) {
  return bitsOf(F(asFloat(l), asFloat(r)));
}
template <bool (*F)(float, float)>
uint32_t floatCompare(uint32_t l, uint32_t r) {
  // The result is the integer 1 or 0, not a float: select tests its condition for exactly the
  // integer 1.
  return F(asFloat(l), asFloat(r)) ? 1 : 0;
}
template <bool (*F)(int32_t, int32_t)>
uint32_t intCompare(uint32_t l, uint32_t r) {
  return F(asInt(l), asInt(r)) ? 1 : 0;
}

float add(float l, float r) { return l + r; }
float subtract(float l, float r) { return l - r; }
float multiply(float l, float r) { return l * r; }
float divide(float l, float r) { return l / r; }
// With one NaN operand, fmin and fmax return the other operand, so minimum and maximum drop a NaN
// instead of passing it on.
float minimum(float l, float r) { return std::fmin(l, r); }
float maximum(float l, float r) { return std::fmax(l, r); }
// Floored, so a non-zero result takes the sign of r: for l = -1 and r = 3 the quotient floors to
// -1 and the result is 2, where fmod would give -1.
float mod(float l, float r) { return l - r * float(velmora::mathFloor(double(l / r))); }
float power(float l, float r) { return float(base::numberPow(l, r)); }
// r is the value compared against. A NaN on either side fails the test and gives 1.0.
float step(float l, float r) { return l < r ? 0.0f : 1.0f; }
float arcTangent2(float l, float r) { return float(velmora::mathAtan2(double(l), double(r))); }
bool floatEqual(float l, float r) { return l == r; }
bool floatNotEqual(float l, float r) { return l != r; }
bool floatLess(float l, float r) { return l < r; }
bool floatLessEqual(float l, float r) { return l <= r; }
bool intEqual(int32_t l, int32_t r) { return l == r; }
bool intNotEqual(int32_t l, int32_t r) { return l != r; }
bool intLess(int32_t l, int32_t r) { return l < r; }
bool intLessEqual(int32_t l, int32_t r) { return l <= r; }

uint32_t move(uint32_t r) { return r; }
// Clears only the sign bit, so NaNs and infinities need no special case.
uint32_t absolute(uint32_t r) { return r & 0x7fffffffu; }
uint32_t reciprocal(uint32_t r) { return bitsOf(1.0f / asFloat(r)); }
uint32_t floatToInt(uint32_t r) { return bitsOf(roundToInt(asFloat(r))); }
uint32_t intToFloat(uint32_t r) { return bitsOf(float(asInt(r))); }
uint32_t intNot(uint32_t r) { return ~r; }
// Computed unsigned because signed overflow is undefined in C++. The low 32 bits are the same for
// either signedness, so the result is two's complement wrapping.
uint32_t intAdd(uint32_t l, uint32_t r) { return l + r; }
uint32_t intSubtract(uint32_t l, uint32_t r) { return l - r; }
uint32_t intMultiply(uint32_t l, uint32_t r) { return l * r; }
// Division by zero gives 0 and INT_MIN / -1 gives INT_MIN: neither traps.
uint32_t intDivide(uint32_t l, uint32_t r) {
  if (r == 0) return 0;
  if (asInt(l) == INT32_MIN && asInt(r) == -1) return l;
  return bitsOf(asInt(l) / asInt(r));
}
uint32_t intOr(uint32_t l, uint32_t r) { return l | r; }
uint32_t intAnd(uint32_t l, uint32_t r) { return l & r; }
uint32_t intXor(uint32_t l, uint32_t r) { return l ^ r; }

// What an instruction reads and writes, for the load-time check.
enum Operands : uint16_t {
  kWritesD = 1,        // D among the program registers
  kWritesColourD = 2,  // D..D+3 among the program registers
  kReadsD = 4,
  kReadsR = 8,
  kReadsL = 16,
  kReadsF = 32,
  kInputIndex = 64,
};

// An entry left at its defaults names no operands and no lane function. The check then tests none
// of its fields as a register, and perLane does nothing for it.
struct OpcodeInfo {
  uint16_t operands = 0;
  uint32_t (*unary)(uint32_t r) = nullptr;               // D = f(R)
  uint32_t (*binary)(uint32_t l, uint32_t r) = nullptr;  // D = L op R
};

// Built at compile time with 256 entries, so an 8-bit opcode can index it without a range test.
constexpr std::array<OpcodeInfo, 256> makeOpcodeTable() {
  std::array<OpcodeInfo, 256> t{};
  constexpr uint16_t kUnary = kWritesD | kReadsR, kBinary = kWritesD | kReadsL | kReadsR;
  auto unary = [&](int op, uint32_t (*f)(uint32_t)) { t[op] = {kUnary, f, nullptr}; };
  auto binary = [&](int op, uint32_t (*f)(uint32_t, uint32_t)) { t[op] = {kBinary, nullptr, f}; };
  unary(kShaderMove, move);
  binary(kShaderAdd, floatBinary<add>);
  binary(kShaderSubtract, floatBinary<subtract>);
  binary(kShaderMultiply, floatBinary<multiply>);
  binary(kShaderDivide, floatBinary<divide>);
  binary(kShaderMin, floatBinary<minimum>);
  binary(kShaderMax, floatBinary<maximum>);
  binary(kShaderMod, floatBinary<mod>);
  binary(kShaderPow, floatBinary<power>);
  binary(kShaderStep, floatBinary<step>);
  binary(kShaderAtan2, floatBinary<arcTangent2>);
  unary(kShaderAbs, absolute);
  unary(kShaderReciprocal, reciprocal);
  unary(kShaderSin, viaDouble<velmora::mathSin>);
  unary(kShaderCos, viaDouble<velmora::mathCos>);
  unary(kShaderTan, viaDouble<velmora::mathTan>);
  unary(kShaderAsin, viaDouble<velmora::mathAsin>);
  unary(kShaderAcos, viaDouble<velmora::mathAcos>);
  unary(kShaderAtan, viaDouble<velmora::mathAtan>);
  unary(kShaderSign, viaDouble<sign>);
  unary(kShaderSqrt, viaDouble<velmora::mathSqrt>);
  unary(kShaderRsqrt, viaDouble<reciprocalSqrt>);
  unary(kShaderExp, viaDouble<velmora::mathExp>);
  unary(kShaderExp2, viaDouble<exp2ByPow>);
  unary(kShaderLog, viaDouble<velmora::mathLog>);
  unary(kShaderLog2, viaDouble<log2ByLn>);
  unary(kShaderFloor, viaDouble<velmora::mathFloor>);
  unary(kShaderCeil, viaDouble<velmora::mathCeil>);
  unary(kShaderFract, viaDouble<fraction>);
  binary(kShaderFloatEqual, floatCompare<floatEqual>);
  binary(kShaderFloatNotEqual, floatCompare<floatNotEqual>);
  binary(kShaderFloatLess, floatCompare<floatLess>);
  binary(kShaderFloatLessEqual, floatCompare<floatLessEqual>);
  unary(kShaderFloatToInt, floatToInt);
  binary(kShaderIntAdd, intAdd);
  binary(kShaderIntSubtract, intSubtract);
  binary(kShaderIntMultiply, intMultiply);
  binary(kShaderIntDivide, intDivide);
  unary(kShaderIntNot, intNot);
  binary(kShaderIntOr, intOr);
  binary(kShaderIntAnd, intAnd);
  binary(kShaderIntXor, intXor);
  binary(kShaderIntEqual, intCompare<intEqual>);
  binary(kShaderIntNotEqual, intCompare<intNotEqual>);
  binary(kShaderIntLess, intCompare<intLess>);
  binary(kShaderIntLessEqual, intCompare<intLessEqual>);
  unary(kShaderIntToFloat, intToFloat);
  // Has operands but no lane function, because its result also depends on the old value of D.
  // perLane handles it by name, as it does select.
  t[kShaderClearWhereZero].operands = kUnary;
  t[kShaderConstant].operands = kWritesD;
  t[kShaderSample].operands = kWritesColourD | kReadsR | kReadsL | kInputIndex;
  t[kShaderCoordX].operands = kWritesD | kInputIndex;
  t[kShaderCoordY].operands = kWritesD | kInputIndex;
  t[kShaderWrite].operands = kWritesColourD;  // reads D..D+3, may set D+3 to 1.0
  t[kShaderSelect].operands = kWritesD | kReadsR | kReadsL | kReadsF;
  // Only D is a register here. The R field of an if is a stack capacity, so it must not be tested
  // as a register.
  t[kShaderIf].operands = kReadsD;
  return t;
}
constexpr std::array<OpcodeInfo, 256> kOpcodes = makeOpcodeTable();

// The load-time check: the result's count is 0 for a malformed program.
struct CheckedProgram {
  int32_t count = 0;
  int32_t highest = 0;  // H
  int32_t stackDepth = 0;
};

CheckedProgram checkProgram(std::span<const ShaderInstruction> program) {
  if (program.empty()) return {};
  const ShaderInstruction& header = program[0];
  // The test for d < 1 comes before the cast to size_t, which would turn a negative count into a
  // huge one. The array may be longer than d; the surplus is neither checked nor copied.
  if (header.opcode != kShaderHeader || header.d < 1 || size_t(header.d) > program.size()) return {};
  const int64_t highest = header.l;
  if (highest < 0 || highest > SSMIR::kMaxProgramRegister) return {};
  // With H = 9 the program's registers are 0..9, the records 10..121 and the constants 122..129,
  // so 130 registers are readable.
  const int64_t readable = highest + 1 + SSMIR::kStateRegisters;
  // The arithmetic is 64-bit so that a register number near INT32_MAX cannot wrap when the width
  // is added. With H = 9 a four-register colour can start at 6 at the latest.
  auto writable = [&](int64_t reg, int64_t width) { return reg >= 0 && reg + width - 1 <= highest; };
  auto isReadable = [&](int64_t reg) { return reg >= 0 && reg < readable; };

  int32_t depth = 0, capacity = 0, deepest = 0;
  // Without an advance the position would never reach the row width, and runRow would loop for
  // ever.
  bool advances = false;
  for (int32_t i = 1; i < header.d; ++i) {
    const ShaderInstruction& in = program[size_t(i)];
    // An opcode that neither the table nor execute knows has no operands, so it passes the check
    // and runs as a no-op.
    const uint16_t ops = kOpcodes[in.opcode].operands;
    if ((ops & kWritesD) && !writable(in.d, 1)) return {};
    if ((ops & kWritesColourD) && !writable(in.d, 4)) return {};
    if ((ops & kReadsD) && !isReadable(in.d)) return {};
    if ((ops & kReadsR) && !isReadable(in.r)) return {};
    if ((ops & kReadsL) && !isReadable(in.l)) return {};
    // Select keeps a register number in the unsigned f field. Values from 2^31 up become negative
    // in the cast and are refused.
    if ((ops & kReadsF) && !isReadable(int32_t(in.f))) return {};
    if ((ops & kInputIndex) && in.input >= SSMIR::kInputs) return {};
    switch (in.opcode) {
      case kShaderAdvance:
        advances = true;
        break;
      case kShaderIf:
        // Every if runs in program order, skipped or not, so the nesting
        // seen here is the nesting at run time; the first if sizes the stack.
        if (capacity == 0) capacity = in.r;
        // A first if that declares a capacity of zero or less fails here at once, since the depth
        // is already 1.
        if (++depth > capacity) return {};
        // The stack is later sized by the nesting really found, not by the declared capacity:
        // capacity 8 with two nested ifs needs only two bytes.
        deepest = std::max(deepest, depth);
        break;
      case kShaderElse:
        // An else flips the top of the control stack, so it needs an open if; otherwise execute
        // would index below the stack.
        if (depth == 0) return {};
        break;
      case kShaderEndIf:
        if (depth-- == 0) return {};
        break;
      default:
        break;
    }
  }
  // An if left open would push another entry on each pass of the row, because the depth is reset
  // only when a row starts.
  if (depth != 0 || !advances) return {};
  return {header.d, int32_t(highest), deepest};
}

constexpr float kConstants[8] = {1.0f / 255.0f, 256.0f, 255.0f, 1.0f, -1.0f, 0.5f, 3.0f, 8388608.0f};

int64_t bytesPerChannel(uint8_t kind) {
  return kind == kShaderPixels16 ? 2 : kind == kShaderPixelsFloat ? 4 : 1;
}

// The bytes one pixel access touches, 0 for a kind that is never accessed.
int64_t pixelBytes(const ShaderInputDescriptor& d) {
  // The integer kinds are four channels wide whatever the descriptor's channel count says; only
  // floats use it, so three float channels make 12 bytes.
  switch (d.kind) {
    case kShaderPixels8:
      return 4;
    case kShaderPixels16:
      return 8;
    case kShaderPixelsFloat:
      return int64_t(std::max<int8_t>(d.channels, 0)) * 4;
    default:
      return 0;
  }
}

// Channel values of one pixel in channel order (R, G, B, A for the integer
// kinds, as stored for floats); count is the number of float channels.
struct Texel {
  int32_t whole[4] = {};
  float floats[4] = {};
  int count = 0;
};

void readTexel(const ShaderInputDescriptor& d, const uint8_t* p, Texel& t) {
  switch (d.kind) {
    case kShaderPixels8:
      // Swaps the stored B, G, R, A into channel order: bytes 10, 20, 30, 255 become 30, 20, 10,
      // 255.
      t.whole[0] = p[2], t.whole[1] = p[1], t.whole[2] = p[0], t.whole[3] = p[3];
      return;
    case kShaderPixels16: {
      uint16_t v[4];
      std::memcpy(v, p, sizeof v);
      t.whole[0] = v[2], t.whole[1] = v[1], t.whole[2] = v[0], t.whole[3] = v[3];
      return;
    }
    default:
      // A buffer may have more than four channels per pixel, but a texel holds only the first
      // four.
      t.count = std::clamp<int>(d.channels, 0, 4);
      std::memcpy(t.floats, p, size_t(t.count) * 4);
      return;
  }
}

// The channels a mask selects, in channel order.
int selectedChannels(uint8_t mask, int out[4]) {
  // The mask's bits run opposite to the channel numbers: mask 1001 in binary gives out = {0, 3}
  // and returns 2.
  int n = 0;
  for (int c = 0; c < 4; ++c)
    if (maskSelects(mask, c)) out[n++] = c;
  return n;
}

// Bilinear weights along one axis: the pixel, its neighbour and the 8-bit
// fraction; coordinates include the origin, so pixel centres are whole.
struct Axis {
  int32_t index, next, fraction;
};
Axis bilinearAxis(float coordinate, int32_t size) {
  // Coordinates left of the first pixel clamp to 0. With size 8, coordinate 2.25 becomes 576,
  // which splits into pixel 2, neighbour 3 and fraction 64.
  const int32_t fixed = std::max(roundToInt(coordinate * 256.0f), 0);
  const int32_t whole = fixed >> 8;
  // At or past the last pixel the neighbour is the pixel itself, so the fraction no longer matters
  // and no index leaves the buffer. A size of 1 always ends here.
  if (whole >= size - 1) return {size - 1, size - 1, fixed & 255};
  return {whole, whole + 1, fixed & 255};
}

int32_t lerp8(int32_t a, int32_t b, int32_t fraction) {
  // Adding 128 rounds to nearest: a = 10, b = 20 and fraction 64 give 3328 >> 8 = 13. Even 16-bit
  // channels stay within 32 bits, at most 65535 * 256 + 128.
  return (a * (256 - fraction) + b * fraction + 128) >> 8;
}

void* allocateZeroed(size_t bytes) { return gc::systemNew(bytes, gc::kSystemZero); }

}  // namespace

SSMIR::SSMIR(std::span<const ShaderInstruction> program,
             std::span<const ShaderInputDescriptor, kInputs> inputs) {
  const CheckedProgram checked = checkProgram(program);
  // On a malformed program base_ stays 0, so the register file below consists of the state
  // registers alone.
  if (checked.count > 0) {
    count_ = checked.count;
    base_ = checked.highest + 1;
    stackCapacity_ = checked.stackDepth;
    // The copy is what keeps the check valid: the caller may change its own array afterwards
    // without affecting what run executes.
    program_ = static_cast<ShaderInstruction*>(gc::systemNew(size_t(count_) * sizeof(ShaderInstruction)));
    std::memcpy(program_, program.data(), size_t(count_) * sizeof(ShaderInstruction));
  }
  // Program registers, then the records and the constants, 16-byte aligned;
  // an instance without a program still holds records for its user to set.
  const size_t fileBytes = size_t(base_ + kStateRegisters) * sizeof(ShaderRegister);
  // The spare 15 bytes leave room to move the start up to a 16-byte boundary. A block starting 8
  // bytes past one is moved by 8; for an aligned one the outer remainder turns 16 into 0.
  block_ = allocateZeroed(fileBytes + alignof(ShaderRegister) - 1);
  const uintptr_t start = reinterpret_cast<uintptr_t>(block_);
  file_ = static_cast<std::byte*>(block_) +
          ((alignof(ShaderRegister) - start % alignof(ShaderRegister)) % alignof(ShaderRegister));
  registers_ = new (file_) ShaderRegister[size_t(base_)]{};
  records_ = reinterpret_cast<ShaderCoordinateRecord*>(file_ + size_t(base_) * sizeof(ShaderRegister));
  for (int k = 0; k < kInputs; ++k) {
    ShaderCoordinateRecord* record = new (&records_[k]) ShaderCoordinateRecord{};
    // A sample coordinate of 2.5, the centre of pixel 2, becomes 2.0 once the origin is added.
    record->originX = record->originY = -0.5f;
  }
  constants_ = new (records_ + kInputs) ShaderRegister[8];
  // Each constant fills all four lanes of its own register. Programs address them by position
  // after the records, so the order of kConstants must not change.
  for (int i = 0; i < 8; ++i) std::fill_n(constants_[i].lane, 4, bitsOf(kConstants[i]));
  std::copy(inputs.begin(), inputs.end(), descriptors_.begin());
}

SSMIR::~SSMIR() {
  // file_, registers_, records_ and constants_ all point into block_, so they are not freed on
  // their own.
  gc::systemDelete(program_);
  gc::systemDelete(stack_);
  gc::systemDelete(block_);
}

SSMIR* SSMIR::instanceForSlot(int32_t slot) {
  // The table has 17 entries but slots stop at 15, so the last entry is never returned.
  if (slot < 0 || slot >= kInputs) return nullptr;
  SSMIR* instance = instances_[size_t(slot)];
  if (slot > 0 && instance != nullptr && instance != this) {
    // The other instance gets copies of the records but the same pixel pointers. Its program,
    // progress counter and cancel flag are left as they are. Calling this again overwrites any
    // changes made to its records and descriptors since.
    std::copy_n(records_, kInputs, instance->records_);
    instance->descriptors_ = descriptors_;
  }
  return instance;
}

void SSMIR::run(int32_t width, int32_t rows, int32_t lanes) {
  // More than four lanes would index past the lane arrays of registers and records.
  if (program_ == nullptr || lanes < 1 || lanes > 4 || width < 1) return;
  width_ = width;
  lanes_ = lanes;
  // Must follow the two assignments above, since the steps depend on the lane count and the row
  // skips on the width.
  prepareInputs();
  // Constants are loaded once per run, not once per pass; the row loop treats the instruction as a
  // no-op. If a program overwrites such a register, the new value stays for the following passes
  // and rows.
  for (int32_t i = 1; i < count_; ++i)
    if (program_[i].opcode == kShaderConstant) std::fill_n(registers_[program_[i].d].lane, 4, program_[i].f);
  for (int32_t row = 0; row < rows; ++row) {
    // Tested before the progress count, so a row that is cancelled is not counted as started.
    if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed) != 0) break;
    if (progress_ != nullptr) progress_->fetch_add(1, std::memory_order_relaxed);
    runRow();
  }
}

void SSMIR::prepareInputs() {
  inputCount_ = kInputs;
  for (int k = 0; k < kInputs; ++k) {
    const ShaderInputDescriptor& d = descriptors_[k];
    ShaderCoordinateRecord& record = records_[k];
    Cursor& cursor = cursors_[k];
    // Each run starts reading and writing at its descriptors' first pixel again, whereas the
    // coordinates and flags in the records carry over from earlier runs.
    cursor = {};
    // The first null buffer ends the list even if later descriptors have pixels. Sampling from
    // that index or above abandons the row.
    if (d.pixels == nullptr) {
      inputCount_ = k;
      break;
    }
    // One pass covers lanes_ pixels, so a = 0.5 with four lanes moves each lane by 2.
    record.stepX = float(lanes_) * record.a;
    record.stepY = float(lanes_) * record.b;
    if (k == 0 || (record.flags & kRecordDirect)) {
      const int64_t bytes = int64_t(std::max<int8_t>(d.channels, 0)) * bytesPerChannel(d.kind);
      // Takes the cursor from the end of one row to the start of the next. For 256 pixels of 4
      // bytes and a stride of 1040 it is 16. For a stride of -1040 it is -2064, which brings
      // offset 1024 to -1040.
      cursor.rowSkip = int64_t(d.stride) - int64_t(width_) * bytes;
      cursor.bytesPerPixel = (record.flags & kRecordFixed) ? 0 : bytes;
    }
    record.bytesPerPixel = int32_t(cursor.bytesPerPixel);
    record.rowSkip = int32_t(cursor.rowSkip);
    const int64_t size = pixelBytes(d);
    if (d.width > 0 && d.height > 0 && size > 0) {
      // The distance from the first row to the last, negative for bottom-up buffers. Three rows
      // with stride -1040 and 256 pixels of 4 bytes give the extent [-2080, 1024).
      const int64_t span = int64_t(d.height - 1) * d.stride;
      cursor.extentLow = std::min<int64_t>(span, 0);
      cursor.extentHigh = std::max<int64_t>(span, 0) + int64_t(d.width) * size;
    }
  }
}

// A null result means the access would leave the extent; callers then skip that pixel. The extent
// is one range over the whole buffer, so columns have to be clamped by the caller.
const uint8_t* SSMIR::pixelAt(int input, int64_t offset, int64_t bytes) const {
  const Cursor& cursor = cursors_[input];
  if (offset < cursor.extentLow || offset + bytes > cursor.extentHigh) return nullptr;
  return descriptors_[input].pixels + offset;
}

void SSMIR::runRow() {
  position_ = 0;
  // A row abandoned inside an if block leaves no control state behind.
  depth_ = 0;
  skipMask_ = false;
  laneCounter_ = 0;
  first_ = 0;
  end_ = lanes_;
  int32_t pc = 0;
  for (;;) {
    const Step step = execute(program_[pc], pc);
    // Returns before endRow, so the cursors and coordinates are not moved on to the next row.
    if (step == Step::kAbandonRow) return;
    // On a jump pc already names the if to run again, so it must not be incremented.
    if (step == Step::kNext) ++pc;
    if (pc < count_) continue;
    // The width is tested only when the program has ended, so a row is a whole number of passes:
    // width 8 with four lanes takes two.
    if (position_ >= width_) break;
    pc = 0;
  }
  endRow();
}

ShaderRegister SSMIR::load(int32_t reg) const {
  ShaderRegister value;
  // Copied as bytes because the register may lie in a coordinate record, whose fields have other
  // types. The load-time check has already bounded reg.
  std::memcpy(&value, file_ + size_t(reg) * sizeof(ShaderRegister), sizeof value);
  return value;
}

SSMIR::Step SSMIR::execute(const ShaderInstruction& in, int32_t& pc) {
  switch (in.opcode) {
    case kShaderAdvance:
      advance();
      return Step::kNext;
    case kShaderSample:
      return sample(in) ? Step::kNext : Step::kAbandonRow;
    case kShaderCoordX:
    case kShaderCoordY: {
      ShaderCoordinateRecord& record = records_[in.input];
      // From now on advance and endRow move this record's coordinates; records whose coordinates
      // are never read are left alone. All four lanes are copied, whatever the active lanes or the
      // skip mask.
      record.flags |= kRecordCoordinatesRead;
      const float* lanes = in.opcode == kShaderCoordX ? record.x : record.y;
      for (int i = 0; i < 4; ++i) registers_[in.d].lane[i] = bitsOf(lanes[i]);
      return Step::kNext;
    }
    case kShaderWrite:
      writeOutput(in);
      return Step::kNext;
    case kShaderIf:
      enterIf(in, pc);
      return Step::kNext;
    case kShaderElse:
      // Swaps run and skip for the innermost open if only; the outer ones keep their state.
      stack_[depth_ - 1] ^= 1;
      updateSkipMask();
      return Step::kNext;
    case kShaderEndIf:
      return leaveIf(pc) ? Step::kJump : Step::kNext;
    default:
      perLane(in);
      return Step::kNext;
  }
}

void SSMIR::perLane(const ShaderInstruction& in) {
  const OpcodeInfo& info = kOpcodes[in.opcode];
  // Select and clear compare bit patterns as integers: a condition of float 1.0 is not 1 and
  // selects F, and a float -0.0 does not count as zero.
  const bool select = in.opcode == kShaderSelect, clear = in.opcode == kShaderClearWhereZero;
  if (skipMask_ || (info.unary == nullptr && info.binary == nullptr && !select && !clear)) return;
  // Sources are copied before any lane is written, so D may be the same register as an operand.
  const ShaderRegister r = load(in.r);
  // L is loaded only for opcodes that declare it: for the others the field was never checked and
  // may hold any number.
  const ShaderRegister l = (info.operands & kReadsL) ? load(in.l) : ShaderRegister{};
  const ShaderRegister f = select ? load(int32_t(in.f)) : ShaderRegister{};
  uint32_t* d = registers_[in.d].lane;
  for (int i = first_; i < end_; ++i) {
    if (select) d[i] = r.lane[i] == 1 ? l.lane[i] : f.lane[i];
    else if (clear) d[i] = r.lane[i] == 0 ? 0 : d[i];
    else d[i] = info.unary ? info.unary(r.lane[i]) : info.binary(l.lane[i], r.lane[i]);
  }
}

bool SSMIR::sample(const ShaderInstruction& in) {
  const int k = in.input;
  // Comes before the skip test, so a missing input abandons the row even when the instruction lies
  // in a skipped branch.
  if (k >= inputCount_ || descriptors_[k].pixels == nullptr) return false;
  // Also ahead of the skip test, because readSequential has to mark the input as sequential even
  // when it reads nothing.
  if (records_[k].flags & kRecordDirect) {
    readSequential(in);
    return true;
  }
  if (skipMask_) return true;
  // Both coordinates are copied first because the colour written to D..D+3 may overlap them, and
  // later lanes still need theirs.
  const ShaderRegister xs = load(in.r), ys = load(in.l);
  const ShaderCoordinateRecord& record = records_[k];
  for (int i = first_; i < end_; ++i)
    sampleLane(in, i, asFloat(xs.lane[i]) + record.originX, asFloat(ys.lane[i]) + record.originY);
  return true;
}

void SSMIR::sampleLane(const ShaderInstruction& in, int lane, float x, float y) {
  const int k = in.input;
  const ShaderInputDescriptor& d = descriptors_[k];
  const int64_t size = pixelBytes(d);
  if (d.width <= 0 || d.height <= 0 || size == 0) return;
  auto texelAt = [&](int32_t column, int32_t row, Texel& t) {
    // The row and column products are widened to 64 bits, so large strides cannot overflow.
    const uint8_t* p = pixelAt(k, int64_t(row) * d.stride + int64_t(column) * size, size);
    if (p != nullptr) readTexel(d, p, t);
    return p != nullptr;
  };
  int selected[4];
  const int wanted = selectedChannels(in.mask, selected);
  auto put = [&](int channel, float value) { registers_[in.d + channel].lane[lane] = bitsOf(value); };

  if ((in.filter & 1) == 0) {
    // Adding 0.5 cancels the default origin. Sample x = 2.7 arrives as 2.2 and becomes 691 >> 8 =
    // 2. The shift rounds down, so small negative values give -1 and clamp to column 0.
    const int32_t column = std::clamp(roundToInt((x + 0.5f) * 256.0f) >> 8, 0, d.width - 1);
    const int32_t row = std::clamp(roundToInt((y + 0.5f) * 256.0f) >> 8, 0, d.height - 1);
    Texel t;
    if (!texelAt(column, row, t)) return;
    if (d.kind == kShaderPixelsFloat) {
      // Float channels are packed: the i-th stored float goes to the i-th selected channel. A
      // one-channel buffer with only alpha in the mask therefore fills channel 3.
      for (int i = 0; i < std::min(wanted, t.count); ++i) put(selected[i], t.floats[i]);
      return;
    }
    // Both integer kinds are divided by 255, so 255 in a 16-bit buffer also reads as 1.0.
    // writeOutput uses the same scale.
    for (int i = 0; i < wanted; ++i) put(selected[i], float(t.whole[selected[i]]) / 255.0f);
    return;
  }

  const Axis across = bilinearAxis(x, d.width), down = bilinearAxis(y, d.height);
  Texel t00, t10, t01, t11;
  // All four pixels are fetched before any register is written, so a failed fetch leaves the
  // destination as it was.
  if (!texelAt(across.index, down.index, t00) || !texelAt(across.next, down.index, t10) ||
      !texelAt(across.index, down.next, t01) || !texelAt(across.next, down.next, t11))
    return;
  if (d.kind == kShaderPixelsFloat) {
    const float wx = float(across.fraction) / 256.0f, wy = float(down.fraction) / 256.0f;
    for (int i = 0; i < std::min(wanted, t00.count); ++i) {
      const float top = t00.floats[i] * (1.0f - wx) + t10.floats[i] * wx;
      const float bottom = t01.floats[i] * (1.0f - wx) + t11.floats[i] * wx;
      put(selected[i], top * (1.0f - wy) + bottom * wy);
    }
    return;
  }
  // 8-bit and 16-bit channels alike, in fixed point: across, then down.
  for (int i = 0; i < wanted; ++i) {
    const int c = selected[i];
    const int32_t top = lerp8(t00.whole[c], t10.whole[c], across.fraction);
    const int32_t bottom = lerp8(t01.whole[c], t11.whole[c], across.fraction);
    put(c, float(lerp8(top, bottom, down.fraction)) / 255.0f);
  }
}

void SSMIR::readSequential(const ShaderInstruction& in) {
  const int k = in.input;
  // Set before the skip test: the cursor has to move with the output even when this branch is
  // skipped, or later reads would lag behind.
  records_[k].flags |= kRecordSequential;
  if (skipMask_) return;
  const ShaderInputDescriptor& d = descriptors_[k];
  const Cursor& cursor = cursors_[k];
  const int64_t size = pixelBytes(d);
  for (int i = first_; i < end_; ++i) {
    // The cursor stands at the pass's first pixel and is not moved here, so repeated reads in one
    // pass see the same pixels. For a fixed input bytesPerPixel is 0 and the lanes share one
    // pixel.
    const uint8_t* p = pixelAt(k, cursor.offset + i * cursor.bytesPerPixel, size);
    if (p == nullptr) continue;
    Texel t;
    readTexel(d, p, t);
    for (int c = 0; c < 4; ++c) {
      if (!maskSelects(in.mask, c)) continue;
      // Channel c goes to register D + c, unlike the packed order that sampleLane uses for floats.
      // Float channels the buffer lacks leave their registers unchanged.
      if (d.kind != kShaderPixelsFloat) registers_[in.d + c].lane[i] = bitsOf(float(t.whole[c]) / 255.0f);
      else if (c < t.count) registers_[in.d + c].lane[i] = bitsOf(t.floats[c]);
    }
  }
}

void SSMIR::writeOutput(const ShaderInstruction& in) {
  const ShaderInputDescriptor& d = descriptors_[0];
  Cursor& cursor = cursors_[0];
  const int64_t size = pixelBytes(d);
  if (size == 0) return;
  ShaderRegister* colour = &registers_[in.d];
  // The write itself moves the output cursor, one pixel per lane, even for a pixel outside the
  // extent. It covers lanes 0 to lanes_ - 1 regardless of the active lanes and the skip mask.
  for (int lane = 0; lane < lanes_; ++lane, cursor.offset += size) {
    uint8_t* p = const_cast<uint8_t*>(pixelAt(0, cursor.offset, size));
    if (d.kind == kShaderPixelsFloat) {
      // Floats are stored without clamping, and channels outside the mask keep their old contents.
      // The integer kinds instead store 0 for an unselected colour and full alpha for an
      // unselected alpha.
      for (int c = 0; c < std::min<int>(d.channels, 4); ++c)
        if (p != nullptr && maskSelects(in.mask, c)) std::memcpy(p + c * 4, &colour[c].lane[lane], 4);
      continue;
    }
    // Premultiplied: alpha first, then each colour clamped to it.
    float alpha = 1.0f;
    // The inner fmax turns a NaN alpha into 0 before the upper limit applies.
    if (maskSelects(in.mask, 3)) alpha = std::fmin(std::fmax(asFloat(colour[3].lane[lane]), 0.0f), 1.0f);
    else colour[3].lane[lane] = bitsOf(1.0f);
    uint16_t stored[4];  // B, G, R, A
    stored[3] = uint16_t(roundToInt(alpha * 255.0f));
    for (int c = 0; c < 3; ++c) {
      // A colour of 0.8 under alpha 0.5 is cut to 0.5 and stored as 128, since 127.5 rounds to
      // even. Only the stored value is clamped; the register keeps 0.8.
      const float value = std::fmin(std::fmax(asFloat(colour[c].lane[lane]), 0.0f), alpha);
      stored[2 - c] = maskSelects(in.mask, c) ? uint16_t(roundToInt(value * 255.0f)) : 0;
    }
    // Tested this late so that D+3 is set to 1.0 for an unselected alpha even when the pixel
    // itself is not stored.
    if (p == nullptr) continue;
    if (d.kind == kShaderPixels16) {
      std::memcpy(p, stored, sizeof stored);
    } else {
      for (int i = 0; i < 4; ++i) p[i] = uint8_t(stored[i]);
    }
  }
}

void SSMIR::advance() {
  position_ += lanes_;
  for (int k = 0; k < kInputs; ++k) {
    ShaderCoordinateRecord& record = records_[k];
    // Only inputs the program has read sequentially move here; the flag stays set once
    // readSequential has raised it.
    if (record.flags & kRecordSequential) cursors_[k].offset += lanes_ * cursors_[k].bytesPerPixel;
    if ((record.flags & kRecordCoordinatesRead) == 0) continue;
    for (int i = 0; i < lanes_; ++i) {
      record.x[i] += record.stepX;
      // For a direct record y is constant along a row, and endRow alone changes it.
      if ((record.flags & kRecordDirect) == 0) record.y[i] += record.stepY;
    }
  }
}

void SSMIR::endRow() {
  for (int k = 0; k < inputCount_; ++k) {
    ShaderCoordinateRecord& record = records_[k];
    const bool direct = (record.flags & kRecordDirect) != 0;
    // The output and the direct inputs walk through their buffers and need the skip to the next
    // row. Sampled inputs are addressed by coordinates instead.
    if (k == 0 || direct) cursors_[k].offset += cursors_[k].rowSkip;
    if ((record.flags & kRecordCoordinatesRead) == 0) continue;
    for (int i = 0; i < 4; ++i) {
      if (direct) {
        // rowX is never changed for a direct record, so each row starts again at the same x.
        record.x[i] = record.rowX[i];
        record.y[i] += record.d;
        continue;
      }
      // The next row is computed from the start of this one, not from the stepped coordinates, so
      // rounding errors from the steps along a row do not carry over.
      record.rowX[i] += record.c;
      record.rowY[i] += record.d;
      record.x[i] = record.rowX[i];
      record.y[i] = record.rowY[i];
    }
  }
}

// Divergent branches run one lane at a time: an outermost if narrows the
// active lanes to the lane counter's, and its endif runs the block again
// for the next lane until every lane has had its turn.
void SSMIR::enterIf(const ShaderInstruction& in, int32_t pc) {
  if (depth_ == 0) {
    if (stack_ == nullptr) stack_ = static_cast<uint8_t*>(allocateZeroed(size_t(stackCapacity_)));
    first_ = laneCounter_;
    end_ = laneCounter_ + 1;
    if (laneCounter_ == 0) blockStart_ = pc;
  }
  // Only the condition of the single active lane is read; 1 means skip. Ifs inside a skipped block
  // are pushed as well, so that each endif pops its own entry.
  stack_[depth_++] = load(in.d).lane[first_] == 0 ? 1 : 0;
  updateSkipMask();
}

bool SSMIR::leaveIf(int32_t& pc) {
  stack_[--depth_] = 0;
  updateSkipMask();
  // An inner endif only pops its entry; the lane changes at the outermost one.
  if (depth_ > 0) return false;
  // With three lanes the block runs for lane 0, 1 and 2. Each jump goes back to the if itself,
  // which narrows the active lanes and reads the condition for the new lane.
  if (++laneCounter_ < lanes_) {
    pc = blockStart_;
    return true;
  }
  // After the last lane the full range is restored, so the instructions after the block work on
  // all lanes together again.
  laneCounter_ = 0;
  first_ = 0;
  end_ = lanes_;
  return false;
}

void SSMIR::updateSkipMask() {
  // Rebuilt from the whole stack so that an else inside a skipped block cannot switch execution
  // back on: flags {1, 1} become {1, 0}, which still skips. With no open if the range is empty and
  // the mask is false.
  skipMask_ = std::any_of(stack_, stack_ + depth_, [](uint8_t s) { return s != 0; });
}

}  // namespace shaders
