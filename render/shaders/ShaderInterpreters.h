// Interpreter instances made and freed as a set: one instance for a run on
// the calling thread, or 17 (the first and 16 more) for a run that the
// interpreter splits into parallel parts. Each instance lives in a block of
// non-collected memory of its own, 16-byte aligned, beside the set's table.
//
// Invariants: a set is made, used and freed by one thread; a worker thread
// makes its own single set. The only state shared between threads is the
// table of plain operations, filled once by whichever thread gets there
// first and constant after that.
#pragma once

#include <cstdint>
#include <span>

#include "render/shaders/SSMIR.h"

namespace shaders {

// The plain operations of an instance, called through function pointers so
// that one table serves every instance of the process.
struct ShaderOperationTable {
  void (*run)(SSMIR& instance, int32_t width, int32_t rows, int32_t lanes) = nullptr;
  void (*destroy)(SSMIR& instance) = nullptr;
};

// The table, filled on first use (safe when several threads first ask at
// once).
const ShaderOperationTable& shaderOperationTable();
// How many times the table was filled in this process (1 once any set was
// made), for the checks that it is filled once.
int32_t shaderOperationTableFills();

// Makes 17 instances when parallel, else 1, each over program and inputs
// (handed unchanged to every instance); answers the first, whose instance
// table lists them all (entry 0 the first itself, entries past the set
// empty). An allocation failure takes the non-collected allocator's path.
SSMIR* createShaderInterpreters(std::span<const ShaderInstruction> program,
                                std::span<const ShaderInputDescriptor, SSMIR::kInputs> inputs, bool parallel);

// Destroys the set that first heads, the further instances before the first,
// and frees their blocks; answers the number of blocks freed (0 for null).
int32_t destroyShaderInterpreters(SSMIR* first);

}  // namespace shaders
