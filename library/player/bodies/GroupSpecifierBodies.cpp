// GroupSpecifier's compiled members: a builder of the group specifier text.
// Every option is kept in its private field as its record in lower-case
// hexadecimal (toOption: the length and the code as variable-length
// numbers, then the value); the texts concatenate the fields in a fixed
// order, the identity part, "00", the addresses and bootstrap peers, then
// (with authorisations) the two password records. Passwords are hashed
// with a salt through the private natives calcSHA256Digest and
// GetCryptoRandomString; the bytes of a text are its UTF-8 form written
// into a ByteArray.
//
// The multicast address: encodeIPMulticastAddress refuses a source, tries
// the IPv6 parser and, when that throws any Error, the IPv4 one, whose
// errors reach the caller. The IPv6 parser's leniency is kept as scripts
// see it: fewer than eight groups without "::" are zero-filled at the end,
// a port token is read as a decimal number, and its errors carry no
// message since they only steer the choice.
//
// Invariant: the members check nothing but the name and the address; a
// password, salt or peer ID of any content is encoded unchanged, and no
// text of a specifier goes into an error message.
#include "library/player/playerAbc/net/GroupSpecifier.h"

#include <string>

#include "library/builtin/bodies/BuiltinBodies.h"
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotTry.h"
#include "vm/abc/aot/helpers/AotCoercionHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/Utf8Text.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::player {
namespace {

using K = AotValueKind;

// Option codes.
constexpr uint32_t kOptionRouting = 0;
// In a record a code is written by vluText. The codes listed here are below 128 and so take one
// byte, two digits: kOptionTag, 14, becomes 0e.
constexpr uint32_t kOptionMulticast = 1;
constexpr uint32_t kOptionObjectReplication = 2;
constexpr uint32_t kOptionPosting = 3;
constexpr uint32_t kOptionPublishHash = 5;
constexpr uint32_t kOptionPostingHash = 7;
constexpr uint32_t kOptionIPMulticastAddress = 10;
constexpr uint32_t kOptionBootstrapPeer = 11;
constexpr uint32_t kOptionServerChannel = 12;
constexpr uint32_t kOptionPeerToPeerDisabled = 13;
// Used for two records: the group's name and the random digits that makeUnique adds.
constexpr uint32_t kOptionTag = 14;
constexpr uint32_t kOptionPublishAuthorization = 21;
constexpr uint32_t kOptionPostingAuthorization = 23;
constexpr uint32_t kOptionIPMulticastMemberUpdates = 27;
constexpr uint32_t kUniqueRandomBytes = 32;
constexpr uint32_t kLargestIPv6Group = 65535;
// An IPv6 address has 16 bytes, so 32 digits or eight groups of four.
constexpr int32_t kIPv6Digits = 32;
// Six groups of four digits. The dotted IPv4 part that may follow them adds 8 digits and completes
// the 32.
constexpr int32_t kIPv6GroupsBeforeMappedDigits = 24;

String* latin1(MethodEnv* env, std::string_view text) { return env->core()->newStringFromLatin1(text); }

// ActionScript concatenation: a null String reads "null".
String* concatenated(MethodEnv* env, std::initializer_list<String*> parts) {
  String* text = env->core()->emptyString();
  for (String* part : parts) text = String::concat(text, part ? part : latin1(env, "null"));
  return text;
}

[[noreturn]] void throwUnexplained(MethodEnv* env, uint32_t errorClass) {
  aotThrow(env, constructByName(env, errorClass)->asAtom());
}

[[noreturn]] void throwSpecifierError(MethodEnv* env, uint32_t errorClass, uint32_t message) {
  aotThrow(env, constructByName(env, errorClass, blockString(env, message))->asAtom());
}

ScriptObject* specifierClass(MethodEnv* env) { return builtin::definitionByName(env, mn::GroupSpecifier); }

String* fieldOf(ScriptObject* self, uint32_t slotId) {
  // A null or undefined field comes back as nullptr, which concatenated would spell as the word
  // null inside the specifier. The constructor therefore stores a text in every field that the
  // texts are built from.
  const Atom value = slotAtom(self, slotId);
  return atomIsNullOrUndefined(value) ? nullptr : static_cast<String*>(atomPtr(value));
}

void storeText(ScriptObject* self, uint32_t slotId, String* text) {
  storeSlot(self, slotId, stringAtom(text));
}

// ---- the record helpers ----

String* hexByteText(MethodEnv* env, uint32_t value) {
  // Takes one byte and gives exactly two digits, zero-padded: 171 becomes ab, 5 becomes 05. A
  // negative int cast by the caller turns into a large uint32_t and fails the same test, so -1 is
  // refused like 256.
  if (value > 255) throwUnexplained(env, mn::RangeError);
  static constexpr char kDigits[] = "0123456789abcdef";
  const char digits[2] = {kDigits[value >> 4], kDigits[value & 0xF]};
  return latin1(env, std::string_view(digits, 2));
}

// Writes the value in groups of seven bits, highest first, with bit 0x80 set on each group but the
// last. For 300 the groups are 2 and 44, written 82 and 2c, so the text is 822c; 127 gives 7f and
// 0 gives 00.
String* vluText(MethodEnv* env, uint32_t value) {
  std::string text;
  static constexpr char kDigits[] = "0123456789abcdef";
  // 28 is the shift of the fifth group, which holds the top four bits of a 32-bit value. Leading
  // zero groups are skipped, but the skipping stops at shift 0 so that zero still yields one byte.
  int shift = 28;
  while (shift > 0 && (value >> shift) == 0) shift -= 7;
  for (; shift >= 0; shift -= 7) {
    const uint32_t group = ((value >> shift) & 0x7F) | (shift > 0 ? 0x80 : 0);
    text.push_back(kDigits[group >> 4]);
    text.push_back(kDigits[group & 0xF]);
  }
  return latin1(env, text);
}

String* optionText(MethodEnv* env, uint32_t code, String* value) {
  // The body is the code followed by the value, and the length in front counts the body's bytes,
  // not its own. For code 14 with the value 6162 the body 0e6162 has 6 digits, so the record is
  // 030e6162. The value must already be pairs of hexadecimal digits, since the length is the digit
  // count halved.
  String* body = concatenated(env, {vluText(env, code), value});
  return String::concat(vluText(env, uint32_t(body->length()) / 2), body);
}

// The record of an option without a value ("0100" for routing).
String* flagRecord(MethodEnv* env, uint32_t code) {
  return optionText(env, code, env->core()->emptyString());
}

ScriptObject* bytesOfText(MethodEnv* env, String* text) {
  // writeUTFBytes writes the characters with no length prefix and leaves the position at the end.
  // saltedDigest relies on that to append after the salt.
  ScriptObject* bytes = constructByName(env, mn::ByteArray);
  callByName<K::kVoid>(env, mn::writeUTFBytes, bytes, text);
  return bytes;
}

String* hexOfBytes(MethodEnv* env, ScriptObject* bytes) {
  checkNotNull(env, bytes);
  const uint32_t length = aotGetPropertyUint(env, mn::length, bytes);
  String* text = env->core()->emptyString();
  for (uint32_t i = 0; i < length; ++i)
    text = String::concat(text, hexByteText(env, atomToUint32(bytes->getUintProperty(i))));
  return text;
}

String* digestOfBytes(MethodEnv* env, ScriptObject* bytes) {
  return callBlockMethod<K::kString>(env, method::GroupSpecifier_static_calcSHA256Digest, specifierClass(env),
                                     bytes);
}

bool emptyText(String* text) { return !text || text->length() == 0; }

String* saltedDigest(MethodEnv* env, String* salt, ScriptObject* data) {
  if (emptyText(salt)) return digestOfBytes(env, data);
  ScriptObject* salted = bytesOfText(env, salt);
  // Taken before the data is appended to the same array; later it would spell out the data along
  // with the salt.
  String* saltHex = hexOfBytes(env, salted);
  checkNotNull(env, data);
  // The data lands after the salt because the position still stands at the array's end, so the
  // digest below covers the salt bytes followed by the data.
  callByName<K::kVoid>(env, mn::writeBytes, salted, data, 0u, aotGetPropertyUint(env, mn::length, data));
  aotSetPropertyUint(env, mn::position, salted, 0);
  // The salt is put in front of the digest, so a holder of the record can repeat the calculation
  // for a given password.
  return String::concat(saltHex, digestOfBytes(env, salted));
}

// The password records: the authorisation (the password in hexadecimal)
// and the salted digest; both emptied for no password.
struct PasswordFields {
  // Slots and codes travel together so that setPassword serves both passwords. The constants below
  // fill the struct by position: swapping the two slots would put the password record where the
  // identity text expects the hash.
  uint32_t authorizationSlot;
  uint32_t hashSlot;
  uint32_t authorizationCode;
  uint32_t hashCode;
};
constexpr PasswordFields kPublishPassword = {slot::GroupSpecifier_m_publishAuth,
                                             slot::GroupSpecifier_m_publishAuthHash,
                                             kOptionPublishAuthorization, kOptionPublishHash};
constexpr PasswordFields kPostingPassword = {slot::GroupSpecifier_m_postingAuth,
                                             slot::GroupSpecifier_m_postingAuthHash,
                                             kOptionPostingAuthorization, kOptionPostingHash};

void setPassword(MethodEnv* env, ScriptObject* self, const PasswordFields& fields, String* password,
                 String* salt) {
  // An empty or null password clears both records whatever the salt is, and they then add nothing
  // to the texts.
  if (emptyText(password)) {
    storeText(self, fields.hashSlot, env->core()->emptyString());
    storeText(self, fields.authorizationSlot, env->core()->emptyString());
    return;
  }
  ScriptObject* bytes = bytesOfText(env, password);
  aotSetPropertyUint(env, mn::position, bytes, 0);
  // For the password ab and code 21 the record is 03156162. This record appears among the
  // authorisations; the hash record below is part of the identity text instead.
  storeText(self, fields.authorizationSlot,
            optionText(env, fields.authorizationCode, hexOfBytes(env, bytes)));
  storeText(self, fields.hashSlot, optionText(env, fields.hashCode, saltedDigest(env, salt, bytes)));
}

String* authorizationRecord(MethodEnv* env, uint32_t code, String* password) {
  // Unlike setPassword, an empty text is not special here: it yields a record holding the code
  // alone, 0115 for code 21.
  return optionText(env, code, hexOfBytes(env, bytesOfText(env, password)));
}

// ---- flags ----

AotBool flagOf(MethodEnv* env, ScriptObject* self, uint32_t slotId) {
  return !looselyEqual(env, slotAtom(self, slotId), env->core()->emptyString()->asAtom());
}

void setOptionFlag(MethodEnv* env, ScriptObject* self, uint32_t slotId, uint32_t code, AotBool enabled) {
  // The record is replaced and not appended, so enabling twice leaves one record.
  storeText(self, slotId, enabled ? flagRecord(env, code) : env->core()->emptyString());
}

// ---- the texts ----

String* fieldsText(MethodEnv* env, ScriptObject* self, std::initializer_list<uint32_t> slots) {
  String* text = env->core()->emptyString();
  for (uint32_t slotId : slots) text = concatenated(env, {text, fieldOf(self, slotId)});
  return text;
}

String* withoutAuthorizations(MethodEnv* env, ScriptObject* self) {
  // The order is part of the result: moving a field changes the text for the same options. The
  // password hashes belong here, the passwords themselves do not. With the name ab and nothing
  // else set, the identity is just 030e6162.
  String* identity =
      fieldsText(env, self,
                 {slot::GroupSpecifier_m_routing, slot::GroupSpecifier_m_multicast,
                  slot::GroupSpecifier_m_objectReplication, slot::GroupSpecifier_m_posting,
                  slot::GroupSpecifier_m_publishAuthHash, slot::GroupSpecifier_m_postingAuthHash,
                  slot::GroupSpecifier_m_openServerChannel, slot::GroupSpecifier_m_disablePeerToPeer,
                  slot::GroupSpecifier_m_tag, slot::GroupSpecifier_m_unique,
                  slot::GroupSpecifier_m_ipMulticastMemberUpdates});
  String* extras = callBlockMethod<K::kString>(env, method::GroupSpecifier_groupspecExtras, self);
  // The end marker separates the identity from the extras, so adding an address or a bootstrap
  // peer changes nothing in front of it.
  return concatenated(env, {blockString(env, str::kGroupspecPrefix), identity,
                            blockString(env, str::kGroupspecEndOfOptions), extras});
}

// ---- the multicast address parsers ----

// The text a parser matches: the address converted to a String.
String* addressText(MethodEnv* env, String* address) { return address ? address : latin1(env, "null"); }

// pattern.exec(text): the match array, or null.
ScriptObject* firstMatch(MethodEnv* env, uint32_t pattern, String* text) {
  ScriptObject* expression = constructByName(env, mn::RegExp, blockString(env, pattern));
  return callByName<K::kObject>(env, mn::exec, expression, text);
}

Atom groupOf(ScriptObject* match, uint32_t index) { return match->getUintProperty(index); }

// int(x) of a value: ToNumber, then ToInt32.
int32_t intOf(Atom value) { return atomToInt32(value); }

String* portBytes(MethodEnv* env, int32_t port) {
  // High byte, then low byte: 8080 / 256 is 31.56, cut to 31, and 8080 & 0xFF is 144, giving 1f90.
  // 70000 / 256 is cut to 273, which hexByteText refuses with a RangeError.
  return String::concat(hexByteText(env, uint32_t(doubleToInt32(double(port) / 256))),
                        hexByteText(env, uint32_t(port & 0xFF)));
}

String* ipv4Value(MethodEnv* env, String* address, Atom port) {
  String* text = addressText(env, address);
  // No port argument means that the text must carry one, and the patterns with a port are chosen.
  // With a port argument, a numeric 0 included, the patterns without one are used.
  const bool portInText = atomIsNullOrUndefined(port);
  int32_t p = portInText ? 0 : intOf(port);
  // The bracketed form is tried first, then the plain one. Both must number their groups alike,
  // since the code below reads 1 to 4 whichever matched.
  ScriptObject* match = firstMatch(env, portInText ? str::kIPv4BracketedWithPort : str::kIPv4Bracketed, text);
  if (!match) match = firstMatch(env, portInText ? str::kIPv4WithPort : str::kIPv4Address, text);
  if (!match) throwSpecifierError(env, mn::ArgumentError, str::kMulticastInvalidAddress);
  String* value = env->core()->emptyString();
  for (uint32_t i = 1; i <= 4; ++i)
    value = String::concat(value, hexByteText(env, uint32_t(intOf(groupOf(match, i)))));
  if (portInText) p = intOf(groupOf(match, 5));
  return String::concat(value, portBytes(env, p));
}

// The value of a hexadecimal token ([0-9a-fA-F]+), as parseInt(token, 16).
double hexTokenValue(String* token) {
  // Kept as a double so that long tokens do not wrap: 100000001 gives 4294967297, which the caller
  // refuses, where 32-bit arithmetic would give 1.
  double value = 0;
  StringCharReader units;
  stringCharReaderInit(units, token);
  for (int32_t i = 0; i < token->length(); ++i) {
    const uint32_t c = units[i];
    // Setting 0x20 turns a capital into its small letter, so F and f both give 15. Other
    // characters are not checked for: the token must hold hexadecimal digits.
    const uint32_t digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    value = value * 16 + digit;
  }
  return value;
}

bool isTokenText(String* token, std::string_view text) { return token->equalsLatin1(text); }

String* ipv6Value(MethodEnv* env, String* address, Atom port) {
  // One expression serves the whole loop below, which ends because exec goes on from the previous
  // match of the same object. Made inside the loop, it would find the first token again and again.
  ScriptObject* tokens = constructByName(env, mn::RegExp, blockString(env, str::kIPv6Tokens),
                                         blockString(env, str::kIPv6TokenFlags));
  String* text = addressText(env, address);
  std::string head, tail;
  Atom portValue = port;
  bool portNext = false, seenDoubleColon = false, seenColon = false, anyToken = false;
  for (;;) {
    ScriptObject* match = callByName<K::kObject>(env, mn::exec, tokens, text);
    if (!match) break;
    anyToken = true;
    const Atom tokenAtom = groupOf(match, 0);
    auto* token = static_cast<String*>(atomPtr(tokenAtom));
    // A closing bracket ends the address, and the next token that is not punctuation is the port.
    if (isTokenText(token, "]")) {
      portNext = true;
      continue;
    }
    if (isTokenText(token, "::")) {
      // The double colon stands for a run of zeros whose length follows from the other groups;
      // with a second one the two lengths could not be told apart.
      if (seenDoubleColon) throwUnexplained(env, mn::RangeError);
      seenDoubleColon = seenColon = true;
      continue;
    }
    if (isTokenText(token, ":")) {
      seenColon = true;
      continue;
    }
    if (isTokenText(token, "[")) continue;
    if (portNext) {
      // A truthy port is refused as a duplicate, whether it came from the argument or from an
      // earlier token. An argument of 0 is falsy and gives way to the port in the text.
      if (atomToBoolean(portValue)) throwUnexplained(env, mn::ArgumentError);
      portValue = tokenAtom;
      continue;
    }
    if (ScriptObject* octets = firstMatch(env, str::kIPv4Address, token)) {
      const bool placed =
          seenColon && (seenDoubleColon || int32_t(head.size()) == kIPv6GroupsBeforeMappedDigits);
      if (!placed) throwUnexplained(env, mn::ArgumentError);
      for (uint32_t i = 1; i <= 4; ++i)
        tail += toUtf8String(hexByteText(env, uint32_t(intOf(groupOf(octets, i)))));
      portNext = true;
      continue;
    }
    const double group = hexTokenValue(token);
    if (group > kLargestIPv6Group) throwUnexplained(env, mn::RangeError);
    const auto v = uint32_t(group);
    std::string& side = seenDoubleColon ? tail : head;
    side += toUtf8String(hexByteText(env, v >> 8));
    side += toUtf8String(hexByteText(env, v & 0xFF));
  }
  if (!anyToken || !seenColon) throwUnexplained(env, mn::ArgumentError);
  // This test has to precede the padding: with more than 32 digits the unsigned subtraction below
  // would wrap to a huge count.
  if (int32_t(head.size() + tail.size()) > kIPv6Digits) throwUnexplained(env, mn::RangeError);
  // The zeros go behind head and so between the two parts: ff02::1 has the head ff02 and the tail
  // 0001, takes 24 zeros and reaches 32 digits.
  head.append(size_t(kIPv6Digits) - head.size() - tail.size(), '0');
  if (atomIsNullOrUndefined(portValue)) throwUnexplained(env, mn::ArgumentError);
  const int32_t p = intOf(portValue);
  if (p < 0 || p > 65535) throwUnexplained(env, mn::RangeError);
  return String::concat(latin1(env, head + tail), portBytes(env, p));
}

String* multicastRecord(MethodEnv* env, String* address, Atom port, String* source) {
  ScriptObject* activation = env->newActivationObject();
  if (!activation) aotThrowNullReceiver(env);
  storeSlot(activation, slot::GroupSpecifier_static_encodeIPMulticastAddress_address, stringAtom(address));
  storeSlot(activation, slot::GroupSpecifier_static_encodeIPMulticastAddress_port, port);
  storeSlot(activation, slot::GroupSpecifier_static_encodeIPMulticastAddress_source, stringAtom(source));
  if (!emptyText(source)) throwSpecifierError(env, mn::ArgumentError, str::kMulticastSourceNotSupported);
  ScriptObject* owner = specifierClass(env);
  String* value = nullptr;
  // The first parser's failure is the normal path for an IPv4 address, so it is caught here rather
  // than reported.
  aotTryCatch(
      env, nullptr,
      [&] {
        value = callBlockMethod<K::kString>(env, method::GroupSpecifier_static_inet_ptohex6, owner, address,
                                            port);
      },
      [&](Atom thrown) {
        ScriptObject* errorClass = builtin::definitionByName(env, mn::Error);
        // Script code can throw values of any kind. The object and null tests come before the
        // cast, and whatever is no Error is thrown on unchanged.
        const bool anError =
            atomIsObject(thrown) && !atomIsNull(thrown) &&
            aotIsTypeObject(env, static_cast<ScriptObject*>(atomPtr(thrown)), errorClass->asAtom());
        if (!anError) aotThrow(env, thrown);
        // This call runs in the handler, outside the guarded part, so its errors go to the caller
        // even where the text was a malformed IPv6 address.
        value = callBlockMethod<K::kString>(env, method::GroupSpecifier_static_inet_ptohex4, owner, address,
                                            port);
      });
  storeSlot(activation, slot::GroupSpecifier_static_encodeIPMulticastAddress_val, stringAtom(value));
  return optionText(env, kOptionIPMulticastAddress, value);
}

}  // namespace

