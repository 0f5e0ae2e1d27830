// The virtual machine's error index and English texts, both expanded from
// ErrorList.h, and the search of the index. The texts are byte-exact:
// callers and tests compare them whole, placeholders %1, %2 and %3 included.
#include "vm/core/errors/ErrorMessages.h"

#include "vm/core/runtime/AvmCore.h"

namespace velmora {

const ErrorIndexEntry kVmErrorIndex[kVmErrorCount + 1] = {
#define VM_ERROR(name, id, text) {name, errorTextIndexOf(kVmErrorIds, name)},
#include "vm/core/errors/ErrorList.h"
#undef VM_ERROR
    {0, 0},
};

const char* const kVmErrorTexts[kVmMessageLanguageCount * kVmErrorCount] = {
#define VM_ERROR(name, id, text) text,
#include "vm/core/errors/ErrorList.h"
#undef VM_ERROR
};

int32_t findErrorIndex(int32_t id, const ErrorIndexEntry* index, uint32_t count) {
  int32_t low = 0;
  int32_t high = static_cast<int32_t>(count) - 1;
  while (low <= high) {
    const int32_t middle = low + (high - low) / 2;
    if (index[middle].id == id) return middle;
    if (id < index[middle].id) high = middle - 1;
    else low = middle + 1;
  }
  return -1;
}

String* findErrorText(AvmCore* core, int32_t id, const ErrorIndexEntry* index, const char* const* bank,
                      uint32_t count) {
  const int32_t at = findErrorIndex(id, index, count);
  if (at < 0) return nullptr;
  return core->newStringFromUtf8WithLength(bank[index[at].textIndex]);
}

}  // namespace velmora
