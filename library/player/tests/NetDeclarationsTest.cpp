// The contracts of the networking and security declarations with native
// code and with each other: the number of natives each class binds, the
// members natives reach by name (in their namespaces, with their kinds),
// the slot orders both halves agree on, the constructors natives call with
// fixed signatures, and the constant values a class's initializer stores.
#include "library/player/tests/PlayerBlockFixture.h"

#include <set>
#include <string>
#include <vector>

#include "vm/abc/MethodInfo.h"
#include "vm/abc/MethodSignature.h"
#include "vm/core/names/MultinameHashtable.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/traits/VTable.h"

namespace velmora::test {
namespace {

namespace p = abc::player;

// The C++ names of every native of the block.
const std::vector<std::string>& nativeNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (const auto& native : p::kNativeMethodNames) all.emplace_back(native.cppName);
    return all;
  }();
  return names;
}

// Natives per class: the class's own members marked native, accessors
// counted one per getter and one per setter.
TEST(NetDeclarations, EachClassBindsTheNativesOfItsMembers) {
  const struct {
    const char* cls;
    size_t natives;
  } rows[] = {
      {"URLRequest", 26},
      {"URLRequestDefaults", 2},
      {"URLRequestHeader", 0},
      {"URLRequestMethod", 0},
      {"URLVariables", 0},
      {"URLLoaderDataFormat", 0},
      {"URLLoader", 0},
      {"URLStream", 22},
      {"NetConnection", 23},
      {"Responder", 1},
      {"ObjectEncoding", 2},
      {"DynamicPropertyOutput", 1},
      {"NetStream", 44},
      {"NetStreamPlayOptions", 0},
      {"NetStreamInfo", 0},
      {"NetStreamMulticastInfo", 0},
      {"GroupSpecifier", 2},
      {"NetGroup", 6},
      {"NetGroupInfo", 0},
      {"Socket", 43},
      {"SecureSocket", 3},
      {"XMLSocket", 0},
      {"DatagramSocket", 11},
      {"ServerSocket", 7},
      {"DNSResolver", 2},
      {"ResourceRecord", 0},
      {"SRVRecord", 0},
      {"NetworkInfo", 2},
      {"NetworkInterface", 0},
      {"SharedObject", 14},
      {"FileReference", 14},
      {"FileReferenceList", 2},
      {"FileFilter", 6},
      {"LocalConnection", 0},
      {"XMLSignatureValidator", 0},
      {"CertificateStatus", 0},
  };
  for (const auto& r : rows) {
    const std::string prefix = std::string(r.cls) + "_";
    size_t count = 0;
    for (const std::string& n : nativeNames()) count += n.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    EXPECT_EQ(count, r.natives) << r.cls;
  }
}

// The networking natives the binding table serves with thunks of their own
// (shapes no shared thunk covers) and the ones it names as examples of
// shared shapes are all natives of the block.
TEST(NetDeclarations, NativesTheBindingTableNamesAreDeclaredNative) {
  const char* const names[] = {"FileReference_download", "FileReference_upload", "NetConnection_connect",
                               "SharedObject_static_getLocal", "SharedObject_static_getRemote",
                               "Socket_internalGetSecurityErrorMessage", "DatagramSocket_internalSend",
                               "DNSResolver_doLookup",
                               // object(uint, ...rest), void(object, object) and the socket's
                               // virtual error entry.
                               "NetConnection_invoke", "Responder_ctorNative", "Socket_OnError"};
  const std::set<std::string> natives(nativeNames().begin(), nativeNames().end());
  for (const char* n : names) EXPECT_TRUE(natives.count(n)) << n;
}

