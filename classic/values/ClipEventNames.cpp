// Handler names to clip-event indexes (see the header).
#include "classic/values/ClipEventNames.h"

#include "classic/values/ScriptNameHashTable.h"

namespace classic {

// Compares canonical name pointers in table order and lets the first match decide.
int32_t clipEventIndexOfName(std::span<const uintptr_t, kClipEventNameCount> names, const ScriptAtom& name) {
  const StringRep16* wanted = canonicalName(ScriptNameHashTable::nameOfAtom(name));
  if (!wanted) return -1;
  for (size_t i = 0; i < names.size(); ++i) {
    const StringRep16* entry = ScriptNameHashTable::nameOfAtom(ScriptAtom{names[i]});
    if (canonicalName(entry) != wanted) continue;
    // A match at 17 or from 19 on ends the search with -1; later entries are not tried.
    return i <= 16 || i == 18 ? static_cast<int32_t>(i) : -1;
  }
  return -1;
}

}  // namespace classic
