// The API tables, the versioned-URI probe, version masks and the walk of
// the method-frame chain for the API and code context of running code.
#include "vm/core/names/ApiVersions.h"

#include <bit>
#include <cstring>

#include "vm/abc/MethodEnv.h"
#include "vm/core/runtime/AbcEnv.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/strings/String.h"

namespace velmora {

// The builtin flag and the API mask of the method's pool, and the code
// context its block environment was prepared with (none before it has one).
MethodEnvCode poolCodeOf(const MethodEnv* env) {
  const PoolObject* pool = env->method()->pool();
  MethodEnvCode code;
  code.builtin = pool->isBuiltin;
  code.apiMask = pool->api;
  if (const AbcEnv* abcEnv = env->abcEnv()) code.codeContext = abcEnv->codeContext;
  return code;
}
uint32_t poolApiOf(const PoolObject* pool) { return pool->api; }

namespace {

// A unit beyond an entry's end that marks the name's API version.
constexpr uint32_t kVersionMarkerFloor = 0xE000;

// <0, 0 (a match) or >0: the URI against a Latin-1 entry, unit against
// byte. A URI one unit longer whose last unit is above the marker floor
// matches the entry.
int compareWithEntry(const String* uri, const char* entry) {
  const int32_t uriLength = uri->length();
  const auto entryLength = static_cast<int32_t>(std::strlen(entry));
  const int32_t shorter = uriLength < entryLength ? uriLength : entryLength;
  for (int32_t i = 0; i < shorter; ++i) {
    const uint32_t unit = uri->unitAt(i);
    const uint32_t byte = static_cast<unsigned char>(entry[i]);
    if (unit != byte) return unit < byte ? -1 : 1;
  }
  if (uriLength == entryLength) return 0;
  if (uriLength == entryLength + 1 && uri->unitAt(entryLength) > kVersionMarkerFloor) return 0;
  return uriLength < entryLength ? -1 : 1;
}

}  // namespace

void ApiVersions::set(int32_t firstVersion, uint32_t versionCount, uint32_t uriCount, const char* const* uris,
                      const uint32_t* compatibilityMasks) {
  m_firstVersion = firstVersion;
  m_versionCount = versionCount;
  m_uriCount = uriCount;
  m_uris = uris;
  m_compatibilityMasks = compatibilityMasks;
  // Count 0 wraps to a huge index and gives no active version.
  m_activeMask = bit(versionCount - 1);
}

bool ApiVersions::isVersionedUri(const String* uri) const {
  if (m_uriCount == 0) return false;
  if (uri->length() == 0) return true;
  uint32_t step = m_uriCount / 2;
  uint32_t probe = step;
  while (step != 0) {
    const int order = compareWithEntry(uri, m_uris[probe]);
    if (order == 0) return true;
    step /= 2;
    probe = order < 0 ? probe - step : probe + step;
  }
  return false;
}

uint32_t ApiVersions::versionToMask(int32_t version) const {
  const int64_t d = int64_t{version} - m_firstVersion;
  return d >= 0 && d < kMaxVersions ? uint32_t{1} << d : 0;
}

uint32_t ApiVersions::knownVersionMask(int64_t version) const {
  const int64_t d = version - m_firstVersion;
  return d >= 0 && d < int64_t{m_versionCount} ? bit(uint32_t(d)) : 0;
}

uint32_t ApiVersions::compatibleMask(uint32_t mask) const {
  uint32_t widened = 0;
  for (uint32_t rest = mask; rest; rest &= rest - 1) {
    const auto k = static_cast<uint32_t>(std::countr_zero(rest));
    widened |= m_compatibilityMasks && k < m_versionCount ? m_compatibilityMasks[k] : bit(k);
  }
  return widened;
}

uint32_t ApiVersions::entryOfMask(uint32_t mask) {
  return std::has_single_bit(mask) ? static_cast<uint32_t>(std::countr_zero(mask)) : 0;
}

MethodEnvCode innermostRunningCode(const ApiVersionHooks& hooks, const MethodFrameRecord* head,
                                   bool contextRecordsCount, bool& found) {
  constexpr uintptr_t kFlagBits = MethodFrameRecord::kCodeContext | MethodFrameRecord::kDefaultXmlNamespace;
  for (const MethodFrameRecord* record = head; record; record = record->next) {
    const uintptr_t pointer = record->env & ~kFlagBits;
    if (pointer == 0) continue;
    if (record->env & MethodFrameRecord::kCodeContext) {
      if (!contextRecordsCount) continue;
      found = true;
      MethodEnvCode code;
      code.builtin = false;
      code.codeContext = reinterpret_cast<CodeContext*>(pointer);
      return code;
    }
    const MethodEnvCode code = hooks.methodEnvCode(reinterpret_cast<const MethodEnv*>(pointer));
    if (code.builtin) continue;
    found = true;
    return code;
  }
  found = false;
  return MethodEnvCode{};
}

}  // namespace velmora
