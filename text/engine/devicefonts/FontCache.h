// The device-font cache: one font object per (name, bold, italic) for the
// life of the core services. Family names are first mapped to PostScript
// names (FamilyNames.h), so "Arial" bold and "Arial-BoldMT" share an entry.
//
// Invariant: the cache, its entries and the mapping buffer have no lock of
// their own: every caller holds the core lock, which debug builds check
// through the probe the core services set. A failed lookup is not cached;
// asking again asks the platform again.
#pragma once

#include <cstdint>

#include "text/engine/devicefonts/DeviceFontPlatform.h"
#include "text/engine/devicefonts/FamilyNames.h"
#include "text/engine/font/Font.h"

namespace cts {

// Answers whether the calling thread holds the core lock.
class CoreLockProbe {
 public:
  virtual bool heldByCurrentThread() const = 0;

 protected:
  ~CoreLockProbe() = default;
};

struct FontCacheEntry {
  char16_t* name;  // the cache's own copy
  uint32_t length;
  bool bold;
  bool italic;
  ZVS_FCM_Font_* font;
  FontCacheEntry* next;
};

struct FontCache {
  MemoryServices* services;
  FamilyNameMapping* mapping;
  DeviceFontPlatform* platform;
  void* creatorData;
  FontCacheEntry* entries;         // newest first
  const CoreLockProbe* lockProbe;  // null: not checked
};

// Null with kind 1 (component 0x1c, or 0x3d for the mapping record).
FontCache* newFontCache(MemoryServices* services, Status& status, DeviceFontPlatform& platform,
                        void* creatorData);
// The cached font of the name, or a new one made from the platform's font of
// the mapped name; null with the status of the failure.
ZVS_FCM_Font_* getDeviceFont(Status& status, FontCache* cache, const FontName& fontName);
// Whether font is one of the cache's; fills outName with its key (the
// cache's own units).
bool findCacheEntryForFont(const FontCache* cache, const ZVS_FCM_Font_* font, FontName& outName);
// Every cached font drops its copied tables; the fonts stay valid.
void purgeFontCaches(FontCache* cache);
void freeFontCache(FontCache* cache);

}  // namespace cts
