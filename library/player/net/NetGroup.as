// Player block, peer-to-peer groups (script numbers chosen where no
// reference table gives one). Script 326: the group, a bridge object whose
// compiled members send command codes to its core peer through invoke; the
// four have/want methods refuse indexes outside 0 to 2^53 in script. Script
// 163: the statistics record of a group's eight rates. Scripts 164 to 167:
// the names of receive modes, replication strategies, send modes and send
// results.
[NoBody]
[Script(326)]
[InitScript]
package plumo.net {
    import plumo.events.EventDispatcher;
    [String(id="kGroupStatusType", value="status")] [String(id="kGroupAllNeighbors", value="allNeighbors")]

    [ClassId(342)] [StoreConstants] [ApiVersion(667)]
    [native(cls="NetGroupClass", instance="NetGroupObject")]
    [Event(name="netStatus", type="plumo.events.NetStatusEvent")]
    public class NetGroup extends EventDispatcher {
        // Command codes of the core group.
        private static const kClose:uint = 0;
        private static const kPost:uint = 344;
        private static const kSendToNearest:uint = 345;
        private static const kSendToNeighbor:uint = 346;
        private static const kGetReceiveMode:uint = 347;
        private static const kSetReceiveMode:uint = 348;
        private static const kGetEstimatedMemberCount:uint = 349;
        private static const kGetNeighborCount:uint = 350;
        private static const kGetLocalCoverageFrom:uint = 353;
        private static const kGetLocalCoverageTo:uint = 354;
        private static const kGetReplicationStrategy:uint = 355;
        private static const kSetReplicationStrategy:uint = 356;
        private static const kUpdateHaveBlocks:uint = 357;
        private static const kUpdateWantBlocks:uint = 358;
        private static const kWriteRequestedBlock:uint = 359;
        private static const kDenyRequestedBlock:uint = 360;
        private static const kAddNeighbor:uint = 361;
        private static const kAddMemberHint:uint = 362;

        [Body] public function NetGroup(connection:NetConnection, groupspec:String);
        [Handler(member="NetGroupObject::ctor")]
        [CppName("NetGroup_ctorNative")]
        private native function ctor(connection:NetConnection, groupspec:String):void;
        [Body] private function onStatus(info:*):void;
        [Body] public function close():void;
        [Handler(member="NetGroupObject::invoke")]
        private native function invoke(index:uint, ...rest):*;
        [Body] public function get replicationStrategy():String;
        [Body] public function set replicationStrategy(s:String):void;
        [Body] public function addHaveObjects(startIndex:Number, endIndex:Number):void;
        [Body] public function removeHaveObjects(startIndex:Number, endIndex:Number):void;
        [Body] public function addWantObjects(startIndex:Number, endIndex:Number):void;
        [Body] public function removeWantObjects(startIndex:Number, endIndex:Number):void;
        [Body] public function writeRequestedObject(requestID:int, object:Object):void;
        [Body] public function denyRequestedObject(requestID:int):void;
        [Body] public function get estimatedMemberCount():Number;
        [Body] public function get neighborCount():Number;
        [Body] public function get receiveMode():String;
        [Body] public function set receiveMode(mode:String):void;
        [Handler(member="NetGroupObject::info")]
        public native function get info():NetGroupInfo;
        [Handler(member="NetGroupObject::convertPeerIDToGroupAddress")]
        public native function convertPeerIDToGroupAddress(peerID:String):String;
        [Handler(member="NetGroupObject::localCoverageFrom")]
        public native function get localCoverageFrom():String;
        [Handler(member="NetGroupObject::localCoverageTo")]
        public native function get localCoverageTo():String;
        [Body] public function post(message:Object):String;
        [Body] public function sendToNearest(message:Object, groupAddress:String):String;
        [Body] public function sendToNeighbor(message:Object, sendMode:String):String;
        [Body] public function sendToAllNeighbors(message:Object):String;
        [Body] public function addNeighbor(peerID:String):Boolean;
        [Body] public function addMemberHint(peerID:String):Boolean;
    }
}

[Script(163)]
[InitScript]
package plumo.net {
    [ClassId(183)] [StoreConstants] [ApiVersion(667)]
    public final class NetGroupInfo {
        private var m_postingSendDataBytesPerSecond:Number;
        private var m_postingSendControlBytesPerSecond:Number;
        private var m_postingReceiveDataBytesPerSecond:Number;
        private var m_postingReceiveControlBytesPerSecond:Number;
        private var m_routingSendBytesPerSecond:Number;
        private var m_routingReceiveBytesPerSecond:Number;
        private var m_objectReplicationSendBytesPerSecond:Number;
        private var m_objectReplicationReceiveBytesPerSecond:Number;
        [Body]
        public function NetGroupInfo(postingSendDataBytesPerSecond:Number,
                                     postingSendControlBytesPerSecond:Number,
                                     postingReceiveDataBytesPerSecond:Number,
                                     postingReceiveControlBytesPerSecond:Number,
                                     routingSendBytesPerSecond:Number,
                                     routingReceiveBytesPerSecond:Number,
                                     objectReplicationSendBytesPerSecond:Number,
                                     objectReplicationReceiveBytesPerSecond:Number);
        [GetSlot("m_postingSendDataBytesPerSecond")] public function get postingSendDataBytesPerSecond():Number;
        [GetSlot("m_postingSendControlBytesPerSecond")] public function get postingSendControlBytesPerSecond():Number;
        [GetSlot("m_postingReceiveDataBytesPerSecond")] public function get postingReceiveDataBytesPerSecond():Number;
        [GetSlot("m_postingReceiveControlBytesPerSecond")] public function get postingReceiveControlBytesPerSecond():Number;
        [GetSlot("m_routingSendBytesPerSecond")] public function get routingSendBytesPerSecond():Number;
        [GetSlot("m_routingReceiveBytesPerSecond")] public function get routingReceiveBytesPerSecond():Number;
        [GetSlot("m_objectReplicationSendBytesPerSecond")] public function get objectReplicationSendBytesPerSecond():Number;
        [GetSlot("m_objectReplicationReceiveBytesPerSecond")] public function get objectReplicationReceiveBytesPerSecond():Number;
        [Body] public function toString():String;
    }
}

[Script(222)]
[InitScript]
package plumo.net {
    [ClassId(255)] [StoreConstants] [ConstructSuper] [ApiVersion(667)]
    public final class NetGroupReceiveMode {
        public static const EXACT:String = "exact";
        public static const NEAREST:String = "nearest";
    }
}

[Script(223)]
[InitScript]
package plumo.net {
    [ClassId(265)] [StoreConstants] [ConstructSuper] [ApiVersion(667)]
    public final class NetGroupReplicationStrategy {
        public static const RAREST_FIRST:String = "rarestFirst";
        public static const LOWEST_FIRST:String = "lowestFirst";
    }
}

[Script(224)]
[InitScript]
package plumo.net {
    [ClassId(267)] [StoreConstants] [ConstructSuper] [ApiVersion(667)]
    public final class NetGroupSendMode {
        public static const NEXT_INCREASING:String = "nextIncreasing";
        public static const NEXT_DECREASING:String = "nextDecreasing";
    }
}

[Script(225)]
[InitScript]
package plumo.net {
    [ClassId(287)] [StoreConstants] [ConstructSuper] [ApiVersion(667)]
    public final class NetGroupSendResult {
        public static const ERROR:String = "error";
        public static const NO_ROUTE:String = "no route";
        public static const SENT:String = "sent";
    }
}
