// Resolving device font names through fontconfig and reading their tables
// with FreeType.
#include "host/fonts/DeviceFontService.h"

#include FT_TRUETYPE_TABLES_H

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <memory>

#include "base/UnicodeUtils.h"
#include "text/engine/devicefonts/FallbackTable.h"

namespace host {
namespace {

// The phone's families and PostScript names, each to the font that stands
// in for it. Families map to their regular style; the family table
// (cts::mapFamilyName) turns a family with a style into a PostScript name.
constexpr DeviceFontAlias kAliases[] = {
    {"American Typewriter", "NotoSerif-Regular"},
    {"AmericanTypewriter", "NotoSerif-Regular"},
    {"AmericanTypewriter-Bold", "NotoSerif-Bold"},
    {"AppleGothic", "NotoSansCJKkr-Regular"},
    {"Arial", "LiberationSans"},
    {"ArialMT", "LiberationSans"},
    {"Arial-BoldMT", "LiberationSans-Bold"},
    {"Arial-ItalicMT", "LiberationSans-Italic"},
    {"Arial-BoldItalicMT", "LiberationSans-BoldItalic"},
    {"Arial Hebrew", "NotoSansHebrew-Regular"},
    {"ArialHebrew", "NotoSansHebrew-Regular"},
    {"ArialHebrew-Bold", "NotoSansHebrew-Bold"},
    {"Arial Rounded MT Bold", "LiberationSans-Bold"},
    {"ArialRoundedMTBold", "LiberationSans-Bold"},
    {"Arial Unicode MS", "NotoSans-Regular"},
    {"ArialUnicodeMS", "NotoSans-Regular"},
    {"Courier", "LiberationMono"},
    {"Courier-Bold", "LiberationMono-Bold"},
    {"Courier-Oblique", "LiberationMono-Italic"},
    {"Courier-BoldOblique", "LiberationMono-BoldItalic"},
    {"Courier New", "LiberationMono"},
    {"CourierNewPSMT", "LiberationMono"},
    {"CourierNewPS-BoldMT", "LiberationMono-Bold"},
    {"CourierNewPS-ItalicMT", "LiberationMono-Italic"},
    {"CourierNewPS-BoldItalicMT", "LiberationMono-BoldItalic"},
    {"DB LCD Temp", "LiberationMono-Bold"},
    {"DBLCDTempBlack", "LiberationMono-Bold"},
    {"Geeza Pro", "NotoNaskhArabic-Regular"},
    {"GeezaPro", "NotoNaskhArabic-Regular"},
    {"GeezaPro-Bold", "NotoNaskhArabic-Bold"},
    {"Georgia", "NotoSerif-Regular"},
    {"Georgia-Bold", "NotoSerif-Bold"},
    {"Georgia-Italic", "NotoSerif-Italic"},
    {"Georgia-BoldItalic", "NotoSerif-BoldItalic"},
    {"Heiti J", "NotoSansCJKjp-Regular"},
    {"STHeitiJ-Light", "NotoSansCJKjp-Regular"},
    {"STHeitiJ-Medium", "NotoSansCJKjp-Bold"},
    {"Heiti K", "NotoSansCJKkr-Regular"},
    {"STHeitiK-Light", "NotoSansCJKkr-Regular"},
    {"STHeitiK-Medium", "NotoSansCJKkr-Bold"},
    {"Heiti SC", "NotoSansCJKsc-Regular"},
    {"STHeitiSC-Light", "NotoSansCJKsc-Regular"},
    {"STHeitiSC-Medium", "NotoSansCJKsc-Bold"},
    {"Heiti TC", "NotoSansCJKtc-Regular"},
    {"STHeitiTC-Light", "NotoSansCJKtc-Regular"},
    {"STHeitiTC-Medium", "NotoSansCJKtc-Bold"},
    {"Helvetica", "LiberationSans"},
    {"Helvetica-Bold", "LiberationSans-Bold"},
    {"Helvetica-Oblique", "LiberationSans-Italic"},
    {"Helvetica-BoldOblique", "LiberationSans-BoldItalic"},
    {"Helvetica Neue", "LiberationSans"},
    {"HelveticaNeue", "LiberationSans"},
    {"HelveticaNeue-Bold", "LiberationSans-Bold"},
    {"Hiragino Kaku Gothic ProN", "NotoSansCJKjp-Regular"},
    {"HiraKakuProN-W3", "NotoSansCJKjp-Regular"},
    {"HiraKakuProN-W6", "NotoSansCJKjp-Bold"},
    {"Marker Felt", "NotoSans-Regular"},
    {"MarkerFelt-Thin", "NotoSans-Regular"},
    {"MarkerFelt-Wide", "NotoSans-Bold"},
    {"Thonburi", "NotoSansThai-Regular"},
    {"Thonburi-Bold", "NotoSansThai-Bold"},
    {"Times New Roman", "LiberationSerif"},
    {"TimesNewRomanPSMT", "LiberationSerif"},
    {"TimesNewRomanPS-BoldMT", "LiberationSerif-Bold"},
    {"TimesNewRomanPS-ItalicMT", "LiberationSerif-Italic"},
    {"TimesNewRomanPS-BoldItalicMT", "LiberationSerif-BoldItalic"},
    {"Trebuchet MS", "NotoSans-Regular"},
    {"TrebuchetMS", "NotoSans-Regular"},
    {"TrebuchetMS-Bold", "NotoSans-Bold"},
    {"TrebuchetMS-Italic", "NotoSans-Italic"},
    {"Trebuchet-BoldItalic", "NotoSans-BoldItalic"},
    {"Verdana", "NotoSans-Regular"},
    {"Verdana-Bold", "NotoSans-Bold"},
    {"Verdana-Italic", "NotoSans-Italic"},
    {"Verdana-BoldItalic", "NotoSans-BoldItalic"},
};

// Frees the pattern when its owner leaves scope, so bestMatch and familyNames can return early
// without leaking it.
struct PatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// fontconfig's best match for one property, or null.
Pattern bestMatch(FcConfig* config, const char* property, const std::string& value) {
  Pattern pattern(FcPatternCreate());
  if (!pattern ||
      !FcPatternAddString(pattern.get(), property, reinterpret_cast<const FcChar8*>(value.c_str())))
    return nullptr;
  // The configuration's rules run first, then the defaults fill what is still unset. fontconfig
  // expects both on a pattern before FcFontMatch, whose choice is otherwise not the configured
  // one.
  if (!FcConfigSubstitute(config, pattern.get(), FcMatchPattern)) return nullptr;
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  Pattern match(FcFontMatch(config, pattern.get(), &result));
  if (result != FcResultMatch) return nullptr;
  return match;
}

// Whether one of the match's values of the property is the name: PostScript
// names exactly, families as fontconfig compares them (ignoring case).
bool hasValue(FcPattern* match, const char* property, const std::string& name, bool ignoreCase) {
  // Asks for values by index until fontconfig reports there is none. A font may list its family in
  // several languages, so a match on a later value counts as much as one on the first.
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(match, property, i, &value) == FcResultMatch; ++i) {
    const auto* wanted = reinterpret_cast<const FcChar8*>(name.c_str());
    if (ignoreCase ? FcStrCmpIgnoreCase(value, wanted) == 0 : FcStrCmp(value, wanted) == 0) return true;
  }
  return false;
}

// The file string belongs to the pattern, so it is copied into the Location before the caller's
// Pattern is destroyed. A match without a file gives no result; one without an index is taken as
// face 0.
std::optional<DeviceFontService::Location> locationOf(FcPattern* match) {
  FcChar8* file = nullptr;
  int index = 0;
  if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
  if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  return DeviceFontService::Location{reinterpret_cast<const char*>(file), index};
}

std::string narrowName(std::u16string_view name) {
  // A UTF-16 unit takes at most three bytes in UTF-8, so a quarter of INT32_MAX units (536870911)
  // needs at most 1610612733 bytes and the byte count still fits an int32_t.
  const int32_t count = int32_t(std::min<size_t>(name.size(), INT32_MAX / 4));
  // The first call has no destination and only measures; the second must write exactly that many
  // bytes, or the name is given up as empty, which match() treats as not found.
  const int32_t needed = base::utf16ToUtf8(name.data(), count, nullptr, 0, true);
  if (needed <= 0) return {};
  std::string bytes(size_t(needed), '\0');
  if (base::utf16ToUtf8(name.data(), count, reinterpret_cast<uint8_t*>(bytes.data()), needed, true) != needed)
    return {};
  return bytes;
}

// The whole file, mapped read-only; null when it cannot be.
void* mapFile(const std::string& path, size_t* size) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  struct stat status {};
  void* bytes = nullptr;
  // An empty file is turned away here because mmap refuses a length of zero. The size is
  // meaningful only when the returned pointer is not null.
  if (fstat(descriptor, &status) == 0 && status.st_size > 0) {
    bytes = mmap(nullptr, size_t(status.st_size), PROT_READ, MAP_PRIVATE, descriptor, 0);
    if (bytes == MAP_FAILED) bytes = nullptr;
    *size = size_t(status.st_size);
  }
  // The mapping stays valid after its descriptor is closed, so no descriptor is held while faces
  // are open.
  close(descriptor);
  return bytes;
}

}  // namespace

