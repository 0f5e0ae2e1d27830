// The charset table over the generated row list (see the header).
#include "classic/values/CharsetTable.h"

#include <cstring>

#include "classic/values/CharsetRows.inc"

namespace classic {

namespace {

// Calls visit(codePage, name) for every row in list order until it returns false.
template <typename Visit>
void forEachRow(Visit visit) {
  // Each row is a two-byte code page, high byte first, then a zero-terminated name. A code page of
  // 0 ends the list, so no real row may carry that number.
  const unsigned char* row = kCharsetRows;
  for (;;) {
    int codePage = (row[0] << 8) | row[1];
    if (codePage == 0) return;
    const char* name = reinterpret_cast<const char*>(row + 2);
    if (!visit(codePage, name)) return;
    // Steps over the two number bytes, the name and its terminator: a five-letter name takes 8
    // bytes.
    row += 2 + std::strlen(name) + 1;
  }
}

}  // namespace

void buildCharsetTable(std::unique_ptr<player::VarHashTable>& cell) {
  auto table = std::make_unique<player::VarHashTable>(15, 0);
  forEachRow([&](int codePage, const char* name) {
    table->insert(name, static_cast<uintptr_t>(codePage));
    return true;
  });
  // The cell is replaced only once the new table is complete.
  cell = std::move(table);
}

int charsetToCodePage(const player::VarHashTable* table, const char* name) {
  uintptr_t codePage = 0;
  if (!table || !name || !table->lookup(name, &codePage)) return -1;
  return static_cast<int>(codePage);
}

const char* codePageToCharset(const player::VarHashTable* table, int codePage) {
  if (!table) return nullptr;
  // The table only decides whether there is an answer; the name itself comes from the rows.
  return CharsetTableNames().charsetName(codePage, 0);
}

int charsetRowCount() { return kCharsetRowCount; }

const char* CharsetTableNames::charsetName(int codePage, int index) const {
  const char* found = nullptr;
  forEachRow([&](int rowCodePage, const char* name) {
    // The countdown runs only on rows of the wanted code page, so index 1 skips the first match
    // and takes the second.
    if (rowCodePage == codePage && index-- == 0) found = name;
    return found == nullptr;
  });
  return found;
}

bool isUtf16CodePage(int codePage) { return platform::isUtf16CodePage(codePage); }

char16_t* copyUtf16ForCodePage(const char16_t* units, int codePage) {
  return platform::copyUtf16Units(units, codePage == kCodePageUtf16BE);
}

}  // namespace classic
