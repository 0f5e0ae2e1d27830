// The compiled members of SecureSocket: connect is Socket's, and
// serverCertificateStatus names the TLS result the native half recorded
// for the current connect ("unknown" while none is recorded).
// Invariant: the mapping is total: a code the table lacks is "invalid",
// and "unknown" never comes from it.
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/net/Sockets.h"
#include "vm/abc/MethodEnv.h"

namespace velmora::abc::player {
namespace {

using K = AotValueKind;

// The recorded codes (the class's SSL_ constants) that name a status of
// their own; the rest (not available, no connection, handshake and API
// failures, an invalid certificate) are "invalid".
constexpr struct {
  uint32_t codeSlot;
  uint32_t status;
} kCertificateStatuses[] = {
    {slot::SecureSocket_static_SSL_OK, str::kCertTrusted},
    {slot::SecureSocket_static_SSL_CERT_EXPIRED, str::kCertExpired},
    {slot::SecureSocket_static_SSL_CERT_NOT_YET_VALID, str::kCertNotYetValid},
    {slot::SecureSocket_static_SSL_CERT_PRINCIPAL_MISMATCH, str::kCertPrincipalMismatch},
    {slot::SecureSocket_static_SSL_CERT_UNTRUSTED_SIGNERS, str::kCertUntrustedSigners},
    {slot::SecureSocket_static_SSL_CERT_REVOKED, str::kCertRevoked},
    {slot::SecureSocket_static_SSL_CERT_INVALID_CHAIN, str::kCertInvalidChain},
    {slot::SecureSocket_static_SSL_CERT_UNTRUSTED_CERTIFICATE, str::kCertUntrustedCertificate},
};

}  // namespace

void Methods::SecureSocket_connect(MethodEnv* env, ScriptObject* self, String* host, int32_t port) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callBlockMethod<K::kVoid>(env, method::Socket_connect, self, host, port);
}

String* Methods::SecureSocket_get_serverCertificateStatus(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!callBlockMethod<K::kBoolean>(env, method::SecureSocket_getConnectionResultSet, self))
    return blockString(env, str::kCertUnknown);
  const uint32_t code = callBlockMethod<K::kUint>(env, method::SecureSocket_getConnectionResult, self);
  return callBlockMethod<K::kString>(env, method::SecureSocket_connectionResultToCertStatus, self, code);
}

String* Methods::SecureSocket_connectionResultToCertStatus(MethodEnv* env, ScriptObject* self,
                                                           uint32_t code) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* secureSocket = builtin::definitionByName(env, mn::SecureSocket);
  for (const auto& row : kCertificateStatuses)
    if (atomToUint32(slotAtom(secureSocket, row.codeSlot)) == code) return blockString(env, row.status);
  return blockString(env, str::kCertInvalid);
}

}  // namespace velmora::abc::player
