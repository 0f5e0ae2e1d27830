// SSMIR: the software shader interpreter. A program is an array of 20-byte
// instructions over a file of four-lane registers; one pass of the program
// computes up to four neighbouring output pixels (one per lane), reading its
// inputs from the pixel buffers that 16 input descriptors name and writing
// the output buffer of descriptor 0. Users drive it row by row with `run`.
//
// Invariant: a program is checked once, when the instance is made, and kept
// only when every operand of every instruction lies inside the register file
// (destinations among the program's own registers, sources among those or the
// coordinate and constant state), every input index is 0..15, the `if`
// nesting fits the control stack and some instruction advances the row; any
// other array leaves the instance without a program. Pixel positions are
// native byte offsets outside the registers a program can read, and every
// pixel access is checked against its descriptor's extent, so no program
// reaches memory outside its registers, its stack or its buffers.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

namespace shaders {

enum ShaderOpcode : uint8_t {
  kShaderMove = 0,
  kShaderAdd = 1,  // float L op R, through kShaderAtan2
  kShaderSubtract = 2,
  kShaderMultiply = 3,
  kShaderDivide = 4,
  kShaderMin = 5,
  kShaderMax = 6,
  kShaderMod = 7,
  kShaderPow = 8,
  kShaderStep = 9,
  kShaderAtan2 = 10,
  kShaderAbs = 11,  // float D = f(R), through kShaderFract
  kShaderReciprocal = 12,
  kShaderSin = 13,
  kShaderCos = 14,
  kShaderTan = 15,
  kShaderAsin = 16,
  kShaderAcos = 17,
  kShaderAtan = 18,
  kShaderSign = 19,
  kShaderSqrt = 20,
  kShaderRsqrt = 21,
  kShaderExp = 22,
  kShaderExp2 = 23,
  kShaderLog = 24,
  kShaderLog2 = 25,
  kShaderFloor = 26,
  kShaderCeil = 27,
  kShaderFract = 28,
  kShaderFloatEqual = 29,  // integer 1 or 0
  kShaderFloatNotEqual = 30,
  kShaderFloatLess = 31,
  kShaderFloatLessEqual = 32,
  kShaderFloatToInt = 33,
  kShaderIntAdd = 48,  // 32-bit integers, wrapping
  kShaderIntSubtract = 49,
  kShaderIntMultiply = 50,
  kShaderIntDivide = 51,
  kShaderIntNot = 52,
  kShaderIntOr = 53,
  kShaderIntAnd = 54,
  kShaderIntXor = 55,
  kShaderIntEqual = 56,
  kShaderIntNotEqual = 57,
  kShaderIntLess = 58,
  kShaderIntLessEqual = 59,
  kShaderIntToFloat = 60,
  kShaderClearWhereZero = 61,
  kShaderHeader = 129,
  kShaderAdvance = 130,
  kShaderConstant = 131,
  kShaderSample = 132,
  kShaderCoordX = 133,
  kShaderCoordY = 134,
  kShaderWrite = 135,
  kShaderSelect = 136,
  kShaderIf = 137,
  kShaderElse = 138,
  kShaderEndIf = 139,
};

// One instruction. The header (first instruction) holds in d the number of
// instructions including itself, in r the output channel count of float
// outputs and in l H, the highest program register.
struct ShaderInstruction {
  uint8_t opcode = 0;
  uint8_t filter = 0;  // bit 0: bilinear sampling
  uint8_t mask = 0;    // write mask: bit 3 channel 0 (red) .. bit 0 channel 3 (alpha)
  uint8_t input = 0;   // input index of sample and coordinate instructions
  int32_t d = 0;       // destination; source of write, condition of if
  int32_t r = 0;       // right operand; sample x; stack capacity of if
  int32_t l = 0;       // left operand; sample y
  uint32_t f = 0;      // third operand (select) or the bits of a float constant
};
static_assert(sizeof(ShaderInstruction) == 20);

inline constexpr bool maskSelects(uint8_t mask, int channel) { return (mask >> (3 - channel) & 1) != 0; }

enum ShaderPixelKind : uint8_t {
  kShaderPixels8 = 0,      // four 8-bit channels stored B, G, R, A
  kShaderPixels16 = 1,     // four 16-bit channels stored B, G, R, A
  kShaderPixelsFloat = 2,  // one 32-bit float per channel, in channel order
};

// One pixel buffer (index 0 is the output). The caller promises that the
// buffer covers every row: (height - 1) x |stride| plus width pixels.
struct ShaderInputDescriptor {
  int16_t width = 0;
  int16_t height = 0;
  uint8_t kind = 0;  // ShaderPixelKind; other kinds are neither read nor written
  int8_t channels = 0;
  int32_t stride = 0;         // bytes from a row to the next, negative for bottom-up buffers
  uint8_t* pixels = nullptr;  // null ends the list of inputs
};

enum ShaderRecordFlags : uint32_t {
  kRecordCoordinatesRead = 1,  // the program read this record's coordinates
  kRecordDirect = 2,           // read pixel by pixel in output order, not sampled
  kRecordFixed = 4,            // the read position does not move with the pixels
  kRecordSequential = 8,       // the program read this input sequentially
};

// The coordinates of one input (record 0 is the output), seven registers of
// the file that a program may read. Lanes are pixels of one pass.
struct ShaderCoordinateRecord {
  float x[4];
  float y[4];
  float rowX[4];  // lane coordinates at the start of the current row
  float rowY[4];
  float a, b, c, d;        // per output column x += a, y += b; per output row x += c, y += d
  float stepX, stepY;      // per pass of N lanes: N x a, N x b (set by run)
  float originX, originY;  // added to sample coordinates: -0.5 after construction
  int32_t positionLane;    // always 0: the read position lives outside the registers
  int32_t bytesPerPixel;   // the low 32 bits of the native values, for programs to read
  int32_t rowSkip;
  uint32_t flags;  // ShaderRecordFlags
};
static_assert(sizeof(ShaderCoordinateRecord) == 7 * 16);

struct alignas(16) ShaderRegister {
  uint32_t lane[4];
};

class SSMIR {
 public:
  static constexpr int kInputs = 16;
  static constexpr int kInstanceTableSize = 17;
  static constexpr int32_t kMaxProgramRegister = 16383;   // the highest H a program may declare
  static constexpr int32_t kStateRegisters = 16 * 7 + 8;  // records, then the constants

