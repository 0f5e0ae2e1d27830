// Interpreter sets: each instance is placed in its own block after a small
// header that records the block's start and, in the first instance's
// block, the table of the set.
#include "render/shaders/ShaderInterpreters.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <new>

#include "gc/alloc/SystemMemory.h"

namespace shaders {

namespace {

constexpr size_t kAlignment = 16;

// The object member is raw bytes, so creating a block makes no SSMIR: makeInstance constructs it
// in place, and it must be destroyed explicitly before the block goes.
struct alignas(kAlignment) InstanceBlock {
  void* start = nullptr;  // what the allocator returned
  std::array<SSMIR*, SSMIR::kInstanceTableSize> table{};
  alignas(kAlignment) unsigned char object[sizeof(SSMIR)];
};

// Holds just for an instance built by makeInstance; for an SSMIR placed anywhere else the
// subtraction lands on unrelated memory.
InstanceBlock* blockOf(SSMIR* instance) {
  return reinterpret_cast<InstanceBlock*>(reinterpret_cast<unsigned char*>(instance) -
                                          offsetof(InstanceBlock, object));
}

std::atomic<int32_t> g_tableFills{0};

void runInstance(SSMIR& instance, int32_t width, int32_t rows, int32_t lanes) {
  instance.run(width, rows, lanes);
}
void destroyInstance(SSMIR& instance) { instance.~SSMIR(); }

SSMIR* makeInstance(std::span<const ShaderInstruction> program,
                    std::span<const ShaderInputDescriptor, SSMIR::kInputs> inputs) {
  void* start = gc::systemNew(sizeof(InstanceBlock) + kAlignment - 1);
  // Rounds up to the next multiple of 16, which the extra 15 bytes requested leave room for: a
  // start ending in 0x08 gives a block ending in 0x10, 8 bytes further on.
  const uintptr_t at = (reinterpret_cast<uintptr_t>(start) + kAlignment - 1) & ~uintptr_t(kAlignment - 1);
  auto* block = new (reinterpret_cast<void*>(at)) InstanceBlock;
  // The rounding cannot be undone from the block's address, so the address to free is kept here.
  block->start = start;
  return new (block->object) SSMIR(program, inputs);
}

}  // namespace

const ShaderOperationTable& shaderOperationTable() {
  static std::once_flag once;
  static ShaderOperationTable table;
  std::call_once(once, [] {
    table.run = &runInstance;
    table.destroy = &destroyInstance;
    g_tableFills.fetch_add(1, std::memory_order_relaxed);
  });
  return table;
}

int32_t shaderOperationTableFills() { return g_tableFills.load(std::memory_order_relaxed); }

SSMIR* createShaderInterpreters(std::span<const ShaderInstruction> program,
                                std::span<const ShaderInputDescriptor, SSMIR::kInputs> inputs,
                                bool parallel) {
  shaderOperationTable();
  const int32_t count = parallel ? SSMIR::kInstanceTableSize : 1;
  SSMIR* first = makeInstance(program, inputs);
  // Entries past count stay null from the block's initialiser, which is how destruction tells a
  // single set from a parallel one.
  auto& table = blockOf(first)->table;
  table[0] = first;
  for (int32_t i = 1; i < count; ++i) table[size_t(i)] = makeInstance(program, inputs);
  first->setInstanceTable(table);
  return first;
}

int32_t destroyShaderInterpreters(SSMIR* first) {
  if (first == nullptr) return 0;
  const ShaderOperationTable& operations = shaderOperationTable();
  const auto table = blockOf(first)->table;  // a copy: the first block goes last
  int32_t freed = 0;
  // Testing before decrementing lets the unsigned index run from 16 down to 0 without wrapping.
  for (size_t i = table.size(); i-- > 0;) {
    SSMIR* instance = table[i];
    if (instance == nullptr) continue;
    InstanceBlock* block = blockOf(instance);
    // Read before the block is destroyed, since the field ends with it.
    void* start = block->start;
    operations.destroy(*instance);
    block->~InstanceBlock();
    gc::systemDelete(start);
    ++freed;
  }
  return freed;
}

}  // namespace shaders