std::span<const DeviceFontAlias> deviceFontAliases() { return kAliases; }

DeviceFontService::DeviceFontService(FcConfig* config) {
  if (config != nullptr) {
    m_config = config;
    m_ownsConfig = true;
  } else {
    // FcInitLoadConfigAndFonts returns a configuration the caller must destroy, so both branches
    // end in ownership. The flag stays false only when loading failed, which also makes ready()
    // false.
    m_config = FcInitLoadConfigAndFonts();
    m_ownsConfig = m_config != nullptr;
  }
  if (FT_Init_FreeType(&m_library) != 0) m_library = nullptr;
}

DeviceFontService::~DeviceFontService() {
  // FreeType goes first: closing the library closes faces still open, and their streams call
  // streamClosed, which erases from m_mappedFiles. The map is a member, so it is still alive while
  // this body runs.
  if (m_library != nullptr) FT_Done_FreeType(m_library);
  if (m_ownsConfig) FcConfigDestroy(m_config);
}

std::optional<DeviceFontService::Location> DeviceFontService::resolve(std::u16string_view name) const {
  if (!ready() || name.empty()) return std::nullopt;
  const std::lock_guard<std::mutex> lock(m_resolvedLock);
  // The entry starts as an empty result and keeps it when match() finds nothing, so a missing font
  // is remembered too. The lock is held through the match, so two threads asking for the same new
  // name do not both query fontconfig.
  const auto [entry, added] = m_resolved.try_emplace(std::u16string(name));
  if (added) entry->second = match(name);
  return entry->second;
}

