// Writes the generated C++ header and source of a built block.
// Invariant: the header is all a hand-written method file needs: indexes by
// name, the C++ type of every method, and the one declaration of each method
// function (a static member of the block's Methods struct), so that a
// definition with any other signature does not compile.
#pragma once

#include "BlockBuilder.h"

#include <array>
#include <string>
#include <vector>

namespace abcdecl {

struct EmitOptions {
  std::string blockName;              // C++ namespace velmora::abc::<blockName>
  std::string headerInclude;          // how the source includes the header
  std::vector<std::string> includes;  // headers that declare the native types
  bool movie = false;
  // The native tables go to a source of their own (emitNativesSource),
  // compiled with the library above the block that defines the native
  // types; the includes then serve that source alone.
  bool separateNatives = false;
};

std::string emitHeader(const BuiltBlock& block, const EmitOptions& options);
std::string emitSource(const BuiltBlock& block, const std::array<uint8_t, 20>& digest,
                       const EmitOptions& options);
std::string emitNativesSource(const BuiltBlock& block, const EmitOptions& options);

}  // namespace abcdecl