// Slots whose places native code or a sibling member relies on: each row's
// slots are consecutive, in this order.
TEST(NetDeclarations, SlotsStandInTheOrderBothHalvesUse) {
  const struct {
    const char* what;
    std::vector<uint32_t> slots;
  } rows[] = {
      // The native socket stops the timer in the second declared slot.
      {"Socket", {p::slot::Socket__timeout, p::slot::Socket__timeoutTimer, p::slot::Socket__timeoutEvent}},
      {"URLLoader",
       {p::slot::URLLoader_data, p::slot::URLLoader_dataFormat, p::slot::URLLoader_stream,
        p::slot::URLLoader_bytesLoaded, p::slot::URLLoader_bytesTotal}},
      {"XMLSocket",
       {p::slot::XMLSocket__internalSocket, p::slot::XMLSocket__rcvBuffer,
        p::slot::XMLSocket__bytesInPacket}},
      {"NetStreamPlayOptions",
       {p::slot::NetStreamPlayOptions_streamName, p::slot::NetStreamPlayOptions_oldStreamName,
        p::slot::NetStreamPlayOptions_start, p::slot::NetStreamPlayOptions_len,
        p::slot::NetStreamPlayOptions_offset, p::slot::NetStreamPlayOptions_transition}},
      {"URLRequestHeader", {p::slot::URLRequestHeader_name, p::slot::URLRequestHeader_value}},
      {"URLRequestDefaults",
       {p::slot::URLRequestDefaults_static__followRedirects,
        p::slot::URLRequestDefaults_static__manageCookies, p::slot::URLRequestDefaults_static__authenticate,
        p::slot::URLRequestDefaults_static__useCache, p::slot::URLRequestDefaults_static__cacheResponse,
        p::slot::URLRequestDefaults_static__idleTimeout, p::slot::URLRequestDefaults_static__userAgent,
        p::slot::URLRequestDefaults_static__loginCredentials,
        p::slot::URLRequestDefaults_static__defaultUserAgent,
        p::slot::URLRequestDefaults_static_kApplicationFeatureSecurityError}},
      // The specifier text concatenates the fields in a fixed order; the
      // field order is the declared one.
      {"GroupSpecifier",
       {p::slot::GroupSpecifier_m_routing, p::slot::GroupSpecifier_m_multicast,
        p::slot::GroupSpecifier_m_objectReplication, p::slot::GroupSpecifier_m_posting,
        p::slot::GroupSpecifier_m_publishAuthHash, p::slot::GroupSpecifier_m_postingAuthHash,
        p::slot::GroupSpecifier_m_ipMulticastAddresses, p::slot::GroupSpecifier_m_bootstrapPeers,
        p::slot::GroupSpecifier_m_openServerChannel, p::slot::GroupSpecifier_m_disablePeerToPeer,
        p::slot::GroupSpecifier_m_tag, p::slot::GroupSpecifier_m_unique,
        p::slot::GroupSpecifier_m_publishAuth, p::slot::GroupSpecifier_m_postingAuth,
        p::slot::GroupSpecifier_m_ipMulticastMemberUpdates}},
      // The statistics records keep their figures in constructor order.
      {"NetStreamInfo",
       {p::slot::NetStreamInfo_m_currentBytesPerSecond, p::slot::NetStreamInfo_m_byteCount,
        p::slot::NetStreamInfo_m_maxBytesPerSecond,     p::slot::NetStreamInfo_m_audioBytesPerSecond,
        p::slot::NetStreamInfo_m_audioByteCount,        p::slot::NetStreamInfo_m_videoBytesPerSecond,
        p::slot::NetStreamInfo_m_videoByteCount,        p::slot::NetStreamInfo_m_dataBytesPerSecond,
        p::slot::NetStreamInfo_m_dataByteCount,         p::slot::NetStreamInfo_m_playbackBytesPerSecond,
        p::slot::NetStreamInfo_m_droppedFrames,         p::slot::NetStreamInfo_m_audioBufferByteLength,
        p::slot::NetStreamInfo_m_videoBufferByteLength, p::slot::NetStreamInfo_m_dataBufferByteLength,
        p::slot::NetStreamInfo_m_audioBufferLength,     p::slot::NetStreamInfo_m_videoBufferLength,
        p::slot::NetStreamInfo_m_dataBufferLength,      p::slot::NetStreamInfo_m_srtt,
        p::slot::NetStreamInfo_m_audioLossRate,         p::slot::NetStreamInfo_m_videoLossRate}},
      {"NetGroupInfo",
       {p::slot::NetGroupInfo_m_postingSendDataBytesPerSecond,
        p::slot::NetGroupInfo_m_postingSendControlBytesPerSecond,
        p::slot::NetGroupInfo_m_postingReceiveDataBytesPerSecond,
        p::slot::NetGroupInfo_m_postingReceiveControlBytesPerSecond,
        p::slot::NetGroupInfo_m_routingSendBytesPerSecond,
        p::slot::NetGroupInfo_m_routingReceiveBytesPerSecond,
        p::slot::NetGroupInfo_m_objectReplicationSendBytesPerSecond,
        p::slot::NetGroupInfo_m_objectReplicationReceiveBytesPerSecond}},
  };
  for (const auto& r : rows) {
    for (size_t k = 1; k < r.slots.size(); ++k)
      EXPECT_EQ(r.slots[k], r.slots[0] + k) << r.what << " slot " << k;
  }
  // The socket and the loader declare no slots before theirs.
  EXPECT_EQ(p::slot::Socket__timeoutTimer, p::slot::Socket__timeout + 1);
  EXPECT_EQ(std::size(rows[7].slots), 20u);
  EXPECT_EQ(std::size(rows[6].slots), 15u);
}