std::optional<DeviceFontService::Location> DeviceFontService::match(std::u16string_view name) const {
  const std::string narrow = narrowName(name);
  // The name goes to fontconfig as a C string, so an embedded NUL would cut it short and could
  // make a different, shorter name resolve.
  if (narrow.empty() || narrow.find('\0') != std::string::npos) return std::nullopt;

  const DeviceFontAlias* end = std::end(kAliases);
  const DeviceFontAlias* alias =
      std::find_if(std::begin(kAliases), end, [&](const DeviceFontAlias& a) { return a.name == narrow; });
  const std::string postScript = alias != end ? std::string(alias->postScriptName) : narrow;
  if (Pattern match = bestMatch(m_config, FC_POSTSCRIPT_NAME, postScript))
    if (hasValue(match.get(), FC_POSTSCRIPT_NAME, postScript, false)) return locationOf(match.get());
  if (alias != end) return std::nullopt;  // the stand-in is not installed
  if (Pattern match = bestMatch(m_config, FC_FAMILY, narrow))
    if (hasValue(match.get(), FC_FAMILY, narrow, true)) return locationOf(match.get());
  return std::nullopt;
}

cts::DevicePlatformFont* DeviceFontService::openFont(std::u16string_view name) {
  const std::optional<Location> location = resolve(name);
  if (!location) return nullptr;
  return openAt(location->file, location->index);
}

cts::DevicePlatformFont* DeviceFontService::openCopy(const cts::DevicePlatformFont& font) {
  return openAt(font.file, font.index);
}

bool DeviceFontService::openMappedFace(const std::string& file, int index, FT_Face* face) {
  // The stream keeps a pointer to this entry. An unordered_map leaves its elements in place when
  // it grows, so the pointer holds while other files are added, until the entry is erased.
  MappedFile& mapped = m_mappedFiles[file];
  if (mapped.bytes == nullptr) {
    mapped = MappedFile{this, file, nullptr, 0, 0};
    mapped.bytes = mapFile(file, &mapped.size);
    if (mapped.bytes == nullptr) {
      // The lookup above has already created the entry, so a failed mapping removes it again; an
      // entry left in the map therefore has bytes.
      m_mappedFiles.erase(file);
      return false;
    }
  }
  // A stream of the face's own over the shared bytes; FreeType closes it
  // once the face is gone, or at once when the face cannot be opened.
  auto* stream = new FT_StreamRec{};
  stream->base = static_cast<unsigned char*>(mapped.bytes);
  stream->size = static_cast<unsigned long>(mapped.size);
  stream->descriptor.pointer = &mapped;
  stream->close = streamClosed;
  // Counted before the open, because a failed FT_Open_Face closes the stream and streamClosed
  // takes the count back. If this was the first face over the file, that failure also unmaps it,
  // so mapped must not be touched after the call.
  ++mapped.faces;
  FT_Open_Args arguments{};
  arguments.flags = FT_OPEN_STREAM;
  arguments.stream = stream;
  return FT_Open_Face(m_library, &arguments, index, face) == 0;
}

