// The classic "System.privateBytes" getter: the process's private memory
// in bytes, the clean and dirty private pages of every memory region
// (Private_Clean plus Private_Dirty of the kernel's smaps_rollup summary).
#pragma once

#include <cstdint>
#include <string_view>

namespace classic {

class ScriptObject;

// The private bytes a smaps_rollup text reports (kB lines times 1024); 0
// when it holds neither line. Lines are read within the text's bounds.
uint64_t privateBytesOfRollup(std::string_view rollup);
// This process's private bytes, 0 when the summary cannot be read.
uint64_t processPrivateBytes();
// The native getter: the number into the call's result unless a result
// is set already.
void privateBytesGetter(ScriptObject* function, void* call);

}  // namespace classic
