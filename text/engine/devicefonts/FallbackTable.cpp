// The fallback lists, the built-in locale lists and the iterator that walks
// them: script list through the locale chain, then the block list through
// the chain again.
#include "text/engine/devicefonts/FallbackTable.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

namespace cts {
namespace {

// Stores fallback font names in lists per script and per block class, each split by locale, and
// walks them lazily. Additions go through addName, which finds or creates the node of a locale and
// appends the name. An iterator keeps one name pending: selectNames finds the next non-empty node,
// and nextFallbackFont hands names out one by one and calls selectNames again when a node runs
// out. Names become fonts only at that point, through the table's resolver. Locale rows are
// compared by address, so keys must be the rows that the locale lookups return.
Status fallbackTableFailure(uint32_t site) {
  return failureCode(site, kFallbackTableComponent, kOutOfMemory);
}

// The first code point of each block class's range, in order; a range ends
// where the next begins, and the last entry ends the table.
struct BlockRange {
  uint32_t start;
  uint8_t blockClass;
};
// A class may own several ranges: 0x370 and 0x1F00 both start class 1. The starts must ascend,
// because fallbackBlockClass searches them by bisection.
constexpr BlockRange kBlockRanges[] = {
    {0x0, 0},      {0x370, 1},    {0x400, 2},    {0x530, 3},    {0x590, 5},    {0x600, 6},    {0x700, 7},
    {0x750, 6},    {0x780, 8},    {0x7C0, 9},    {0x900, 10},   {0x980, 11},   {0xA00, 12},   {0xA80, 13},
    {0xB00, 14},   {0xB80, 15},   {0xC00, 16},   {0xC80, 17},   {0xD00, 18},   {0xD80, 19},   {0xE00, 20},
    {0xE80, 21},   {0xF00, 22},   {0x1000, 23},  {0x10A0, 4},   {0x1100, 24},  {0x1200, 25},  {0x13A0, 26},
    {0x1400, 27},  {0x1680, 28},  {0x16A0, 29},  {0x1700, 30},  {0x1720, 31},  {0x1740, 32},  {0x1760, 33},
    {0x1780, 34},  {0x1800, 35},  {0x1900, 36},  {0x1950, 37},  {0x1980, 38},  {0x19E0, 34},  {0x1A00, 39},
    {0x1B00, 40},  {0x1B80, 41},  {0x1C00, 42},  {0x1C50, 43},  {0x1D00, 0},   {0x1F00, 1},   {0x2000, 44},
    {0x2070, 45},  {0x20D0, 46},  {0x2100, 45},  {0x2190, 46},  {0x2200, 47},  {0x2300, 46},  {0x2440, 48},
    {0x2460, 60},  {0x2500, 46},  {0x27C0, 47},  {0x27F0, 46},  {0x2800, 49},  {0x2900, 46},  {0x2980, 47},
    {0x2B00, 46},  {0x2C00, 50},  {0x2C60, 0},   {0x2C80, 1},   {0x2D00, 4},   {0x2D30, 51},  {0x2D80, 25},
    {0x2DE0, 2},   {0x2E00, 44},  {0x2E80, 52},  {0x2F00, 53},  {0x2FF0, 54},  {0x3000, 55},  {0x3040, 56},
    {0x3100, 57},  {0x3130, 24},  {0x3190, 58},  {0x31A0, 57},  {0x31C0, 59},  {0x31F0, 56},  {0x3200, 24},
    {0x3220, 60},  {0x3260, 24},  {0x3280, 60},  {0x3400, 61},  {0x4DC0, 62},  {0x4E00, 61},  {0xA000, 63},
    {0xA500, 64},  {0xA640, 2},   {0xA700, 65},  {0xA720, 0},   {0xA800, 66},  {0xA840, 67},  {0xA880, 68},
    {0xA900, 69},  {0xA930, 70},  {0xAA00, 71},  {0xAC00, 24},  {0xF900, 61},  {0xFB00, 0},   {0xFB10, 3},
    {0xFB1D, 5},   {0xFB50, 6},   {0xFE10, 72},  {0xFE20, 0},   {0xFE30, 55},  {0xFE70, 6},   {0xFF00, 55},
    {0xFFA0, 24},  {0xFFE0, 55},  {0xFFF0, 73},  {0x10000, 74}, {0x10100, 75}, {0x10190, 45}, {0x101D0, 76},
    {0x10280, 77}, {0x102A0, 78}, {0x10300, 79}, {0x10330, 80}, {0x10380, 81}, {0x103A0, 82}, {0x10400, 83},
    {0x10450, 84}, {0x10480, 85}, {0x10800, 86}, {0x10900, 87}, {0x10920, 88}, {0x10A00, 89}, {0x12000, 90},
    {0x1D000, 91}, {0x1D300, 92}, {0x1D360, 93}, {0x1D400, 47}, {0x1F000, 94}, {0x1F030, 95}, {0x20000, 96},
    {0x110000, 0}};
// The count is 140 ranges plus the terminator. It catches a lost or added row but not one out of
// order.
static_assert(std::size(kBlockRanges) == 141);

// Returns a reference so that addName can replace the head. The index is not checked here;
// addScriptFont and addBlockFont do that first.
FallbackNode*& listHead(FallbackTable* table, bool script, uint32_t index) {
  return script ? table->scripts[index] : table->blocks[index];
}

// Names keep the order in which they were added, and a repeated name is stored again. An
// allocation failure is recorded in the table's status, and the function returns without telling
// the caller.
void addName(FallbackTable* table, FallbackNode*& head, const LocaleRow* locale, FallbackName name) {
  MemoryServices& memory = *table->services;
  FallbackNode* node = head;
  while (node != nullptr && node->locale != locale) node = node->next;
  if (node == nullptr) {
    node = static_cast<FallbackNode*>(
        allocateBlock(memory, sizeof(FallbackNode), table->status, fallbackTableFailure(2)));
    if (node == nullptr) return;
    *node = FallbackNode{locale, nullptr, head};
    // The node is linked before its first name exists. If the name's allocation then fails, the
    // node stays with no names, and selectNames passes over it.
    head = node;
  }
  auto* entry = static_cast<FallbackNameEntry*>(
      allocateBlock(memory, sizeof(FallbackNameEntry), table->status, fallbackTableFailure(3)));
  if (entry == nullptr) return;
  *entry = FallbackNameEntry{name, nullptr};
  // Following the address of each next pointer lets the first name and later ones be appended by
  // the same code.
  FallbackNameEntry** tail = &node->names;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = entry;
}

// Only the pointer and length are taken, so the characters must outlive the table.
FallbackName nameOf(std::u16string_view units) { return FallbackName{units.data(), uint32_t(units.size())}; }

// The list the iterator reads now.
FallbackNode* currentList(const FallbackIterator* it) {
  // A selector below kFallbackScriptCount is itself the script index; the value
  // kFallbackScriptCount means the block list.
  if (it->selector < kFallbackScriptCount) return it->table->scripts[it->selector];
  return it->table->blocks[it->blockClass];
}

// Finds the next names: up the locale chain of the current list; when the
// script list has none, the block list from the starting locale again.
void selectNames(FallbackIterator* it) {
  // If both lists are exhausted, this null remains and marks the end of the iteration.
  it->pending = nullptr;
  // Runs at most twice, once for the script list and once for the block list. Take an ideograph of
  // class 61 with locale zh_TW, a script without a list and the built-in names: the script pass
  // finds nothing, then the block pass stops at the zh_TW node with Heiti TC. A later call reaches
  // the root node, which starts with Times New Roman.
  for (;;) {
    while (it->currentLocale != nullptr) {
      const LocaleRow* locale = it->currentLocale;
      // The locale is advanced before the lookup, so the next call resumes at the parent and does
      // not find the same node again.
      it->currentLocale = UCD_LanguageOnlyLocale(locale);
      FallbackNode* node = currentList(it);
      while (node != nullptr && node->locale != locale) node = node->next;
      if (node != nullptr && node->names != nullptr) {
        it->pending = node->names;
        return;
      }
    }
    // The block list was the one just walked, so nothing is left.
    if (it->selector >= kFallbackScriptCount) return;
    it->selector = kFallbackScriptCount;
    // The script pass has used up the chain; without this reset the block list would be skipped
    // entirely.
    it->currentLocale = it->startLocale;
  }
}

}  // namespace

uint32_t fallbackBlockClass(uint32_t codePoint) {
  // The terminator is left out of the search and serves only as the upper bound checked below.
  const BlockRange* end = std::end(kBlockRanges) - 1;  // the terminator
  // Finds the first range that starts after the code point; the one before it contains it. For
  // 0x3050 that is the range at 0x3100, and the one before, at 0x3040, gives class 56.
  const BlockRange* next = std::upper_bound(std::begin(kBlockRanges), end, codePoint,
                                            [](uint32_t c, const BlockRange& r) { return c < r.start; });
  // Values from 0x110000 up are no code points and fall back to class 0.
  if (next == std::begin(kBlockRanges) || codePoint >= end->start) return 0;
  return (next - 1)->blockClass;
}

const LocaleRow* fallbackLocale(std::string_view locale) {
  const LocaleRow* row = UCD_FindLocale(locale);
  const LocaleRow* root = UCD_FindLocale("");
  // A non-empty name that yields the root row is treated as not found and tried again by its
  // language alone.
  if (row != root || locale.empty()) return row;
  const size_t cut = locale.find_first_of("_-");
  // Only the part before the first separator is kept, so "xx-YY" is looked up again as "xx".
  // Without a separator the root row stands.
  return cut == std::string_view::npos ? row : UCD_FindLocale(locale.substr(0, cut));
}

FallbackTable* newFallbackTable(MemoryServices* services, Status& status, FontResolver* resolver) {
  if (status != 0) return nullptr;
  auto* table = static_cast<FallbackTable*>(
      allocateBlock(*services, sizeof(FallbackTable), status, fallbackTableFailure(1)));
  if (table == nullptr) return nullptr;
  // The block comes uninitialised, so the status and every list head are set here; a null head is
  // an empty list to both the walk and the freeing code.
  table->status = 0;
  table->services = services;
  table->resolver = resolver;
  std::fill(std::begin(table->scripts), std::end(table->scripts), nullptr);
  std::fill(std::begin(table->blocks), std::end(table->blocks), nullptr);
  return table;
}

void addScriptFont(FallbackTable* table, uint32_t script, const LocaleRow* locale, FallbackName name) {
  // The check keeps the index inside the scripts array; a code of 78 or more adds nothing and sets
  // no status.
  if (script >= kFallbackScriptCount) return;
  addName(table, listHead(table, true, script), locale, name);
}

void addBlockFont(FallbackTable* table, uint32_t blockClass, const LocaleRow* locale, FallbackName name) {
  if (blockClass >= kFallbackBlockCount) return;
  addName(table, listHead(table, false, blockClass), locale, name);
}

// The order of the calls is the order of preference, since names are appended. The root list of
// class 44 ends up as Times New Roman, Heiti TC, Heiti SC, Hiragino Kaku Gothic ProN and finally
// Arial Unicode MS.
void installLocaleFonts(FallbackTable* table) {
  const LocaleRow* root = fallbackLocale("");
  // The views are local, but the literals they point to have static storage, so the table can keep
  // their pointers after the return.
  constexpr std::u16string_view kTimes = u"Times New Roman", kUnicode = u"Arial Unicode MS",
                                kThonburi = u"Thonburi", kGothic = u"AppleGothic", kHeitiTC = u"Heiti TC",
                                kHeitiSC = u"Heiti SC", kHeitiJ = u"Heiti J", kHeitiK = u"Heiti K",
                                kHiragino = u"Hiragino Kaku Gothic ProN";
  auto scripts = [&](std::initializer_list<uint32_t> codes,
                     std::initializer_list<std::u16string_view> names) {
    for (uint32_t code : codes)
      for (std::u16string_view name : names) addScriptFont(table, code, root, nameOf(name));
  };
  auto blocks = [&](std::initializer_list<uint32_t> classes, const LocaleRow* locale,
                    std::initializer_list<std::u16string_view> names) {
    for (uint32_t blockClass : classes)
      for (std::u16string_view name : names) addBlockFont(table, blockClass, locale, nameOf(name));
  };

  // Scripts: Arabic, Cyrillic, Greek, Hebrew, Latin; Hangul; Armenian and
  // Georgian; Thai; Lao.
  scripts({1, 13, 20, 26, 35}, {kTimes});
  scripts({23}, {kGothic, kTimes});
  scripts({2, 17}, {kUnicode});
  scripts({60}, {kThonburi, kUnicode});
  scripts({34}, {kUnicode});

  blocks({0, 1, 2, 5, 6}, root, {kTimes});
  blocks({20}, root, {kThonburi, kUnicode});
  blocks({21}, root, {kUnicode});
  blocks({47, 46}, root, {kTimes});

  // The CJK blocks: punctuation, symbols, enclosed forms, kana, CJK
  // punctuation, ideographs and their supplement, radicals.
  for (uint32_t blockClass : {44u, 45u, 46u, 47u, 60u, 56u, 55u, 61u, 96u, 52u}) {
    // Each regional locale gets its own node. A text in one of them tries Heiti TC before the walk
    // reaches the root's general list.
    for (const char* locale : {"zh_HK", "zh_TW", "zh_MO"})
      blocks({blockClass}, fallbackLocale(locale), {kHeitiTC});
    blocks({blockClass}, fallbackLocale("zh_CN"), {kHeitiSC});
    blocks({blockClass}, fallbackLocale("ja"), {kHiragino, kHeitiJ});
    blocks({blockClass}, fallbackLocale("ko"), {kGothic, kHeitiK});
    // The root node serves locales without their own list and also ends the chain of those above,
    // so a font such as Heiti TC can come up twice in one iteration.
    blocks({blockClass}, root, {kTimes, kHeitiTC, kHeitiSC, kHiragino});
  }
  blocks({57}, fallbackLocale("zh_CN"), {kHeitiSC});
  blocks({57}, root, {kHeitiTC});
  blocks({58, 53}, root, {kHiragino});
  // This has to come last: it puts Arial Unicode MS behind the names already listed for these
  // classes. Class 48 has no other name.
  blocks({6, 48, 45, 44, 47, 46, 60}, root, {kUnicode});
}

// Frees names, nodes and then the table, whose arrays hold the list heads. Iterators over the
// table must not be advanced afterwards, as they point into its entries.
void freeFallbackTable(FallbackTable* table, void (*releaseName)(FallbackName name)) {
  if (table == nullptr) return;
  MemoryServices& memory = *table->services;
  auto freeList = [&](FallbackNode* node) {
    while (node != nullptr) {
      // The link is read before the node is released, because the node's memory cannot be read
      // after that.
      FallbackNode* next = node->next;
      for (FallbackNameEntry* entry = node->names; entry != nullptr;) {
        FallbackNameEntry* following = entry->next;
        // The callback runs for every name in the table. If static names from installLocaleFonts
        // are mixed with owned ones, it must tell them apart.
        if (releaseName != nullptr) releaseName(entry->name);
        memory.release(&memory, entry);
        entry = following;
      }
      memory.release(&memory, node);
      node = next;
    }
  };
  for (FallbackNode* head : table->scripts) freeList(head);
  for (FallbackNode* head : table->blocks) freeList(head);
  memory.release(&memory, table);
}

FallbackIterator* newFallbackIterator(FallbackTable* table, uint32_t script, uint32_t character,
                                      const LocaleRow* locale, Status& status) {
  if (status != 0) return nullptr;
  auto* it = static_cast<FallbackIterator*>(
      allocateBlock(*table->services, sizeof(FallbackIterator), status, fallbackTableFailure(4)));
  if (it == nullptr) return nullptr;
  it->services = table->services;
  // The iterator keeps the address of the caller's status, so that variable must live as long as
  // fonts are asked for.
  it->status = &status;
  it->table = table;
  // A script code beyond the lists becomes kFallbackScriptCount, so the walk starts directly in
  // the block list.
  it->selector = std::min(script, kFallbackScriptCount);
  it->blockClass = fallbackBlockClass(character);
  it->pending = nullptr;
  // Without a locale the walk covers the root lists only.
  it->startLocale = locale != nullptr ? locale : fallbackLocale("");
  it->currentLocale = it->startLocale;
  // Loading the first names now lets hasFallbackFont answer correctly before any font has been
  // requested.
  selectNames(it);
  return it;
}

// Reading pending is enough, because nextFallbackFont loads the following names before it returns.
bool hasFallbackFont(FallbackIterator* iterator) { return iterator->pending != nullptr; }

ZVS_FCM_Font_* nextFallbackFont(FallbackIterator* iterator) {
  FallbackNameEntry* entry = iterator->pending;
  if (entry == nullptr) return nullptr;
  // The iterator moves on before the lookup, so a name that resolves to no font is not tried again
  // and the caller can simply ask for the next one.
  iterator->pending = entry->next;
  if (iterator->pending == nullptr) selectNames(iterator);
  FontResolver* resolver = iterator->table->resolver;
  // A failure during the lookup goes to the status given when the iterator was made, not to the
  // table's own.
  return resolver->fontLookup(resolver, 0, *iterator->status, entry->name);
}

void freeFallbackIterator(FallbackIterator* iterator) {
  // Uses the iterator's own copy of the services pointer, so the table is not read here.
  if (iterator != nullptr) iterator->services->release(iterator->services, iterator);
}

}  // namespace cts