void DeviceFontService::streamClosed(FT_Stream stream) {
  auto* mapped = static_cast<MappedFile*>(stream->descriptor.pointer);
  // FreeType leaves the memory of a caller's stream to the caller, so the record allocated in
  // openMappedFace is freed here. The MappedFile pointer is read out before that.
  delete stream;
  if (--mapped->faces > 0) return;
  munmap(mapped->bytes, mapped->size);
  const std::string path = mapped->path;  // the entry's own key goes with it
  mapped->service->m_mappedFiles.erase(path);
}

cts::DevicePlatformFont* DeviceFontService::openAt(const std::string& file, int index) {
  if (m_library == nullptr) return nullptr;
  FT_Face face = nullptr;
  if (!openMappedFace(file, index, &face)) return nullptr;
  // The layout core reads fonts through their sfnt tables, which tableLength and copyTable fetch,
  // so a face without them is closed at once instead of being handed out.
  if (!FT_IS_SFNT(face)) {
    FT_Done_Face(face);
    return nullptr;
  }
  return new cts::DevicePlatformFont{face, file, index};
}

// Gives back the font's own reference to the face. A face that getPlatformFont has also referenced
// lives on until that caller's FT_Done_Face, and its file stays mapped as long.
void DeviceFontService::closeFont(cts::DevicePlatformFont* font) {
  if (font == nullptr) return;
  FT_Done_Face(font->face);
  delete font;
}

int64_t DeviceFontService::tableLength(cts::DevicePlatformFont* font, uint32_t tag) {
  FT_ULong length = 0;
  // With no buffer and a length of zero FreeType only reports the table's size. Tag 0 would mean
  // the whole font file to FreeType, so it is refused; -1 marks a missing table, as distinct from
  // an empty one.
  if (tag == 0 || FT_Load_Sfnt_Table(font->face, tag, 0, nullptr, &length) != 0) return -1;
  return int64_t(length);
}

bool DeviceFontService::copyTable(cts::DevicePlatformFont* font, uint32_t tag, uint8_t* destination,
                                  size_t length) {
  FT_ULong got = length;
  if (tag == 0 || FT_Load_Sfnt_Table(font->face, tag, 0, destination, &got) != 0) return false;
  // FreeType may change the length it is given, so success means that exactly the requested count
  // was delivered.
  return got == length;
}

const std::vector<std::string>& DeviceFontService::familyNames() {
  if (m_families) return *m_families;
  // The list is set before anything can fail, so a failed query leaves an empty list that later
  // calls return without asking fontconfig again. The reference stays valid for the service's
  // life.
  m_families.emplace();
  if (!m_config) return *m_families;
  Pattern pattern(FcPatternCreate());
  FcObjectSet* properties = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = pattern && properties ? FcFontList(m_config, pattern.get(), properties) : nullptr;
  if (properties) FcObjectSetDestroy(properties);
  if (!fonts) return *m_families;
  for (int i = 0; i < fonts->nfont; ++i) {
    FcChar8* family = nullptr;
    // A font's first family is the name it goes by; the others translate it.
    if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family) continue;
    const std::string name(reinterpret_cast<const char*>(family));
    if (!name.empty() && name.front() != '.') m_families->push_back(name);
  }
  FcFontSetDestroy(fonts);
  std::sort(m_families->begin(), m_families->end());
  // unique drops only neighbouring duplicates, so the sort has to come first; the styles of one
  // family each add its name, and this leaves one.
  m_families->erase(std::unique(m_families->begin(), m_families->end()), m_families->end());
  return *m_families;
}

void DeviceFontService::installDeviceFallbackFonts(cts::FallbackTable& table) {
  cts::installLocaleFonts(&table);
}

bool getPlatformFont(const cts::FCM_FontSource* source, FT_Face& out) {
  cts::DevicePlatformFont* font = cts::deviceSourcePlatformFont(source);
  // The extra reference is what lets the caller release the face with FT_Done_Face without closing
  // it under the font that owns it. out is left untouched on failure.
  if (font == nullptr || FT_Reference_Face(font->face) != 0) return false;
  out = font->face;
  return true;
}

bool getPlatformFont(const cts::ZVS_FCM_Font_* font, FT_Face& out) {
  return font != nullptr && getPlatformFont(font->source, out);
}

}  // namespace host