// ---- construction ----

Atom Methods::GroupSpecifier_ctor(MethodEnv* env, ScriptObject* self, String* name) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  // An empty name, null included, is refused before a field is written.
  if (emptyText(name)) throwSpecifierError(env, mn::ArgumentError, str::kGroupNameEmpty);
  storeText(self, slot::GroupSpecifier_m_tag,
            optionText(env, kOptionTag, hexOfBytes(env, bytesOfText(env, name))));
  storeText(self, slot::GroupSpecifier_m_unique, env->core()->emptyString());
  // The setters run with false, which stores the empty text in each flag's field; together with
  // the calls below this keeps null out of the texts.
  for (uint32_t flag :
       {mn::GroupSpecifier_set_routingEnabled, mn::GroupSpecifier_set_multicastEnabled,
        mn::GroupSpecifier_set_objectReplicationEnabled, mn::GroupSpecifier_set_postingEnabled})
    aotSetPropertyBoolean(env, flag, self, 0);
  callByName<K::kVoid>(env, mn::GroupSpecifier_setPublishPassword, self, kNullStringAtom, kNullStringAtom);
  callByName<K::kVoid>(env, mn::GroupSpecifier_setPostingPassword, self, kNullStringAtom, kNullStringAtom);
  callBlockMethod<K::kVoid>(env, method::GroupSpecifier_clearIPMulticastAddresses, self);
  callBlockMethod<K::kVoid>(env, method::GroupSpecifier_clearBootstrapPeers, self);
  for (uint32_t flag :
       {mn::GroupSpecifier_set_serverChannelEnabled, mn::GroupSpecifier_set_peerToPeerDisabled,
        mn::GroupSpecifier_set_ipMulticastMemberUpdatesEnabled})
    aotSetPropertyBoolean(env, flag, self, 0);
  return kAtomUndefined;
}

