// The runtime's user-interface strings ("ContentUIText"): an XML resource
// of named texts (the labels of the text editor's commands and the like),
// read on first use into an ordered map from name to UTF-8 text.
//
// ResourceManager owns the table and the reading of the document; where the
// resource lies and how its bytes are read is its platform subclass's. On
// Linux the resource is the file "ContentUIText.xml" of the runtime's
// bundle, the "Resources" folder in the application's folder (beside the
// program, or a folder given to the player).
//
// The document: top-level "asf" elements holding "str" elements with a
// "name" attribute, each holding "val" elements whose first text child is
// the text. Names are compared exactly; the last "val" with text wins and a
// later "str" of the same name replaces an earlier one. The bytes are UTF-8
// (with or without its byte-order mark) or UTF-16 with a byte-order mark.
//
// Invariants: the table is filled only from a document that parsed without
// error; a failed load (no resource, a short read, a malformed document,
// more than kMaxBundleFileSize bytes)
// leaves it empty and is tried again on the next lookup; once loaded it is
// kept. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "player/runtime/NimboBundle.h"
#include "player/services/CoreFileManager.h"
#include "player/services/PlumoFileString.h"

namespace rsc {

class ResourceManager {
 public:
  using StringMap = std::map<std::string, std::string, std::less<>>;

  ResourceManager() = default;
  virtual ~ResourceManager() = default;
  ResourceManager(const ResourceManager&) = delete;
  ResourceManager& operator=(const ResourceManager&) = delete;

  // Where the resource lies; false when there is none.
  virtual bool locateResource(player::PlumoFileString& path) = 0;
  // The resource's size, and its bytes when they are already in memory
  // (else data is null).
  virtual bool resourceSize(player::PlumoFileString& path, const uint8_t*& data, size_t& size) = 0;
  // Reads the resource into the buffer; false unless it fits.
  virtual bool readResource(player::PlumoFileString& path, uint8_t* buffer, size_t capacity,
                            size_t& sizeRead) = 0;

  // The table, loaded on first use.
  const StringMap& strings();
  // The text for the name; empty for a name the table does not hold.
  std::string_view getString(std::string_view name);
  bool loaded() const { return m_loaded; }

  // Parses a document's bytes into a table; false (table untouched) when
  // the document is malformed.
  static bool parseStrings(const uint8_t* bytes, size_t size, StringMap& table);

 protected:
  // A new systemNew buffer of the resource's bytes and two zero bytes, or
  // null when the size is unknown or the read falls short.
  uint8_t* readResourceBytes(player::PlumoFileString& path, size_t& size);
  void load();

 private:
  StringMap m_strings;
  bool m_loaded = false;
};

// The resource "ContentUIText.xml" of the bundle in the application
// folder's "Resources" (found directly or in a localized folder of the
// preferred languages), read through a file manager.
class Plat_ResourceManager final : public ResourceManager {
 public:
  static constexpr const char* kResourceName = "ContentUIText";
  static constexpr const char* kResourceType = "xml";

  // The languages are tags joined by ";" ("en;fr-CA").
  Plat_ResourceManager(CoreFileManager& files, const player::PlumoFileString& applicationFolder,
                       std::string preferredLanguages);

  bool locateResource(player::PlumoFileString& path) override;
  bool resourceSize(player::PlumoFileString& path, const uint8_t*& data, size_t& size) override;
  bool readResource(player::PlumoFileString& path, uint8_t* buffer, size_t capacity,
                    size_t& sizeRead) override;

 private:
  CoreFileManager& m_files;
  NimboBundle m_bundle;
};

// Over the user's preferred languages (platform::preferredLanguagesList).
std::unique_ptr<ResourceManager> createPlatformResourceManager(
    CoreFileManager& files, const player::PlumoFileString& applicationFolder);

}  // namespace rsc