  // Checks and copies the program; without a valid one the instance has no
  // program and run does nothing. The descriptors are copied.
  SSMIR(std::span<const ShaderInstruction> program, std::span<const ShaderInputDescriptor, kInputs> inputs);
  ~SSMIR();
  SSMIR(const SSMIR&) = delete;
  SSMIR& operator=(const SSMIR&) = delete;

  bool hasProgram() const { return program_ != nullptr; }
  // B, the first register of the interpreter's state: record k's registers
  // are B + 7k .. B + 7k + 6, the constants B + 112 .. B + 119.
  int32_t stateBase() const { return base_; }

  // What the user sets before run: descriptors, records, progress and cancel.
  ShaderInputDescriptor& descriptor(int index) { return descriptors_[index]; }
  ShaderCoordinateRecord& record(int index) { return records_[index]; }
  // Incremented by the running thread once per row it starts.
  void setProgressCounter(std::atomic<uint32_t>* counter) { progress_ = counter; }
  // Read before each row; non-zero stops the run (another thread may set it).
  void setCancelFlag(const std::atomic<uint8_t>* flag) { cancel_ = flag; }

  // Computes rows rows of width pixels, lanes (1 to 4) pixels per pass.
  void run(int32_t width, int32_t rows, int32_t lanes);

  // The parallel form: the instance factory lists the first instance itself
  // at entry 0 and the further instances after it.
  void setInstanceTable(const std::array<SSMIR*, kInstanceTableSize>& table) { instances_ = table; }
  // The instance of slot 0..15 (null above, or where the table has none);
  // for slots above 0 it first takes this instance's records and descriptors.
  SSMIR* instanceForSlot(int32_t slot);

 private:
  // Where an input's next pixel is (for record 0, the next output pixel), in
  // bytes from its descriptor's first pixel, and the bytes a pixel access
  // may touch: [extentLow, extentHigh).
  struct Cursor {
    int64_t offset = 0;
    int64_t bytesPerPixel = 0;
    int64_t rowSkip = 0;
    int64_t extentLow = 0;
    int64_t extentHigh = 0;
  };
  enum class Step { kNext, kJump, kAbandonRow };

  void prepareInputs();
  void runRow();
  Step execute(const ShaderInstruction& in, int32_t& pc);
  ShaderRegister load(int32_t reg) const;
  void perLane(const ShaderInstruction& in);
  bool sample(const ShaderInstruction& in);
  void sampleLane(const ShaderInstruction& in, int lane, float x, float y);
  void readSequential(const ShaderInstruction& in);
  void writeOutput(const ShaderInstruction& in);
  void advance();
  void endRow();
  void enterIf(const ShaderInstruction& in, int32_t pc);
  bool leaveIf(int32_t& pc);
  void updateSkipMask();
  const uint8_t* pixelAt(int input, int64_t offset, int64_t bytes) const;

  ShaderInstruction* program_ = nullptr;  // private copy (systemNew)
  int32_t count_ = 0;
  int32_t base_ = 0;
  void* block_ = nullptr;                // the register file (systemNew)
  std::byte* file_ = nullptr;            // register 0, 16-byte aligned
  ShaderRegister* registers_ = nullptr;  // program registers 0..B-1
  ShaderCoordinateRecord* records_ = nullptr;
  ShaderRegister* constants_ = nullptr;
  std::array<ShaderInputDescriptor, kInputs> descriptors_{};
  std::array<Cursor, kInputs> cursors_{};
  int32_t inputCount_ = kInputs;

  int32_t width_ = 0;
  int32_t lanes_ = 0;
  int32_t first_ = 0;  // active lanes [first_, end_)
  int32_t end_ = 0;
  int64_t position_ = 0;

  uint8_t* stack_ = nullptr;   // skip flags of the open ifs (systemNew, on the first if)
  int32_t stackCapacity_ = 0;  // the deepest nesting, checked at load
  int32_t depth_ = 0;
  bool skipMask_ = false;
  int32_t laneCounter_ = 0;  // the lane an outermost if block runs for
  int32_t blockStart_ = 0;   // instruction index of that if

  std::atomic<uint32_t>* progress_ = nullptr;
  const std::atomic<uint8_t>* cancel_ = nullptr;
  std::array<SSMIR*, kInstanceTableSize> instances_{};
};

}  // namespace shaders