void Methods::GroupSpecifier_makeUnique(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  String* digits = callBlockMethod<K::kString>(env, method::GroupSpecifier_static_GetCryptoRandomString,
                                               specifierClass(env), kUniqueRandomBytes);
  // The random digits form a second tag record beside the name's, so groups of the same name can
  // have different texts. A further call replaces the record and with it the identity text. The
  // digits are used as they come, without hexOfBytes.
  storeText(self, slot::GroupSpecifier_m_unique, optionText(env, kOptionTag, digits));
}

// ---- the flags: true while the field holds anything but "" ----

#define PLUMO_GROUP_FLAG(name, field, code)                                                      \
  AotBool Methods::GroupSpecifier_get_##name(MethodEnv* env, ScriptObject* self) {               \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                         \
    return flagOf(env, self, slot::GroupSpecifier_##field);                                      \
  }                                                                                              \
  void Methods::GroupSpecifier_set_##name(MethodEnv* env, ScriptObject* self, AotBool enabled) { \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                         \
    setOptionFlag(env, self, slot::GroupSpecifier_##field, code, enabled);                       \
  }
// The getter and setter of a pair share one field, and the code matters to the setter alone. Mind
// the sense of peerToPeerDisabled: true, not false, puts its record into the text.
PLUMO_GROUP_FLAG(routingEnabled, m_routing, kOptionRouting)
PLUMO_GROUP_FLAG(multicastEnabled, m_multicast, kOptionMulticast)
PLUMO_GROUP_FLAG(objectReplicationEnabled, m_objectReplication, kOptionObjectReplication)
PLUMO_GROUP_FLAG(postingEnabled, m_posting, kOptionPosting)
PLUMO_GROUP_FLAG(peerToPeerDisabled, m_disablePeerToPeer, kOptionPeerToPeerDisabled)
PLUMO_GROUP_FLAG(ipMulticastMemberUpdatesEnabled, m_ipMulticastMemberUpdates, kOptionIPMulticastMemberUpdates)
PLUMO_GROUP_FLAG(serverChannelEnabled, m_openServerChannel, kOptionServerChannel)
#undef PLUMO_GROUP_FLAG