class NetDeclarationsTest : public PlayerBlockTest {
 protected:
  // The binding of a name the traits declare or inherit, with the kind of
  // the namespace it is declared in; kBindNone when the name is absent.
  struct Found {
    Binding binding = kBindNone;
    NamespaceKind kind = kPublicNamespace;
    std::string uri;
  };
  Found member(Traits* traits, const char* local) {
    Found f;
    TraitsBindings* tb = traits->getTraitsBindings();
    const MultinameHashtable& table = tb->bindings;
    for (uint32_t i = table.nextIndex(0); i; i = table.nextIndex(i)) {
      const MultinameHashtable::Entry& e = table.entryAt(i);
      if (text(e.name) != local) continue;
      f.binding = e.value;
      f.kind = e.ns->kind();
      f.uri = text(e.ns->uri());
    }
    return f;
  }
  Traits* instanceTraits(ClassClosure* c) { return c->instanceVTable()->traits; }
  Traits* classTraits(ClassClosure* c) { return c->vtable->traits; }
  // The parameter letters of a method, as construct-with-signature strings
  // write them: S String, b Boolean, i int, u uint, n Number, o any other
  // type (and *).
  std::string signatureOf(uint32_t method) {
    MethodSignatureRecord* s = pool->methods[method]->getMethodSignature(top);
    std::string out;
    for (int32_t i = 1; i <= s->paramCount; ++i) {
      Traits* t = s->paramTraits(i);
      const std::string name = t ? text(t->name()) : "*";
      out += name == "String"    ? 'S'
             : name == "Boolean" ? 'b'
             : name == "int"     ? 'i'
             : name == "uint"    ? 'u'
             : name == "Number"  ? 'n'
                                 : 'o';
    }
    return out;
  }
  uint32_t requiredOf(uint32_t method) {
    return uint32_t(pool->methods[method]->getMethodSignature(top)->requiredCount());
  }
};

