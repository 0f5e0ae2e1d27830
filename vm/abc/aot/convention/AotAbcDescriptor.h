// The records that tie a stored byte-code block to its compiled code: the
// descriptor, the method table and activation-initializer table, the native
// method and native class tables, the binding a parse goes through, and the
// no-body stub with its completeness report. Invariant: every table is
// indexed by the block's own method (or class) numbers and has exactly as many
// entries as the block has methods (or classes); a descriptor is constant data
// and changes only through the cells it points to.
#pragma once

#include "base/Check.h"
#include "vm/abc/aot/convention/AotEntryAdapter.h"
#include "vm/abc/aot/convention/AotTypes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

// One compiled function with the adapter made from its C++ type. Both are
// null where the method has no compiled function (natives, interface methods).
struct AotMethodEntry {
  AotFunction function;
  AotEntryAdapter adapter;
};

// The compiled functions of one block by method number.
struct AotMethodTable {
  const AotMethodEntry* entries;
  uint32_t count;

  bool isCompiled(uint32_t method) const { return method < count && entries[method].function != nullptr; }
};

// Per method, the function that gives a new activation object its initial
// slot values (receiver: the activation); null where a method has none.
struct AotActivationInitTable {
  const AotMethodEntry* entries;
  uint32_t count;

  const AotMethodEntry* find(uint32_t method) const {
    return method < count && entries[method].function ? &entries[method] : nullptr;
  }
};

// A native method: its handler, the adjustment word (bit 0 marks a virtual
// handler; 0 for every handler of this build), the thunk that calls it from a
// call block, and its method number. Tables end with {null, 0, null, -1}.
struct AotNativeMethodEntry {
  AotFunction handler;
  intptr_t adjustment;
  AotEntryAdapter thunk;
  int32_t methodId;
};

// A native class: creator of its class object, class number, and the sizes
// and slot starts of its native class object and native instance (0 where a
// side has no native type or no slot area). Tables end with class id -1.
struct AotNativeClassEntry {
  AotFunction creator;
  int32_t classId;
  uint16_t classSize;
  uint16_t classSlotOffset;
  uint16_t instanceSize;
  uint16_t instanceSlotOffset;
};

// Where the ActionScript slots of a native type begin: after its native
// fields, unless the type says otherwise with a static kAotSlotOffset.
template <class T>
constexpr uint16_t aotSlotOffset() {
  if constexpr (requires { T::kAotSlotOffset; }) return T::kAotSlotOffset;
  else return uint16_t(sizeof(T));
}

// Debug-information record of one method (the stored descriptors of this
// build have none: their pointer is null).
struct AotDebugInfo {
  uint32_t localNameCount;
  uint32_t scopeDepthSpan;
  uint32_t sourceFileName;
  const uint32_t* localNames;
  uint32_t lineCount;
  const uint32_t* lines;
};

struct AotAbcDescriptor {
  uint8_t digest[20];       // SHA-1 of the stored block, matched against a stub
  const uint8_t* abcBytes;  // the stored block
  uint32_t abcLength;
  const AotDebugInfo* debugInfo;  // one per method, or null
  AotMethodTable methodTable;     // count equals the block's method count
  void** scriptCells;             // one zeroed word per script: its Traits
  void** activationCells;         // one zeroed word per method: its activation Traits
  AotActivationInitTable activationInitTable;
  // Beyond the stored record's fields: what the generated code also provides.
  uint32_t classCount;
  uint32_t scriptCount;
  const char* const* methodNames;  // display name of each method, for reports
};

// The record through which a block is parsed with its natives and compiled
// code; built on the stack by whoever starts the parse.
struct AotBinding {
  AvmCore* core;
  const uint8_t* abcBytes;
  uint32_t abcLength;
  const AotNativeMethodEntry** nativeMethods;  // by method number, null where none
  const AotNativeClassEntry** nativeClasses;   // by class number, null where none
  uint32_t nativeMethodCount;
  uint32_t nativeClassCount;
  const AotAbcDescriptor* descriptor;
  AotMethodTable methodTable;
};

// The function and adapter every method without a C++ body is bound to. The
// run time recognises the adapter and raises its own error before calling
// it; a direct call ends the process with a message naming no method, which
// is a fault of the caller.
inline void aotNoBodyFunction() {}

inline AotWord aotNoBodyAdapter(AotFunction, const AotWord*) {
  PLUMO_FATAL("compiled method without a C++ body was called");
}

inline constexpr AotMethodEntry kAotNoBodyEntry = {&aotNoBodyFunction, &aotNoBodyAdapter};

inline bool aotIsNoBody(const AotMethodEntry& e) { return e.adapter == &aotNoBodyAdapter; }

// Method numbers bound to the no-body stub, compiled and native alike, in order.
inline std::vector<uint32_t> aotMethodsWithoutBody(const AotAbcDescriptor& d,
                                                   const AotNativeMethodEntry* natives) {
  std::vector<bool> stub(d.methodTable.count, false);
  for (uint32_t i = 0; i < d.methodTable.count; ++i) stub[i] = aotIsNoBody(d.methodTable.entries[i]);
  for (const AotNativeMethodEntry* n = natives; n && n->methodId >= 0; ++n)
    if (n->thunk == &aotNoBodyAdapter && uint32_t(n->methodId) < stub.size()) stub[n->methodId] = true;
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < stub.size(); ++i)
    if (stub[i]) out.push_back(i);
  return out;
}

// One line per method bound to the stub: "#<number> <display name>".
inline std::string aotCompletenessReport(const AotAbcDescriptor& d, const AotNativeMethodEntry* natives) {
  std::string out;
  for (uint32_t i : aotMethodsWithoutBody(d, natives)) {
    out += "#" + std::to_string(i) + " ";
    out += d.methodNames ? d.methodNames[i] : "?";
    out += "\n";
  }
  return out;
}

// The same methods grouped by the definition that owns them, one line each
// in order of first appearance: "<owner> (<count>): #<n> <member>, ...".
// The owner is the display name before its "/" (members) or "$" (class and
// script initializers); a package function is owned by its package.
inline std::string aotCompletenessReportByClass(const AotAbcDescriptor& d,
                                                const AotNativeMethodEntry* natives) {
  std::vector<std::pair<std::string, std::string>> groups;  // owner, its members' text
  std::vector<uint32_t> counts;
  for (uint32_t i : aotMethodsWithoutBody(d, natives)) {
    std::string name = d.methodNames ? d.methodNames[i] : "?";
    size_t cut = name.find_first_of("/$");
    size_t skip = 1;
    if (cut == std::string::npos) {
      cut = name.rfind("::");
      skip = 2;
    }
    std::string owner = cut == std::string::npos ? std::string() : name.substr(0, cut);
    std::string member = cut == std::string::npos ? name : name.substr(cut + skip);
    size_t g = 0;
    while (g < groups.size() && groups[g].first != owner) ++g;
    if (g == groups.size()) {
      groups.emplace_back(owner, std::string());
      counts.push_back(0);
    }
    groups[g].second += (counts[g]++ ? ", #" : "#") + std::to_string(i) + " " + member;
  }
  std::string out;
  for (size_t g = 0; g < groups.size(); ++g)
    out += (groups[g].first.empty() ? "(no package)" : groups[g].first) + " (" + std::to_string(counts[g]) +
           "): " + groups[g].second + "\n";
  return out;
}

}  // namespace velmora