void Methods::GroupSpecifier_clearIPMulticastAddresses(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeText(self, slot::GroupSpecifier_m_ipMulticastAddresses, env->core()->emptyString());
}

void Methods::GroupSpecifier_clearBootstrapPeers(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeText(self, slot::GroupSpecifier_m_bootstrapPeers, env->core()->emptyString());
}

// ---- passwords, addresses and peers ----

void Methods::GroupSpecifier_setPublishPassword(MethodEnv* env, ScriptObject* self, String* password,
                                                String* salt) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  setPassword(env, self, kPublishPassword, password, salt);
}

void Methods::GroupSpecifier_setPostingPassword(MethodEnv* env, ScriptObject* self, String* password,
                                                String* salt) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  setPassword(env, self, kPostingPassword, password, salt);
}

void Methods::GroupSpecifier_addBootstrapPeer(MethodEnv* env, ScriptObject* self, String* peerID) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The peer ID is used as it stands and counted as hexadecimal digits: abcd gives 030babcd.
  // Repeated calls append, and the same ID given twice appears twice.
  String* record = optionText(env, kOptionBootstrapPeer, peerID);
  storeText(self, slot::GroupSpecifier_m_bootstrapPeers,
            concatenated(env, {fieldOf(self, slot::GroupSpecifier_m_bootstrapPeers), record}));
}