// Natives and the media layer call these members by name; each is declared
// in the namespace the caller names and with the kind the caller uses.
TEST_F(NetDeclarationsTest, MembersNativesReachByNameResolveInTheirNamespaces) {
  const struct {
    const char *package, *cls, *member;
    bool statics;
    NamespaceKind kind;
    BindingKind binding;
  } rows[] = {
      {"plumo.net", "Socket", "_timeoutTimer", false, kPrivateNamespace, kBindVar},
      {"plumo.net", "Socket", "OnError", false, kPrivateNamespace, kBindMethod},
      {"plumo.net", "URLRequest", "shouldFilterHTTPHeader", false, kPrivateNamespace, kBindMethod},
      {"plumo.net", "URLRequest", "filterRequestHeaders", false, kPrivateNamespace, kBindMethod},
      {"plumo.net", "URLRequestDefaults", "_followRedirects", true, kPrivateNamespace, kBindVar},
      {"plumo.net", "URLRequestDefaults", "_manageCookies", true, kPrivateNamespace, kBindVar},
      {"plumo.net", "URLRequestDefaults", "_authenticate", true, kPrivateNamespace, kBindVar},
      {"plumo.net", "URLRequestDefaults", "_useCache", true, kPrivateNamespace, kBindVar},
      {"plumo.net", "URLRequestDefaults", "_cacheResponse", true, kPrivateNamespace, kBindVar},
      {"plumo.net", "URLRequestDefaults", "_idleTimeout", true, kPrivateNamespace, kBindVar},
      {"plumo.net", "URLRequestDefaults", "_userAgent", true, kPrivateNamespace, kBindVar},
      {"plumo.net", "URLRequestDefaults", "_defaultUserAgent", true, kPrivateNamespace, kBindVar},
      {"plumo.net", "URLRequestDefaults", "_loginCredentials", true, kPrivateNamespace, kBindVar},
      {"plumo.net", "NetStream", "createOnPlayStatusCompleteObject", true, kPrivateNamespace, kBindMethod},
      {"plumo.net", "NetStream", "onPeerConnect", false, kPublicNamespace, kBindMethod},
      {"plumo.net", "NetStream", "onResult", false, kPrivateNamespace, kBindMethod},
      {"plumo.net", "NetStream", "onStatus", false, kPrivateNamespace, kBindMethod},
      {"plumo.net", "NetStream", "invokeWithArgsArray", false, kPrivateNamespace, kBindMethod},
      {"plumo.net", "NetConnection", "invoke", false, kPrivateNamespace, kBindMethod},
      {"plumo.net", "NetConnection", "call", false, kPublicNamespace, kBindMethod},
      {"plumo.net", "NetGroup", "invoke", false, kPrivateNamespace, kBindMethod},
      {"plumo.net", "SharedObject", "invoke", false, kPrivateNamespace, kBindMethod},
      {"plumo.net", "NetStreamPlayOptions", "streamName", false, kPublicNamespace, kBindVar},
      {"plumo.net", "NetStreamPlayOptions", "oldStreamName", false, kPublicNamespace, kBindVar},
      {"plumo.net", "NetStreamPlayOptions", "start", false, kPublicNamespace, kBindVar},
      {"plumo.net", "NetStreamPlayOptions", "len", false, kPublicNamespace, kBindVar},
      {"plumo.net", "NetStreamPlayOptions", "offset", false, kPublicNamespace, kBindVar},
      {"plumo.net", "NetStreamPlayOptions", "transition", false, kPublicNamespace, kBindVar},
      {"plumo.net", "URLRequestHeader", "name", false, kPublicNamespace, kBindVar},
      {"plumo.net", "URLRequestHeader", "value", false, kPublicNamespace, kBindVar},
      {"plumo.net", "LocalConnection", "stubProperties", false, kPrivateNamespace, kBindVar},
      {"plumo.net", "SecureSocket", "connectionResultToCertStatus", false, kPrivateNamespace, kBindMethod},
      {"plumo.net", "GroupSpecifier", "calcSHA256Digest", true, kPrivateNamespace, kBindMethod},
      {"plumo.net", "GroupSpecifier", "encodeIPMulticastAddress", true, kPrivateNamespace, kBindMethod},
      {"plumo.net.dns", "DNSResolver", "doLookup", false, kPrivateNamespace, kBindMethod},
      {"plumo.net.dns", "DNSResolver", "getPtrHost", false, kPrivateNamespace, kBindMethod},
  };
  for (const auto& r : rows) {
    ClassClosure* c = classNamed(r.package, r.cls);
    ASSERT_NE(c, nullptr) << r.cls << console.out;
    const Found f = member(r.statics ? classTraits(c) : instanceTraits(c), r.member);
    EXPECT_EQ(bindingKind(f.binding), r.binding) << r.cls << "." << r.member;
    EXPECT_EQ(f.kind, r.kind) << r.cls << "." << r.member;
    if (r.kind == kPublicNamespace) {
      EXPECT_EQ(f.uri, "") << r.cls << "." << r.member;
    }
  }
  // The AMF3 writer reads the hook's writeDynamicProperties, which the
  // interface declares in its own namespace.
  ClassClosure* writer = classNamed("plumo.net", "IDynamicPropertyWriter");
  ASSERT_NE(writer, nullptr);
  const Found hook = member(instanceTraits(writer), "writeDynamicProperties");
  EXPECT_EQ(bindingKind(hook.binding), kBindMethod);
  EXPECT_EQ(hook.uri, "plumo.net:IDynamicPropertyWriter");
}

