// API versions: the embedding's version tables, the test whether a namespace
// URI takes part in versioning, the mask of a version, and the walk of the
// method-frame chain that finds the innermost running non-builtin code (its
// API and its code context). The core holds one ApiVersions (set once by the
// embedding) and builds the public namespace of each version from it.
//
// Invariant: the versioned-URI test is the halving probe over the sorted
// list exactly as stored blocks expect it: it never reaches the first two
// and the last two list positions, so those URIs (other than the empty one)
// are not versioned. Do not "fix" it into a full binary search.
#pragma once

#include <cstdint>

#include "gc/collector/GCObject.h"

namespace velmora {

class MethodEnv;
class MethodFrameRecord;
class PoolObject;
class String;

// The base of the embedding's code context (the movie and security context
// on whose behalf script runs). The core only passes it around.
class CodeContext : public gc::GCFinalizedPlainObject {};

// What the method layer reports of the code a method environment runs:
// env -> method -> pool for the first two, env -> scope chain -> ABC
// environment for the context.
struct MethodEnvCode {
  bool builtin = true;   // the method belongs to the builtin block
  uint32_t apiMask = 0;  // its pool's API mask
  CodeContext* codeContext = nullptr;
};

// How a core's walks read a frame's environment and a pool (each core
// holds its own). The defaults read the method's pool (its builtin flag and
// API mask) and the code context of its block environment; tests put fakes
// into their core.
struct ApiVersionHooks {
  MethodEnvCode (*methodEnvCode)(const MethodEnv* env);
  uint32_t (*poolApiMask)(const PoolObject* pool);
  bool operator==(const ApiVersionHooks&) const = default;
};

MethodEnvCode poolCodeOf(const MethodEnv* env);
uint32_t poolApiOf(const PoolObject* pool);
inline constexpr ApiVersionHooks kDefaultApiVersionHooks = {&poolCodeOf, &poolApiOf};

class ApiVersions {
 public:
  static constexpr uint32_t kMaxVersions = 32;
  // The mask of every version: the namespaces of a builtin block's unmarked
  // URIs carry it.
  static constexpr uint32_t kFullMask = 0xFFFFFFFFu;

  // Stores the tables (the URI list and the masks must outlive the core;
  // the URIs are NUL-terminated Latin-1, sorted in ascending byte order).
  // The active mask becomes the newest version's bit.
  void set(int32_t firstVersion, uint32_t versionCount, uint32_t uriCount, const char* const* uris,
           const uint32_t* compatibilityMasks);

  int32_t firstVersion() const { return m_firstVersion; }
  uint32_t versionCount() const { return m_versionCount; }
  uint32_t versionedUriCount() const { return m_uriCount; }
  const uint32_t* compatibilityMasks() const { return m_compatibilityMasks; }
  uint32_t activeMask() const { return m_activeMask; }

  bool isVersionedUri(const String* uri) const;
  // Bit (version - first version), 0 outside bits 0 to 31.
  uint32_t versionToMask(int32_t version) const;
  // The bit of a version the tables know (first version to first version +
  // count - 1), 0 for any other.
  uint32_t knownVersionMask(int64_t version) const;
  // The versions that see a name defined under a mask: the union of the
  // compatibility masks of its bits. A bit the tables list no mask for
  // stands for itself, so the full mask and every mask of a core without
  // tables stay as they are.
  uint32_t compatibleMask(uint32_t mask) const;
  // The single bit of k for k below 32, else 0.
  static uint32_t bit(uint32_t k) { return k < kMaxVersions ? uint32_t{1} << k : 0; }
  // The public-namespace entry of a mask: k for a mask of exactly bit k,
  // 0 for any other mask.
  static uint32_t entryOfMask(uint32_t mask);

 private:
  int32_t m_firstVersion = 0;
  uint32_t m_versionCount = 0;
  uint32_t m_uriCount = 0;
  const char* const* m_uris = nullptr;
  const uint32_t* m_compatibilityMasks = nullptr;
  uint32_t m_activeMask = 0;
};

// The innermost running code that decides, walking from head outward:
// empty records and builtin methods are skipped; a code-context record gives
// its context when contexts count, and is skipped otherwise. Sets found to
// false when the chain is exhausted. hooks reads each environment.
MethodEnvCode innermostRunningCode(const ApiVersionHooks& hooks, const MethodFrameRecord* head,
                                   bool contextRecordsCount, bool& found);

}  // namespace velmora
