// The compiled members of XMLSignatureValidator, which this platform does
// not offer: every member keeps its signature, stores nothing and answers
// a neutral value (null, false, undefined, or "unknown" for the four
// statuses, the string SignatureStatus.UNKNOWN holds).
// Invariant: what a script writes through a setter is never read back.
#include "library/player/bodies/FixedAnswers.h"
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/net/Security.h"
#include "vm/abc/MethodEnv.h"

namespace velmora::abc::player {

#define PLUMO_SIGNATURE_UNKNOWN builtin::blockString(env, str::kSignatureUnknown)

PLUMO_FIXED_ANSWER(XMLSignatureValidator_set_uriDereferencer, void, void(), ScriptObject*)
PLUMO_FIXED_ANSWER(XMLSignatureValidator_get_uriDereferencer, ScriptObject*, nullptr)
PLUMO_FIXED_ANSWER(XMLSignatureValidator_addCertificate, Atom, kAtomUndefined, ScriptObject*, AotBool)
PLUMO_FIXED_ANSWER(XMLSignatureValidator_set_useSystemTrustStore, void, void(), AotBool)
PLUMO_FIXED_ANSWER(XMLSignatureValidator_get_useSystemTrustStore, AotBool, 0)
PLUMO_FIXED_ANSWER(XMLSignatureValidator_set_revocationCheckSetting, void, void(), String*)
PLUMO_FIXED_ANSWER(XMLSignatureValidator_get_revocationCheckSetting, String*, nullptr)
PLUMO_FIXED_ANSWER(XMLSignatureValidator_set_referencesValidationSetting, void, void(), String*)
PLUMO_FIXED_ANSWER(XMLSignatureValidator_get_referencesValidationSetting, String*, nullptr)
PLUMO_FIXED_ANSWER(XMLSignatureValidator_get_referencesStatus, String*, PLUMO_SIGNATURE_UNKNOWN)
PLUMO_FIXED_ANSWER(XMLSignatureValidator_get_digestStatus, String*, PLUMO_SIGNATURE_UNKNOWN)
PLUMO_FIXED_ANSWER(XMLSignatureValidator_get_identityStatus, String*, PLUMO_SIGNATURE_UNKNOWN)
PLUMO_FIXED_ANSWER(XMLSignatureValidator_get_validityStatus, String*, PLUMO_SIGNATURE_UNKNOWN)
PLUMO_FIXED_ANSWER(XMLSignatureValidator_get_signerTrustSettings, ArrayObject*, nullptr)
PLUMO_FIXED_ANSWER(XMLSignatureValidator_get_signerExtendedKeyUsages, ArrayObject*, nullptr)
PLUMO_FIXED_ANSWER(XMLSignatureValidator_verify, void, void(), ScriptObject*)
PLUMO_FIXED_ANSWER(XMLSignatureValidator_get_signerCN, String*, nullptr)
PLUMO_FIXED_ANSWER(XMLSignatureValidator_get_signerDN, String*, nullptr)
PLUMO_FIXED_ANSWER(XMLSignatureValidator_static_get_isSupported, AotBool, 0)

#undef PLUMO_SIGNATURE_UNKNOWN

}  // namespace velmora::abc::player