// A registered class's native side has a slot area exactly where the class
// declares slots of its own: the class objects of the bridged classes, the
// request and its defaults, the encodings and the two sockets; the
// instances of the specifier, the local connection, the socket, the loader,
// the XML socket and the play options. (The file reference's class object
// is registered with a slot area although the class declares no static.)
TEST_F(NetDeclarationsTest, OwnSlotsStandWhereTheNativeSidesHaveSlotAreas) {
  const struct {
    const char *package, *cls;
    bool classSlots, instanceSlots;
  } rows[] = {
      {"plumo.net", "FileFilter", false, false},
      {"plumo.net", "GroupSpecifier", false, true},
      {"plumo.net", "ObjectEncoding", true, false},
      {"plumo.net", "Responder", false, false},
      {"plumo.net", "URLRequest", true, false},
      {"plumo.net", "URLRequestDefaults", true, false},
      {"plumo.net", "URLVariables", false, false},
      {"plumo.net", "FileReferenceList", false, false},
      {"plumo.net", "LocalConnection", false, true},
      {"plumo.net", "NetConnection", true, false},
      {"plumo.net", "NetGroup", true, false},
      {"plumo.net", "NetStream", true, false},
      {"plumo.net", "SharedObject", true, false},
      {"plumo.net", "Socket", true, true},
      {"plumo.net", "URLStream", false, false},
      {"plumo.net", "XMLSocket", false, true},
      {"plumo.net", "NetStreamPlayOptions", false, true},
      {"plumo.net", "NetworkInfo", false, false},
      {"plumo.net", "DatagramSocket", false, false},
      {"plumo.net", "ServerSocket", false, false},
      {"plumo.net.dns", "DNSResolver", false, false},
      {"plumo.net", "SecureSocket", true, false},
  };
  auto ownSlots = [](Traits* t) {
    TraitsBindings* tb = t->getTraitsBindings();
    return tb->slotCount - (tb->base ? tb->base->slotCount : 0);
  };
  for (const auto& r : rows) {
    ClassClosure* c = classNamed(r.package, r.cls);
    ASSERT_NE(c, nullptr) << r.cls << console.out;
    EXPECT_EQ(ownSlots(classTraits(c)) > 0, r.classSlots) << r.cls << " class side";
    EXPECT_EQ(ownSlots(instanceTraits(c)) > 0, r.instanceSlots) << r.cls << " instances";
  }
  // The loader's instances hold its five variables.
  EXPECT_EQ(p::slot::URLLoader_bytesTotal - p::slot::URLLoader_data, 4u);
}

// Native code constructs these classes with fixed argument lists: the
// statistics records from their figures as Numbers, and an accepted
// connection's Socket with no arguments.
TEST_F(NetDeclarationsTest, ConstructorsTakeTheArgumentsNativesPass) {
  const struct {
    const char* cls;
    uint32_t ctor;
    const char* signature;
  } rows[] = {
      {"NetGroupInfo", p::method::NetGroupInfo_ctor, "nnnnnnnn"},
      {"NetStreamInfo", p::method::NetStreamInfo_ctor, "nnnnnnnnnnnnnnnnnnnn"},
      {"NetStreamMulticastInfo", p::method::NetStreamMulticastInfo_ctor, "nnnnnnnnnnnnnnnnnnn"},
      {"Responder", p::method::Responder_ctor, "oo"},
  };
  for (const auto& r : rows) {
    ASSERT_NE(classNamed("plumo.net", r.cls), nullptr) << r.cls;
    EXPECT_EQ(signatureOf(r.ctor), r.signature) << r.cls;
  }
  EXPECT_EQ(requiredOf(p::method::NetGroupInfo_ctor), 8u);
  EXPECT_EQ(requiredOf(p::method::Responder_ctor), 1u);
  // An accepted connection's socket is made with the empty signature.
  ASSERT_NE(classNamed("plumo.net", "Socket"), nullptr);
  EXPECT_EQ(signatureOf(p::method::Socket_ctor), "Si");
  EXPECT_EQ(requiredOf(p::method::Socket_ctor), 0u);
  // NetStream's peer ID and NetGroup's specifier are Strings after the
  // connection.
  ASSERT_NE(classNamed("plumo.net", "NetStream"), nullptr);
  EXPECT_EQ(signatureOf(p::method::NetStream_ctorNative), "oS");
  EXPECT_EQ(signatureOf(p::method::NetGroup_ctorNative), "oS");
}

