// The host's device fonts: the layout core's DeviceFontPlatform on
// fontconfig and FreeType, and the platform text output's way from a device
// font source to the FreeType face that draws it.
//
// A name resolves through fontconfig by PostScript name or by family, and
// counts as found only when the match's PostScript name or family is the one
// asked for (fontconfig always answers with some font; a substitute must not
// pass for the named font). The names of the phone's fonts (the family
// table's PostScript names and families) go through the alias table first,
// which maps each to the PostScript name of a Debian font the set-up
// installs: Liberation (fonts-liberation), Noto Sans, Noto Serif and Noto
// Sans Thai (fonts-noto-core), Noto Sans CJK (fonts-noto-cjk).
//
// Invariant: each open font is one FreeType face of one library; the layout
// core calls under its lock, so the library and faces need no lock here.
// Resolutions are remembered by name (the configuration does not change
// while the service lives): a text field selects its format for every
// line it measures and draws, and one fontconfig match costs more than
// the line. The memo has a lock of its own, as the text fields' device
// resolves on the player's thread. A font file is mapped once however many
// faces read it (FreeType alone maps the file again for every face), and
// unmapped when the last face over it is done.
#pragma once

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/engine/devicefonts/DeviceFontPlatform.h"
#include "text/engine/devicefonts/DeviceFontSource.h"
#include "text/engine/font/Font.h"

namespace cts {
// The host's open font: one FreeType face and where it came from.
struct DevicePlatformFont {
  FT_Face face;
  std::string file;
  int index;
};
}  // namespace cts

namespace host {

// A name of the phone's fonts and the PostScript name of the font that
// stands in for it here.
struct DeviceFontAlias {
  std::string_view name;
  std::string_view postScriptName;
};
std::span<const DeviceFontAlias> deviceFontAliases();

class DeviceFontService final : public cts::DeviceFontPlatform {
 public:
  // Over the process's fontconfig configuration, or over config, which the
  // service then owns (the tests' own).
  explicit DeviceFontService(FcConfig* config = nullptr);
  ~DeviceFontService();
  DeviceFontService(const DeviceFontService&) = delete;
  DeviceFontService& operator=(const DeviceFontService&) = delete;

  // False when fontconfig or FreeType could not be set up; no name resolves.
  bool ready() const { return m_config != nullptr && m_library != nullptr; }

  // Where a name resolves: the font file and the face index in it.
  struct Location {
    std::string file;
    int index = 0;
  };
  std::optional<Location> resolve(std::u16string_view name) const;

  cts::DevicePlatformFont* openFont(std::u16string_view name) override;
  // A font of its own over the same file and face as an open one (null when
  // it cannot be opened), so that its size is the caller's alone.
  cts::DevicePlatformFont* openCopy(const cts::DevicePlatformFont& font);
  void closeFont(cts::DevicePlatformFont* font) override;
  int64_t tableLength(cts::DevicePlatformFont* font, uint32_t tag) override;
  bool copyTable(cts::DevicePlatformFont* font, uint32_t tag, uint8_t* destination, size_t length) override;
  // Adds no device fonts of its own: the built-in locale lists.
  void installDeviceFallbackFonts(cts::FallbackTable& table) override;

  // The families of the configuration's fonts, sorted, each once, none that
  // begins with "."; read once while the service lives.
  const std::vector<std::string>& familyNames();

 private:
  // fontconfig's answer for the name, without the memo.
  std::optional<Location> match(std::u16string_view name) const;
  // The face of the file, when it is an OpenType or TrueType font.
  cts::DevicePlatformFont* openAt(const std::string& file, int index);
  // A face over the file's one mapping (made now when it has none); false
  // when the file cannot be mapped or read as a font.
  bool openMappedFace(const std::string& file, int index, FT_Face* face);

  // A font file's bytes, mapped read-only, and the faces open over them.
  struct MappedFile {
    DeviceFontService* service = nullptr;
    std::string path;
    void* bytes = nullptr;
    size_t size = 0;
    int32_t faces = 0;
  };
  // A face's stream closed: the mapping goes with its last face.
  static void streamClosed(FT_Stream stream);

  FcConfig* m_config = nullptr;
  bool m_ownsConfig = false;
  FT_Library m_library = nullptr;
  mutable std::mutex m_resolvedLock;
  mutable std::unordered_map<std::u16string, std::optional<Location>> m_resolved;
  std::optional<std::vector<std::string>> m_families;
  std::unordered_map<std::string, MappedFile> m_mappedFiles;
};

// The FreeType face under a device font source, or under a font object made
// over one: true when out was set; the caller releases it (FT_Done_Face).
bool getPlatformFont(const cts::FCM_FontSource* source, FT_Face& out);
bool getPlatformFont(const cts::ZVS_FCM_Font_* font, FT_Face& out);

}  // namespace host
