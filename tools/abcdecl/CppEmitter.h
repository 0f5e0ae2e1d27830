// Writes the generated C++ header and source of a built block.
// Invariant: the header is all a hand-written method file needs: indexes by
// name, the C++ type of every method, and the one declaration of each method
// function (in the block's namespace Methods), so that a definition with any
// other signature does not compile. A split header says the same in parts: a
// file that includes only the parts it uses sees the same declarations.
#pragma once

#include "BlockBuilder.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace abcdecl {

// One part of a split header: the names, method types and method
// declarations that one declaration file gives.
struct HeaderPart {
  std::string declFile;  // as the declarations' positions name it
  std::string include;   // how the whole header includes the part
};

struct EmitOptions {
  std::string blockName;              // C++ namespace velmora::abc::<blockName>
  std::string headerInclude;          // how the source includes the header
  std::vector<std::string> includes;  // headers every natives source includes
  // The header that defines each native type: a natives source includes
  // those of the types it names (with none known, it includes `includes`).
  std::map<std::string, std::string> typeHeaders;
  bool movie = false;
  // The native tables go to a source of their own (emitNativesSource),
  // compiled with the library above the block that defines the native
  // types; the includes then serve that source alone.
  bool separateNatives = false;
  // With natives parts the native source's member rows name entries that
  // emitNativesPart writes, spread over this many sources of about the same
  // size, so that they compile in parallel and each includes only its
  // members' classes.
  size_t nativeParts = 0;
  // With parts the header is split: a common part (counts, the names that
  // several declaration files give, the lists and the tables'
  // declarations), one part per declaration file, and the whole header
  // including them all with the list of natives.
  std::vector<HeaderPart> parts;
  std::string commonInclude;  // how the parts and the whole header include the common part
};

std::string emitHeader(const BuiltBlock& block, const EmitOptions& options);
// The parts of a split header (options.parts): the common part, then the
// parts in options.parts' order.
std::string emitCommonHeader(const BuiltBlock& block, const EmitOptions& options);
std::string emitPartHeader(const BuiltBlock& block, const HeaderPart& part, const EmitOptions& options);
std::string emitSource(const BuiltBlock& block, const std::array<uint8_t, 20>& digest,
                       const EmitOptions& options);
std::string emitNativesSource(const BuiltBlock& block, const EmitOptions& options);
// Natives part `index` of options.nativeParts.
std::string emitNativesPart(const BuiltBlock& block, size_t index, const EmitOptions& options);

}  // namespace abcdecl