void Methods::GroupSpecifier_addIPMulticastAddress(MethodEnv* env, ScriptObject* self, String* address,
                                                   Atom port, String* source) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The record is made first, so an address that is refused leaves the stored list as it was.
  String* record = callBlockMethod<K::kString>(env, method::GroupSpecifier_static_encodeIPMulticastAddress,
                                               specifierClass(env), address, port, source);
  storeText(self, slot::GroupSpecifier_m_ipMulticastAddresses,
            concatenated(env, {fieldOf(self, slot::GroupSpecifier_m_ipMulticastAddresses), record}));
}

// ---- the texts ----

String* Methods::GroupSpecifier_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Gives the longer text, with the password records; groupspecWithoutAuthorizations leaves them
  // out.
  return callByName<K::kString>(env, mn::GroupSpecifier_groupspecWithAuthorizations, self);
}

String* Methods::GroupSpecifier_groupspecWithoutAuthorizations(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return withoutAuthorizations(env, self);
}

String* Methods::GroupSpecifier_groupspecExtras(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Addresses come before bootstrap peers, whatever order they were added in; within each field
  // the order of the calls is kept.
  return fieldsText(env, self,
                    {slot::GroupSpecifier_m_ipMulticastAddresses, slot::GroupSpecifier_m_bootstrapPeers});
}

