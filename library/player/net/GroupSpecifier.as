// Player block, script 70 (number chosen: no reference table gives one): the
// group specifier, a builder of the text that names a peer-to-peer group.
// Every option is kept as its record in lower-case hexadecimal (length,
// code, value, the first two as variable-length numbers); only the SHA-256
// digest and the random digits are natives. encodeIPMulticastAddress tries
// the IPv6 parser first and falls back on the IPv4 one when it throws; its
// untyped port starts undefined.
[NoBody]
[Script(70)]
[InitScript]
package plumo.net {
    import plumo.utils.ByteArray;
    // The texts the builder writes and throws, and the patterns of the
    // multicast address parsers.
    [String(id="kGroupspecPrefix", value="G:")] [String(id="kGroupspecEndOfOptions", value="00")]
    [String(id="kGroupNameEmpty", value="Name can not be empty")]
    [String(id="kMulticastSourceNotSupported", value="Source-Specific Multicast not supported")]
    [String(id="kMulticastInvalidAddress", value="Invalid address")]
    [String(id="kIPv4BracketedWithPort", value="\\[(\\d+)\\.(\\d+)\\.(\\d+)\\.(\\d+)\\]:(\\d+)")]
    [String(id="kIPv4WithPort", value="(\\d+)\\.(\\d+)\\.(\\d+)\\.(\\d+):(\\d+)")]
    [String(id="kIPv4Bracketed", value="\\[(\\d+)\\.(\\d+)\\.(\\d+)\\.(\\d+)\\]")]
    [String(id="kIPv4Address", value="(\\d+)\\.(\\d+)\\.(\\d+)\\.(\\d+)")]
    [String(id="kIPv6Tokens", value="(::)|([:\\[\\]])|(\\d+\\.\\d+\\.\\d+\\.\\d+)|([0-9a-fA-F]+)")]
    [String(id="kIPv6TokenFlags", value="g")]
    [Name("writeUTFBytes")] [Name("writeBytes")] [Name("position")] [Name("length")] [Name("exec")]

    [ClassId(76)] [StoreConstants] [ApiVersion(667)]
    [native(cls="GroupspecClass", instance="GroupspecObject")]
    public class GroupSpecifier {
        private var m_routing:String;
        private var m_multicast:String;
        private var m_objectReplication:String;
        private var m_posting:String;
        private var m_publishAuthHash:String;
        private var m_postingAuthHash:String;
        private var m_ipMulticastAddresses:String;
        private var m_bootstrapPeers:String;
        private var m_openServerChannel:String;
        private var m_disablePeerToPeer:String;
        private var m_tag:String;
        private var m_unique:String;
        private var m_publishAuth:String;
        private var m_postingAuth:String;
        private var m_ipMulticastMemberUpdates:String;

        [Body] public function GroupSpecifier(name:String);
        [Body] public function makeUnique():void;
        [Body] public function get routingEnabled():Boolean;
        [Body] public function set routingEnabled(enabled:Boolean):void;
        [Body] public function get multicastEnabled():Boolean;
        [Body] public function set multicastEnabled(enabled:Boolean):void;
        [Body] public function get objectReplicationEnabled():Boolean;
        [Body] public function set objectReplicationEnabled(enabled:Boolean):void;
        [Body] public function get postingEnabled():Boolean;
        [Body] public function set postingEnabled(enabled:Boolean):void;
        [Body] private function clearIPMulticastAddresses():void;
        [Body] private function clearBootstrapPeers():void;
        [Body] public function get peerToPeerDisabled():Boolean;
        [Body] public function set peerToPeerDisabled(disable:Boolean):void;
        [Body] public function get ipMulticastMemberUpdatesEnabled():Boolean;
        [Body] public function set ipMulticastMemberUpdatesEnabled(enabled:Boolean):void;
        [Body] public function setPublishPassword(password:String = null, salt:String = null):void;
        [Body] public function setPostingPassword(password:String = null, salt:String = null):void;
        [Body] public function get serverChannelEnabled():Boolean;
        [Body] public function set serverChannelEnabled(enabled:Boolean):void;
        [Body] public function addBootstrapPeer(peerID:String):void;
        [Body] public function addIPMulticastAddress(address:String, port:* = null, source:String = null):void;
        [Body] public function toString():String;
        [Body] public function groupspecWithoutAuthorizations():String;
        [Body] private function groupspecExtras():String;
        [Body] public function groupspecWithAuthorizations():String;
        [Body] public function authorizations():String;

        [Body] public static final function encodePostingAuthorization(password:String):String;
        [Body] public static final function encodePublishAuthorization(password:String):String;
        [Body] public static final function encodeIPMulticastAddressSpec(address:String, port:* = null,
                                                                         source:String = null):String;
        [Body] public static final function encodeBootstrapPeerIDSpec(peerID:String):String;
        [Body] private static final function SaltedSHA256(salt:String, data:ByteArray):String;
        [Body] [NeedActivation] private static final function encodeIPMulticastAddress(address:String, port:*,
                                                                                      source:String):String {
            internal var address:String;
            internal var port:* = undefined;
            internal var source:String;
            internal var val:String;
        }
        [Body] private static final function hexByte(v:uint):String;
        [Body] private static final function vlu(v:uint):String;
        [Body] private static final function toOption(code:uint, value:String):String;
        [Body] private static final function inet_ptohex4(address:String, port:* = null):String;
        [Body] private static final function inet_ptohex6(address:String, port:* = null):String;
        [Body] private static final function byteArrayToHex(bytes:ByteArray):String;
        [Body] private static final function stringToBytes(text:String):ByteArray;
        [Body] private static final function SHA256(bytes:ByteArray):String;
        [Handler(member="GroupspecClass::calcSHA256Digest")]
        private static final native function calcSHA256Digest(bytes:ByteArray):String;
        [Handler(member="GroupspecClass::GetCryptoRandomString")]
        private static final native function GetCryptoRandomString(count:uint):String;
    }
}
