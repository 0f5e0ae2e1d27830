// The layout core's status word and the record of its memory services. The
// core never throws and never allocates on its own: every operation that can
// fail takes a status word from its caller and every allocation goes through
// the services the caller supplied.
//
// Invariant: a status word keeps its first failure. setStatus writes only into
// a zero word, and nothing in the core clears a word; the owner of an
// operation starts it with a zero word and reports the result once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cts {

// 0 is success; a failure is (location << 16) | (component << 8) | kind.
using Status = uint32_t;

// The kind byte of a failure.
enum StatusKind : uint32_t {
  kOutOfMemory = 1,
  kIndexOutOfRange = 2,    // an operand-stack or array index out of range
  kInvalidInput = 3,       // a caller-supplied decoder or argument reported failure
  kUnsupportedFormat = 4,  // a font sub-table of a format or version not read
  kBadTableRead = 6,       // table bytes unavailable, or a read outside the table
  kUnusableFont = 7,       // malformed font data, or a device font with neither 'CFF ' nor 'glyf'
  kNotFound = 16,          // no device font of that name, or no platform string for it
};

// The component byte: the part of the core that failed. The font engine
// numbers its own components.
enum StatusComponent : uint32_t {
  kFontCacheComponent = 0x1c,
  kRunBufferComponent = 0x1d,
  kAnalysisComponent = 0x1f,  // analysis and shaping
  kLineProgramComponent = 0x22,
  kFallbackTableComponent = 0x36,
  kSpaceJustifierComponent = 0x37,
  kEastAsianJustifierComponent = 0x38,
  kDeviceFontsComponent = 0x3c,
  kFamilyNameComponent = 0x3d,
};

// location tells apart the places that report; only diagnostics read it.
constexpr Status failureCode(uint32_t location, uint32_t component, uint32_t kind) {
  return (location << 16) | ((component & 0xff) << 8) | (kind & 0xff);
}
constexpr uint32_t statusKind(Status status) { return status & 0xff; }
constexpr uint32_t statusComponent(Status status) { return (status >> 8) & 0xff; }
constexpr uint32_t statusLocation(Status status) { return status >> 16; }

inline void setStatus(Status& status, Status code) {
  if (status == 0) status = code;
}

// The script errors a failed status becomes: kind 1 is "The system is out of
// memory.", every other kind "An internal error occured while laying out the
// text.".
inline constexpr int32_t kOutOfMemoryErrorId = 1000;
inline constexpr int32_t kLayoutErrorId = 2161;

// The error id of a status, 0 for success.
constexpr int32_t layoutErrorId(Status status) {
  const uint32_t kind = statusKind(status);
  if (kind == 0) return 0;
  return kind == kOutOfMemory ? kOutOfMemoryErrorId : kLayoutErrorId;
}

// What a failed status is raised through: the top level of the native that
// called the core throws the top level's Error class with the id. The text
// classes implement it; the core only names the id.
class LayoutErrorRaiser {
 public:
  virtual void raiseError(int32_t errorId) = 0;

 protected:
  ~LayoutErrorRaiser() = default;
};

// Does nothing for a status whose kind byte is 0; otherwise raises its error
// id through the raiser (which throws, so this normally does not return).
void raiseLayoutError(Status status, LayoutErrorRaiser& toplevel);

// The allocator of the core's records. The slots receive the address of this
// record itself, so it may sit at the start of a larger object that carries
// the allocator's own state. Every record that owns memory keeps the services
// it was made with and frees through them.
struct MemoryServices {
  // A block of at least size bytes, or null.
  void* (*allocate)(MemoryServices* services, size_t size);
  // The moved or grown block, or null, in which case the old block is still
  // valid and still the caller's. A null block behaves as allocate.
  void* (*reallocate)(MemoryServices* services, void* block, size_t newSize);
  // Frees a block; null is ignored.
  void (*release)(MemoryServices* services, void* block);
};

// Allocation with the failure convention: null sets failure into the status.
void* allocateBlock(MemoryServices& services, size_t size, Status& status, Status failure);
// Grows or moves block to newSize. On failure the block and its contents stay
// as they were, failure goes into the status and the answer is false.
bool reallocateBlock(MemoryServices& services, void*& block, size_t newSize, Status& status, Status failure);

}  // namespace cts
