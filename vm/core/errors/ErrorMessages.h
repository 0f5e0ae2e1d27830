// The virtual machine's error ids and message table: the ErrorId enum, an
// index of {id, text index} pairs sorted by ascending id and one bank of
// NUL-terminated UTF-8 texts per message language (the text of a pair is at
// language * count + text index), and the bisection search shared with the
// player's own table. All of it is made from the one list in ErrorList.h.
//
// Invariant: the index is strictly ascending by id (the search depends on
// it; checked at compile time) and every text index is below the count. The
// tables are constant data shared by all cores.
#pragma once

#include <cstdint>
#include <iterator>

namespace velmora {

// Every error the virtual machine raises, by name; the value is the id
// that scripts see.
enum ErrorId : int32_t {
#define VM_ERROR(name, id, text) name = id,
#include "vm/core/errors/ErrorList.h"
#undef VM_ERROR
};

// The ids in list order: the position of an id here is its text index.
inline constexpr ErrorId kVmErrorIds[] = {
#define VM_ERROR(name, id, text) name,
#include "vm/core/errors/ErrorList.h"
#undef VM_ERROR
};

// Whether an error list's ids ascend strictly (every list checks it at
// compile time; the search bisects).
template <class Id>
constexpr bool errorIdsAscend(const Id* ids, uint32_t count) {
  for (uint32_t i = 1; i < count; ++i) {
    if (ids[i - 1] >= ids[i]) return false;
  }
  return true;
}

// The position of id in an error list's ids, which is also the position of
// its text in each language bank.
template <class Id>
constexpr uint32_t errorTextIndexOf(const Id* ids, Id id) {
  uint32_t at = 0;
  while (ids[at] != id) ++at;
  return at;
}
static_assert(errorIdsAscend(kVmErrorIds, std::size(kVmErrorIds)),
              "ErrorList.h must list its ids in ascending order");

class AvmCore;
class String;

struct ErrorIndexEntry {
  int32_t id;
  uint32_t textIndex;
};

constexpr uint32_t kVmErrorCount = std::size(kVmErrorIds);
constexpr uint32_t kVmMessageLanguageCount = 1;

// The pairs, followed by a {0, 0} pair that the search never reads.
extern const ErrorIndexEntry kVmErrorIndex[kVmErrorCount + 1];
extern const char* const kVmErrorTexts[kVmMessageLanguageCount * kVmErrorCount];

// The position of id among the count sorted pairs, or -1.
[[nodiscard]] int32_t findErrorIndex(int32_t id, const ErrorIndexEntry* index, uint32_t count);

// The text of id as a new String decoded from the UTF-8 of bank (the count
// texts of one language), or null when the id is absent.
[[nodiscard]] String* findErrorText(AvmCore* core, int32_t id, const ErrorIndexEntry* index,
                                    const char* const* bank, uint32_t count);

}  // namespace velmora