// The values each class's initializer stores, read back from the class
// objects' slots after their scripts ran.
TEST_F(NetDeclarationsTest, ConstantsHoldTheirValuesAfterTheInitializerRan) {
  const struct {
    const char *package, *cls;
    uint32_t slot;
    const char* value;
  } rows[] = {
      {"plumo.net", "URLRequest", p::slot::URLRequest_static_kInvalidParamError, "2004"},
      {"plumo.net", "URLRequestDefaults", p::slot::URLRequestDefaults_static_kApplicationFeatureSecurityError,
       "3205"},
      {"plumo.net", "URLRequestDefaults", p::slot::URLRequestDefaults_static__followRedirects, "true"},
      {"plumo.net", "URLRequestDefaults", p::slot::URLRequestDefaults_static__idleTimeout, "0"},
      {"plumo.net", "URLRequestMethod", p::slot::URLRequestMethod_static_POST, "POST"},
      {"plumo.net", "URLRequestMethod", p::slot::URLRequestMethod_static_OPTIONS, "OPTIONS"},
      {"plumo.net", "URLLoaderDataFormat", p::slot::URLLoaderDataFormat_static_VARIABLES, "variables"},
      {"plumo.net", "NetConnection", p::slot::NetConnection_static_kClose, "1"},
      {"plumo.net", "NetConnection", p::slot::NetConnection_static_kAddHeader, "3"},
      {"plumo.net", "NetConnection", p::slot::NetConnection_static_kGetFarNonce, "10"},
      {"plumo.net", "ObjectEncoding", p::slot::ObjectEncoding_static_AMF0, "0"},
      {"plumo.net", "ObjectEncoding", p::slot::ObjectEncoding_static_DEFAULT, "3"},
      {"plumo.net", "NetStream", p::slot::NetStream_static_kSetBufferTime, "4"},
      {"plumo.net", "NetStream", p::slot::NetStream_static_kCall, "202"},
      {"plumo.net", "NetStream", p::slot::NetStream_static_kGetAudioCodecID, "313"},
      {"plumo.net", "NetStream", p::slot::NetStream_static_kAttach, "345"},
      {"plumo.net", "NetStream", p::slot::NetStream_static_kStep, "453"},
      {"plumo.net", "NetStream", p::slot::NetStream_static_kSetInBufferSeek, "455"},
      {"plumo.net", "NetStream", p::slot::NetStream_static_CONNECT_TO_JXM, "connectToJXM"},
      {"plumo.net", "NetStream", p::slot::NetStream_static_DIRECT_CONNECTIONS, "directConnections"},
      {"plumo.net", "NetStreamPlayTransitions", p::slot::NetStreamPlayTransitions_static_APPEND_AND_WAIT,
       "appendAndWait"},
      {"plumo.net", "NetStreamAppendBytesAction", p::slot::NetStreamAppendBytesAction_static_END_SEQUENCE,
       "endSequence"},
      {"plumo.net", "NetGroup", p::slot::NetGroup_static_kClose, "0"},
      {"plumo.net", "NetGroup", p::slot::NetGroup_static_kGetLocalCoverageFrom, "353"},
      {"plumo.net", "NetGroup", p::slot::NetGroup_static_kAddMemberHint, "362"},
      {"plumo.net", "NetGroupSendResult", p::slot::NetGroupSendResult_static_NO_ROUTE, "no route"},
      {"plumo.net", "NetGroupReplicationStrategy", p::slot::NetGroupReplicationStrategy_static_RAREST_FIRST,
       "rarestFirst"},
      {"plumo.net", "Socket", p::slot::Socket_static_MIN_TIMEOUT, "250"},
      {"plumo.net", "SecureSocket", p::slot::SecureSocket_static_SSL_CERT_INVALID, "9"},
      {"plumo.net", "SecureSocket", p::slot::SecureSocket_static_SSL_CERT_API_ERROR, "13"},
      {"plumo.net", "SharedObject", p::slot::SharedObject_static_kGetSize, "4"},
      {"plumo.net", "SharedObject", p::slot::SharedObject_static_kClear, "6"},
      {"plumo.net", "SharedObjectFlushStatus", p::slot::SharedObjectFlushStatus_static_PENDING, "pending"},
      {"plumo.net", "IPVersion", p::slot::IPVersion_static_IPV6, "IPv6"},
      {"plumo.security", "CertificateStatus", p::slot::CertificateStatus_static_NOT_YET_VALID, "notYetValid"},
      {"plumo.security", "CertificateStatus", p::slot::CertificateStatus_static_INVALID_CHAIN,
       "invalidChain"},
      {"plumo.security", "RevocationCheckSettings",
       p::slot::RevocationCheckSettings_static_REQUIRED_IF_AVAILABLE, "requiredIfInfoAvailable"},
      {"plumo.security", "SignatureStatus", p::slot::SignatureStatus_static_UNKNOWN, "unknown"},
      {"plumo.security", "ReferencesValidationSetting",
       p::slot::ReferencesValidationSetting_static_VALID_OR_UNKNOWN_IDENTITY, "validOrUnknownIdentity"},
  };
  for (const auto& r : rows) {
    ClassClosure* c = classNamed(r.package, r.cls);
    ASSERT_NE(c, nullptr) << r.cls << console.out;
    EXPECT_EQ(textOf(c->getSlotAtom(r.slot - 1)), r.value) << r.cls << " slot " << r.slot;
  }
}

