// The compiled members of DNSResolver: lookup's checks and the record
// class's type code, and getPtrHost, the reverse-lookup name of a dotted
// IPv4 address (in-addr.arpa) or of an IPv6 address in colon form
// (ip6.arpa, one nibble a label, "::" widened to the groups it stands for).
// The patterns run on the machine's RegExp through the String methods, as
// script would run them, so what they accept is exactly the engine's.
// Invariant: lookup queues nothing when it throws; the groups of an
// address are copied as written (no range check of 999.1.1.1, the digits'
// case kept): a name that resolves nothing misleads no lookup.
#include <string>
#include <vector>

#include "library/player/bodies/PlayerBodies.h"
#include "library/player/bodies/ThrowError.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/net/dns/DNSResolver.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::player {
namespace {

using builtin::kSignature;
using C = AotTypeCode;
using K = AotValueKind;

constexpr uint32_t kLookupNullError = 2007;
constexpr uint32_t kLookupInvalidError = 2004;
constexpr int32_t kPtrTypeCode = 12;

// The record classes in the order lookup compares them, with their type codes.
constexpr struct {
  uint32_t recordClass;
  int32_t code;
} kRecordTypes[] = {
    {mn::ARecord, 1},    {mn::AAAARecord, 28}, {mn::MXRecord, 15}, {mn::PTRRecord, kPtrTypeCode},
    {mn::SRVRecord, 33},
};

// new RegExp(pattern[, flags]) of block strings (flags 0: none).
Atom ptrPattern(MethodEnv* env, uint32_t pattern, uint32_t flags = 0) {
  if (!flags) return constructByName(env, mn::RegExp, blockString(env, pattern))->asAtom();
  return constructByName(env, mn::RegExp, blockString(env, pattern), blockString(env, flags))->asAtom();
}

// host.<method>(pattern) of the String methods.
Atom ptrStringCall(MethodEnv* env, uint32_t method, String* host, Atom pattern) {
  constexpr AotTypeSignature kSig = kSignature<C::kString, C::kAny>;
  return aotCallPropertyAtomOnAtom(env, method, host->asAtom(), kSig, aotValues<kSig>(host, pattern).data());
}

double ptrSearch(MethodEnv* env, String* host, uint32_t pattern, uint32_t flags = 0) {
  return atomToNumber(ptrStringCall(env, mn::AS3__search, host, ptrPattern(env, pattern, flags)));
}

// The elements of an Array result as Strings (empty for null).
std::vector<String*> ptrPieces(MethodEnv* env, Atom result) {
  std::vector<String*> pieces;
  if (!atomIsObject(result) || atomIsNull(result)) return pieces;
  auto* array = static_cast<ArrayObject*>(atomPtr(result));
  for (uint32_t i = 0, n = array->getLength(); i < n; ++i)
    pieces.push_back(atomToString(env->core(), array->getUintProperty(i)));
  return pieces;
}

void appendUnits(std::u16string& text, String* piece) {
  for (int32_t i = 0; i < piece->length(); ++i) text.push_back(char16_t(piece->unitAt(i)));
}

String* ptrWithSuffix(MethodEnv* env, std::u16string text, uint32_t suffix) {
  appendUnits(text, blockString(env, suffix));
  return env->core()->newStringFromUtf16(text);
}

// 192.0.2.10 gives 10.2.0.192.in-addr.arpa; null unless there are four groups.
String* ipv4ReverseName(MethodEnv* env, String* host) {
  const std::vector<String*> parts = ptrPieces(
      env,
      ptrStringCall(env, mn::AS3__match, host, ptrPattern(env, str::kDigitsPattern, str::kPtrGlobalFlag)));
  if (parts.size() != 4) return nullptr;
  std::u16string text;
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
    appendUnits(text, *part);
    text.push_back(u'.');
  }
  return ptrWithSuffix(env, std::move(text), str::kIPv4ReverseSuffix);
}

bool pieceIs(String* piece, std::u16string_view text) {
  if (piece->length() != int32_t(text.size())) return false;
  for (int32_t i = 0; i < piece->length(); ++i)
    if (piece->unitAt(i) != text[size_t(i)]) return false;
  return true;
}

// The split keeps every run of colons as a piece of its own, so an address
// of eight groups has fifteen pieces and a "::" stands for the groups that
// fifteen lacks; a second "::" has none left to stand for.
String* ipv6ReverseName(MethodEnv* env, String* host) {
  const std::vector<String*> pieces = ptrPieces(
      env,
      ptrStringCall(env, mn::AS3__split, host, ptrPattern(env, str::kColonRunPattern, str::kPtrGlobalFlag)));
  const size_t n = pieces.size();
  if (n == 0 || n > 15 || n % 2 == 0) return nullptr;
  int32_t missing = int32_t(15 - n) >> 1;
  std::vector<std::u16string> groups;
  bool ok = true;
  for (size_t i = 0; i < n && ok; ++i) {
    String* piece = pieces[i];
    if (pieceIs(piece, u":")) continue;
    if (pieceIs(piece, u"::")) {
      ok = missing > 0;
      if (ok) groups.insert(groups.end(), size_t(missing), u"0000");
      missing = -1;
      continue;
    }
    std::u16string group;
    appendUnits(group, piece);
    if (group.size() < 4) group.insert(0, 4 - group.size(), u'0');
    groups.push_back(std::move(group));
  }
  if (!ok || groups.size() != 8) return nullptr;
  std::u16string digits;
  for (const std::u16string& group : groups) digits += group;
  std::u16string text;
  for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit) {
    text.push_back(*digit);
    text.push_back(u'.');
  }
  return ptrWithSuffix(env, std::move(text), str::kIPv6ReverseSuffix);
}

}  // namespace

// The host's null check comes first, before the record type is looked at.
void Methods::DNSResolver_lookup(MethodEnv* env, ScriptObject* self, String* host, ScriptObject* recordType) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!host)
    throwErrorByName(env, mn::ArgumentError, kLookupNullError, blockString(env, str::kLookupHostArgument));
  for (const auto& row : kRecordTypes) {
    if (recordType != builtin::definitionByName(env, row.recordClass)) continue;
    String* queryName = host;
    if (row.code == kPtrTypeCode) {
      queryName = callBlockMethod<K::kString>(env, method::DNSResolver_getPtrHost, self, host);
      if (!queryName)
        throwErrorByName(env, mn::ArgumentError, kLookupInvalidError,
                         blockString(env, str::kLookupHostArgument));
    }
    callBlockMethod<K::kVoid>(env, method::DNSResolver_doLookup, self, host, queryName, row.code);
    return;
  }
  throwErrorByName(env, mn::ArgumentError, kLookupInvalidError,
                   blockString(env, str::kLookupRecordTypeArgument));
}

// A name that already ends in a reverse suffix comes back unchanged; else
// a dotted address, then a colon-form one; anything else has none.
String* Methods::DNSResolver_getPtrHost(MethodEnv* env, ScriptObject* self, String* host) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!host) return nullptr;
  if (ptrSearch(env, host, str::kIPv4ReversePattern) != -1 ||
      ptrSearch(env, host, str::kIPv6ReversePattern) != -1)
    return host;
  if (ptrSearch(env, host, str::kDottedQuadPattern) == 0) return ipv4ReverseName(env, host);
  if (ptrSearch(env, host, str::kIPv6ColonPattern, str::kPtrIgnoreCaseFlag) == 0)
    return ipv6ReverseName(env, host);
  return nullptr;
}

}  // namespace velmora::abc::player
