// The table from charset names (as web content names encodings) to Windows
// code-page numbers and back, and the two helpers of the UTF-16 code pages.
//
// Invariant: the table is built once from the constant row list, in list
// order, with names compared ignoring ASCII case; a repeated name repeats
// its number, so the order of insertion does not change any answer. The
// reverse lookup walks the row list, so it answers the first name listed.
#pragma once

#include <cstdint>
#include <memory>

#include "player/util/CodePages.h"
#include "player/util/HashTable.h"

namespace classic {

inline constexpr int kCodePageUtf16LE = platform::kCodePageUtf16LE;
inline constexpr int kCodePageUtf16BE = platform::kCodePageUtf16BE;
inline constexpr int kCodePageUtf8 = 65001;

void buildCharsetTable(std::unique_ptr<player::VarHashTable>& cell);
// The code page of a name, -1 when unknown or when the table is not built.
int charsetToCodePage(const player::VarHashTable* table, const char* name);
// The first name listed for the code page, null when none (or no table).
const char* codePageToCharset(const player::VarHashTable* table, int codePage);
// The number of names in the row list.
int charsetRowCount();

// The row list's names of each code page, in list order, for the
// platform's code-page converters.
class CharsetTableNames : public platform::CharsetNames {
 public:
  const char* charsetName(int codePage, int index) const override;
};

bool isUtf16CodePage(int codePage);
// New 16-bit text: the units up to their 0, each byte-swapped for 1201.
char16_t* copyUtf16ForCodePage(const char16_t* units, int codePage);

}  // namespace classic