// The declared values the natives and the accessors rely on, as the run
// time's slot-default step stores them into a new instance of the class.
// NetStreamPlayOptions, a bridge object that only running code may make,
// is held to its defaults with the classic conversions' tests.
TEST_F(NetDeclarationsTest, RecordsStartWithTheirDeclaredValues) {
  const struct {
    const char *package, *cls;
    uint32_t slot;
    const char* value;
  } rows[] = {
      {"plumo.net", "InterfaceAddress", p::slot::InterfaceAddress__prefixLength, "-1"},
      {"plumo.net", "InterfaceAddress", p::slot::InterfaceAddress__ipVersion, "IPv4"},
      {"plumo.net", "NetworkInterface", p::slot::NetworkInterface__mtu, "-1"},
      {"plumo.net", "NetworkInterface", p::slot::NetworkInterface__active, "false"},
      {"plumo.net", "NetworkInterface", p::slot::NetworkInterface__addresses, "null"},
      {"plumo.net", "NetworkInterface", p::slot::NetworkInterface__name, ""},
      {"plumo.net.dns", "SRVRecord", p::slot::SRVRecord__target, ""},
      {"plumo.net.dns", "SRVRecord", p::slot::SRVRecord__port, "0"},
      {"plumo.net.dns", "SRVRecord", p::slot::ResourceRecord__name, ""},
      {"plumo.net.dns", "MXRecord", p::slot::MXRecord__exchange, ""},
      // Declared null; the constructor replaces it with a new Object.
      {"plumo.net", "LocalConnection", p::slot::LocalConnection_stubProperties, "[object Object]"},
  };
  for (const auto& r : rows) {
    ClassClosure* c = classNamed(r.package, r.cls);
    ASSERT_NE(c, nullptr) << r.cls << console.out;
    const Atom instance = construct(c);
    ASSERT_TRUE(atomIsObject(instance)) << r.cls;
    auto* object = static_cast<ScriptObject*>(atomPtr(instance));
    EXPECT_EQ(textOf(object->getSlotAtom(r.slot - 1)), r.value) << r.cls << " slot " << r.slot;
  }
}

}  // namespace
}  // namespace velmora::test