String* Methods::GroupSpecifier_groupspecWithAuthorizations(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The authorisations are appended at the very end, so the text without them is a prefix of this
  // one.
  String* identity = callByName<K::kString>(env, mn::GroupSpecifier_groupspecWithoutAuthorizations, self);
  return concatenated(env, {identity, callByName<K::kString>(env, mn::GroupSpecifier_authorizations, self)});
}

String* Methods::GroupSpecifier_authorizations(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return fieldsText(env, self, {slot::GroupSpecifier_m_publishAuth, slot::GroupSpecifier_m_postingAuth});
}

// ---- statics ----

String* Methods::GroupSpecifier_static_encodePostingAuthorization(MethodEnv* env, ScriptObject* self,
                                                                  String* password) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Makes the same record that setPostingPassword keeps for a non-empty password, without touching
  // a specifier.
  return authorizationRecord(env, kOptionPostingAuthorization, password);
}

String* Methods::GroupSpecifier_static_encodePublishAuthorization(MethodEnv* env, ScriptObject* self,
                                                                  String* password) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return authorizationRecord(env, kOptionPublishAuthorization, password);
}

String* Methods::GroupSpecifier_static_encodeIPMulticastAddressSpec(MethodEnv* env, ScriptObject* self,
                                                                    String* address, Atom port,
                                                                    String* source) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Gives the record that addIPMulticastAddress would append, and stores it nowhere.
  return callBlockMethod<K::kString>(env, method::GroupSpecifier_static_encodeIPMulticastAddress, self,
                                     address, port, source);
}

