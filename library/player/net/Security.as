// Player block, the security package (script numbers chosen where no
// reference table gives one). Script 200: the certificate status names a
// secure socket reports. Scripts 143 and 159: the names of the signature
// validator's settings and results. Script 142: the dereferencer interface
// and the validator, which is not offered here: every member keeps its
// signature, stores nothing and answers a neutral value.
[NoBody]
[Script(200)]
[InitScript]
package plumo.security {
    [ClassId(228)] [StoreConstants] [ConstructSuper] [ApiVersion(668)]
    public final class CertificateStatus {
        public static const TRUSTED:String = "trusted";
        public static const UNKNOWN:String = "unknown";
        public static const INVALID:String = "invalid";
        public static const EXPIRED:String = "expired";
        public static const NOT_YET_VALID:String = "notYetValid";
        public static const PRINCIPAL_MISMATCH:String = "principalMismatch";
        public static const UNTRUSTED_SIGNERS:String = "untrustedSigners";
        public static const UNTRUSTED_CERTIFICATE:String = "untrustedCertificate";
        public static const REVOKED:String = "revoked";
        public static const INVALID_CHAIN:String = "invalidChain";
    }
}

[Script(143)]
[InitScript]
package plumo.security {
    [ClassId(190)] [StoreConstants] [ConstructSuper] [ApiVersion(663)]
    public final class ReferencesValidationSetting {
        public static const VALID_IDENTITY:String = "validIdentity";
        public static const VALID_OR_UNKNOWN_IDENTITY:String = "validOrUnknownIdentity";
        public static const NEVER:String = "never";
    }
}

[Script(174)]
[InitScript]
package plumo.security {
    [ClassId(220)] [StoreConstants] [ConstructSuper]
    public final class SignatureStatus {
        public static const VALID:String = "valid";
        public static const INVALID:String = "invalid";
        public static const UNKNOWN:String = "unknown";
    }
    [ClassId(223)] [StoreConstants] [ConstructSuper]
    public final class SignerTrustSettings {
        public static const SIGNING:String = "signing";
        public static const CODE_SIGNING:String = "codeSigning";
        public static const PLAYLIST_SIGNING:String = "playlistSigning";
    }
    // The value of REQUIRED_IF_AVAILABLE carries the word its name lacks.
    [ClassId(224)] [StoreConstants] [ConstructSuper]
    public final class RevocationCheckSettings {
        public static const NEVER:String = "never";
        public static const BEST_EFFORT:String = "bestEffort";
        public static const REQUIRED_IF_AVAILABLE:String = "requiredIfInfoAvailable";
        public static const ALWAYS_REQUIRED:String = "alwaysRequired";
    }
}

[Script(227)]
[InitScript]
package plumo.security {
    import plumo.events.EventDispatcher;
    import plumo.utils.ByteArray;
    import plumo.utils.IDataInput;
    // Class number chosen: a free number before its first use.
    [ClassId(150)] [StoreConstants]
    public interface IURIDereferencer {
        function dereference(uri:String):IDataInput;
    }

    [String(id="kSignatureUnknown", value="unknown")]
    [ClassId(365)] [StoreConstants] [ConstructSuper]
    public class XMLSignatureValidator extends EventDispatcher {
        [Body] public function set uriDereferencer(uriDereferencer:IURIDereferencer):void;
        [Body] public function get uriDereferencer():IURIDereferencer;
        [Body] public function addCertificate(cert:ByteArray, trusted:Boolean):*;
        [Body] public function set useSystemTrustStore(trust:Boolean):void;
        [Body] public function get useSystemTrustStore():Boolean;
        [Body] public function set revocationCheckSetting(setting:String):void;
        [Body] public function get revocationCheckSetting():String;
        [Body] [ApiVersion(663)] public function set referencesValidationSetting(setting:String):void;
        [Body] [ApiVersion(663)] public function get referencesValidationSetting():String;
        [Body] public function get referencesStatus():String;
        [Body] public function get digestStatus():String;
        [Body] public function get identityStatus():String;
        [Body] public function get validityStatus():String;
        [Body] public function get signerTrustSettings():Array;
        [Body] public function get signerExtendedKeyUsages():Array;
        [Body] public function verify(signature:XML):void;
        [Body] public function get signerCN():String;
        [Body] public function get signerDN():String;
        [Body] [ApiVersion(668)] public static function get isSupported():Boolean;
    }
}