String* Methods::GroupSpecifier_static_encodeBootstrapPeerIDSpec(MethodEnv* env, ScriptObject* self,
                                                                 String* peerID) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return optionText(env, kOptionBootstrapPeer, peerID);
}

String* Methods::GroupSpecifier_static_SaltedSHA256(MethodEnv* env, ScriptObject* self, String* salt,
                                                    ScriptObject* data) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The result starts with the salt's digits when there is a salt, so its length varies with the
  // salt.
  return saltedDigest(env, salt, data);
}

String* Methods::GroupSpecifier_static_encodeIPMulticastAddress(MethodEnv* env, ScriptObject* self,
                                                                String* address, Atom port, String* source) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return multicastRecord(env, address, port, source);
}

String* Methods::GroupSpecifier_static_hexByte(MethodEnv* env, ScriptObject* self, uint32_t v) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return hexByteText(env, v);
}

String* Methods::GroupSpecifier_static_vlu(MethodEnv* env, ScriptObject* self, uint32_t v) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return vluText(env, v);
}

String* Methods::GroupSpecifier_static_toOption(MethodEnv* env, ScriptObject* self, uint32_t code,
                                                String* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return optionText(env, code, value);
}

String* Methods::GroupSpecifier_static_inet_ptohex4(MethodEnv* env, ScriptObject* self, String* address,
                                                    Atom port) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return ipv4Value(env, address, port);
}

String* Methods::GroupSpecifier_static_inet_ptohex6(MethodEnv* env, ScriptObject* self, String* address,
                                                    Atom port) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Called directly, a failed parse reaches the caller as an error without a message, since the
  // fallback to the IPv4 parser belongs to multicastRecord.
  return ipv6Value(env, address, port);
}

String* Methods::GroupSpecifier_static_byteArrayToHex(MethodEnv* env, ScriptObject* self,
                                                      ScriptObject* bytes) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return hexOfBytes(env, bytes);
}

ScriptObject* Methods::GroupSpecifier_static_stringToBytes(MethodEnv* env, ScriptObject* self, String* text) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The returned array stands at its end; set its position to 0 before reading from it.
  return bytesOfText(env, text);
}

String* Methods::GroupSpecifier_static_SHA256(MethodEnv* env, ScriptObject* self, ScriptObject* bytes) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return digestOfBytes(env, bytes);
}

}  // namespace velmora::abc::player
