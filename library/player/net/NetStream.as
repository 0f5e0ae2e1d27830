// Player block, media streams and their statistics (script numbers chosen
// where no reference table gives one). Script 327: the stream, a bridge
// object whose compiled members send command codes, or named commands
// through kCall, to its core peer; the media layer calls
// createOnPlayStatusCompleteObject and onPeerConnect by name. Script 348:
// the play options the native play2 reads by name. Scripts 160 and 168: the
// transition and append-action names. Scripts 161 and 162: the statistics
// snapshots the native info getters make from every figure as a Number.
[NoBody]
[Script(327)]
[InitScript]
package plumo.net {
    import plumo.events.EventDispatcher;
    import plumo.media.Camera;
    import plumo.media.Microphone;
    import plumo.media.SoundTransform;
    import plumo.utils.ByteArray;
    // The named commands, the first command a stream sends on its
    // connection, the type of the status event onStatus dispatches and the
    // play-complete record.
    [String(id="kStreamCreateCommand", value="createStream")]
    [String(id="kStreamReceiveAudioCommand", value="receiveAudio")]
    [String(id="kStreamReceiveVideoCommand", value="receiveVideo")]
    [String(id="kStreamPauseCommand", value="pause")] [String(id="kStreamSeekCommand", value="seek")]
    [String(id="kStreamPublishCommand", value="publish")] [String(id="kStreamStepCommand", value="step")]
    [String(id="kStreamStatusType", value="status")]
    [String(id="kStreamPlayCompleteCode", value="NetStream.Play.Complete")]
    [Name("level")] [Name("code")] [Name("call")] [Name("time")]

    [ClassId(343)] [StoreConstants]
    [native(cls="NetStreamClass", instance="NetStreamObject")]
    [Event(name="netStatus", type="plumo.events.NetStatusEvent")]
    [Event(name="status", type="plumo.events.StatusEvent")]
    [Event(name="ioError", type="plumo.events.IOErrorEvent")]
    [Event(name="asyncError", type="plumo.events.AsyncErrorEvent")]
    [Event(name="drmStatus", type="plumo.events.DRMStatusEvent")]
    [Event(name="drmError", type="plumo.events.DRMErrorEvent")]
    [Event(name="drmAuthenticate", type="plumo.events.DRMAuthenticateEvent")]
    [Event(name="onPlayStatus")]
    [Event(name="onMetaData")]
    [Event(name="onCuePoint")]
    [Event(name="onTextData")]
    [Event(name="onImageData")]
    [Event(name="onXMPData")]
    [Event(name="onSeekPoint")]
    [Event(name="onDRMContentData")]
    public class NetStream extends EventDispatcher {
        // Command codes of the core stream.
        private static const kClose:uint = 0;
        private static const kAttachAudio:uint = 1;
        private static const kAttachVideo:uint = 2;
        private static const kSend:uint = 3;
        private static const kSetBufferTime:uint = 4;
        private static const kCall:uint = 202;
        private static const kGetTime:uint = 300;
        private static const kGetCurrentFps:uint = 301;
        private static const kGetBufferTime:uint = 302;
        private static const kGetBufferLength:uint = 303;
        private static const kGetLiveDelay:uint = 304;
        private static const kGetBytesLoaded:uint = 305;
        private static const kGetBytesTotal:uint = 306;
        private static const kGetTotalFrames:uint = 307;
        private static const kSetTotalFrames:uint = 308;
        private static const kGetVideoCodecID:uint = 311;
        private static const kSetVideoCodecID:uint = 312;
        private static const kGetAudioCodecID:uint = 313;
        private static const kSetAudioCodecID:uint = 314;
        private static const kGetFarID:uint = 340;
        private static const kGetNearNonce:uint = 341;
        private static const kGetFarNonce:uint = 342;
        private static const kGetInfo:uint = 343;
        private static const kGetMulticastInfo:uint = 344;
        private static const kAttach:uint = 345;
        private static const kGetMaxPauseBufferTime:uint = 400;
        private static const kSetMaxPauseBufferTime:uint = 401;
        private static const kGetBufferTimeMax:uint = 410;
        private static const kSetBufferTimeMax:uint = 411;
        private static const kGetBackBufferTime:uint = 450;
        private static const kSetBackBufferTime:uint = 451;
        private static const kGetBackBufferLength:uint = 452;
        private static const kStep:uint = 453;
        private static const kGetInBufferSeek:uint = 454;
        private static const kSetInBufferSeek:uint = 455;
        public static const DIRECT_CONNECTIONS:String = "directConnections";
        public static const CONNECT_TO_JXM:String = "connectToJXM";

        [Body]
        public function NetStream(connection:NetConnection, peerID:String = "connectToJXM");
        [Body] private function onStatus(info:*):void;
        [Body] [ApiVersion(667)] public function attach(connection:NetConnection):void;
        [Body] public function close():void;
        [Body] public function attachAudio(microphone:Microphone):void;
        [Body] public function attachCamera(theCamera:Camera, snapshotMilliseconds:int = -1):void;
        [Body] public function send(handlerName:String, ...rest):void;
        [Body] public function get bufferTime():Number;
        [Body] public function set bufferTime(bufferTime:Number):void;
        [Body] [ApiVersion(662)] public function get maxPauseBufferTime():Number;
        [Body] [ApiVersion(662)] public function set maxPauseBufferTime(pauseBufferTime:Number):void;
        [Body] [ApiVersion(667)] public function get backBufferTime():Number;
        [Body] [ApiVersion(667)] public function set backBufferTime(backBufferTime:Number):void;
        [Body] [ApiVersion(667)] public function get inBufferSeek():Boolean;
        [Body] [ApiVersion(667)] public function set inBufferSeek(value:Boolean):void;
        [Body] [ApiVersion(667)] public function get backBufferLength():Number;
        [Body] [ApiVersion(667)] public function step(frames:int):void;
        [Body] private function call(stream:NetStream, command:String, responder:Responder, ...rest):void;
        [Body] [ApiVersion(667)] public function get bufferTimeMax():Number;
        [Body] [ApiVersion(667)] public function set bufferTimeMax(bufferTimeMax:Number):void;
        [Body] public function receiveAudio(flag:Boolean):void;
        [Body] public function receiveVideo(flag:Boolean):void;
        [Body] public function receiveVideoFPS(FPS:Number):void;
        [Body] public function pause():void;
        [Body] public function resume():void;
        [Body] public function togglePause():void;
        [Body] public function seek(offset:Number):void;
        [Body] public function publish(name:String = null, type:String = null):void;
        [Body] public function get time():Number;
        [Body] public function get currentFPS():Number;
        [Body] public function get bufferLength():Number;
        [Body] public function get liveDelay():Number;
        [Body] public function get bytesLoaded():uint;
        [Body] public function get bytesTotal():uint;
        [Body] public function get decodedFrames():uint;
        [Body] public function get videoCodec():uint;
        [Body] public function get audioCodec():uint;
        [Body] [ApiVersion(662)] public function onPeerConnect(subscriber:NetStream):Boolean;
        [Body] private static function createOnPlayStatusCompleteObject():Object;

        [Handler(member="NetStreamObject::ctor")]
        [CppName("NetStream_ctorNative")] private native function ctor(connection:NetConnection, peerID:String):void;
        [Handler(member="NetStreamObject::onResult")]
        private native function onResult(streamId:int):void;
        [Handler(member="NetStreamObject::play")]
        public native function play(...rest):void;
        [Handler(member="NetStreamObject::play2")]
        [ApiVersion(662)] public native function play2(param:NetStreamPlayOptions):void;
        [Handler(member="NetStreamObject::preloadEmbeddedData")]
        [ApiVersion(663)] public native function preloadEmbeddedData(param:NetStreamPlayOptions):void;
        [Handler(member="NetStreamObject::info")]
        [ApiVersion(662)] public native function get info():NetStreamInfo;
        [Handler(member="NetStreamObject::multicastInfo")]
        [ApiVersion(667)] public native function get multicastInfo():NetStreamMulticastInfo;
        [Handler(member="NetStreamObject::invoke")]
        private native function invoke(index:uint, ...rest):*;
        [Handler(member="NetStreamObject::invokeWithArgsArray")]
        private native function invokeWithArgsArray(index:uint, args:Array):*;
        [Handler(member="NetStreamObject::soundTransform")]
        public native function get soundTransform():SoundTransform;
        [Handler(member="NetStreamObject::setSoundTransform")]
        public native function set soundTransform(sndTransform:SoundTransform):void;
        [Handler(member="NetStreamObject::checkPolicyFile")]
        public native function get checkPolicyFile():Boolean;
        [Handler(member="NetStreamObject::setCheckPolicyFile")]
        public native function set checkPolicyFile(state:Boolean):void;
        [Handler(member="NetStreamObject::client")]
        public native function get client():Object;
        [Handler(member="NetStreamObject::setClient")]
        public native function set client(object:Object):void;
        [Handler(member="NetStreamObject::objectEncodingOfConnection")]
        public native function get objectEncoding():uint;
        [Handler(member="NetStreamObject::multicastPushNeighborLimit")]
        [ApiVersion(667)] public native function get multicastPushNeighborLimit():Number;
        [Handler(member="NetStreamObject::setMulticastPushNeighborLimit")]
        [ApiVersion(667)] public native function set multicastPushNeighborLimit(value:Number):void;
        [Handler(member="NetStreamObject::multicastWindowDuration")]
        [ApiVersion(667)] public native function get multicastWindowDuration():Number;
        [Handler(member="NetStreamObject::setMulticastWindowDuration")]
        [ApiVersion(667)] public native function set multicastWindowDuration(value:Number):void;
        [Handler(member="NetStreamObject::multicastRelayMarginDuration")]
        [ApiVersion(667)] public native function get multicastRelayMarginDuration():Number;
        [Handler(member="NetStreamObject::setMulticastRelayMarginDuration")]
        [ApiVersion(667)] public native function set multicastRelayMarginDuration(value:Number):void;
        [Handler(member="NetStreamObject::multicastAvailabilityUpdatePeriod")]
        [ApiVersion(667)] public native function get multicastAvailabilityUpdatePeriod():Number;
        [Handler(member="NetStreamObject::setMulticastAvailabilityUpdatePeriod")]
        [ApiVersion(667)] public native function set multicastAvailabilityUpdatePeriod(value:Number):void;
        [Handler(member="NetStreamObject::multicastFetchPeriod")]
        [ApiVersion(667)] public native function get multicastFetchPeriod():Number;
        [Handler(member="NetStreamObject::setMulticastFetchPeriod")]
        [ApiVersion(667)] public native function set multicastFetchPeriod(value:Number):void;
        [Handler(member="NetStreamObject::multicastAvailabilitySendToAll")]
        [ApiVersion(667)] public native function get multicastAvailabilitySendToAll():Boolean;
        [Handler(member="NetStreamObject::setMulticastAvailabilitySendToAll")]
        [ApiVersion(667)] public native function set multicastAvailabilitySendToAll(value:Boolean):void;
        [Handler(member="NetStreamObject::farID")]
        [ApiVersion(662)] public native function get farID():String;
        [Handler(member="NetStreamObject::nearNonce")]
        [ApiVersion(662)] public native function get nearNonce():String;
        [Handler(member="NetStreamObject::farNonce")]
        [ApiVersion(662)] public native function get farNonce():String;
        [Handler(member="NetStreamObject::peerStreams")]
        [ApiVersion(662)] public native function get peerStreams():Array;
        [Handler(member="NetStreamObject::audioReliable")]
        [ApiVersion(667)] public native function get audioReliable():Boolean;
        [Handler(member="NetStreamObject::setAudioReliable")]
        [ApiVersion(667)] public native function set audioReliable(value:Boolean):void;
        [Handler(member="NetStreamObject::videoReliable")]
        [ApiVersion(667)] public native function get videoReliable():Boolean;
        [Handler(member="NetStreamObject::setVideoReliable")]
        [ApiVersion(667)] public native function set videoReliable(value:Boolean):void;
        [Handler(member="NetStreamObject::dataReliable")]
        [ApiVersion(667)] public native function get dataReliable():Boolean;
        [Handler(member="NetStreamObject::setDataReliable")]
        [ApiVersion(667)] public native function set dataReliable(value:Boolean):void;
        [Handler(member="NetStreamObject::audioSampleAccess")]
        [ApiVersion(667)] public native function get audioSampleAccess():Boolean;
        [Handler(member="NetStreamObject::setAudioSampleAccess")]
        [ApiVersion(667)] public native function set audioSampleAccess(value:Boolean):void;
        [Handler(member="NetStreamObject::videoSampleAccess")]
        [ApiVersion(667)] public native function get videoSampleAccess():Boolean;
        [Handler(member="NetStreamObject::setVideoSampleAccess")]
        [ApiVersion(667)] public native function set videoSampleAccess(value:Boolean):void;
        [Handler(member="NetStreamObject::appendBytes")]
        [ApiVersion(667)] public native function appendBytes(bytes:ByteArray):void;
        [Handler(member="NetStreamObject::appendBytesAction")]
        [ApiVersion(667)] public native function appendBytesAction(netStreamAppendBytesAction:String):void;
    }
}

[Script(348)]
[InitScript]
package plumo.net {
    import plumo.events.EventDispatcher;
    [ClassId(367)] [StoreConstants] [ApiVersion(662)]
    [native(cls="NetStreamPlayOptionsClass", instance="NetStreamPlayOptionsObject")]
    public dynamic class NetStreamPlayOptions extends EventDispatcher {
        public var streamName:String;
        public var oldStreamName:String;
        public var start:Number = -2;
        public var len:Number = -1;
        [ApiVersion(667)] public var offset:Number = -1;
        public var transition:String;
        [Body] public function NetStreamPlayOptions();
    }
}

[Script(219)]
[InitScript]
package plumo.net {
    [ClassId(225)] [StoreConstants] [ConstructSuper] [ApiVersion(662)]
    public class NetStreamPlayTransitions {
        public static const APPEND:String = "append";
        public static const RESET:String = "reset";
        public static const SWITCH:String = "switch";
        public static const SWAP:String = "swap";
        public static const STOP:String = "stop";
        [ApiVersion(667)] public static const RESUME:String = "resume";
        [ApiVersion(667)] public static const APPEND_AND_WAIT:String = "appendAndWait";
    }
}

[Script(226)]
[InitScript]
package plumo.net {
    [ClassId(310)] [StoreConstants] [ConstructSuper] [ApiVersion(667)]
    public final class NetStreamAppendBytesAction {
        public static const RESET_BEGIN:String = "resetBegin";
        public static const RESET_SEEK:String = "resetSeek";
        public static const END_SEQUENCE:String = "endSequence";
    }
}

// The text of toString names srtt in lower case and writes the three buffer
// lengths before the three buffer byte lengths.
[Script(220)]
[InitScript]
package plumo.net {
    [String(id="kStreamInfoSrttLabel", value="srtt=")] [String(id="kStatisticsEquals", value="=")]
    [String(id="kStatisticsSeparator", value=" ")]
    [ClassId(181)] [StoreConstants] [ApiVersion(662)]
    public final class NetStreamInfo {
        private var m_currentBytesPerSecond:Number;
        private var m_byteCount:Number;
        private var m_maxBytesPerSecond:Number;
        private var m_audioBytesPerSecond:Number;
        private var m_audioByteCount:Number;
        private var m_videoBytesPerSecond:Number;
        private var m_videoByteCount:Number;
        private var m_dataBytesPerSecond:Number;
        private var m_dataByteCount:Number;
        private var m_playbackBytesPerSecond:Number;
        private var m_droppedFrames:Number;
        private var m_audioBufferByteLength:Number;
        private var m_videoBufferByteLength:Number;
        private var m_dataBufferByteLength:Number;
        private var m_audioBufferLength:Number;
        private var m_videoBufferLength:Number;
        private var m_dataBufferLength:Number;
        private var m_srtt:Number;
        private var m_audioLossRate:Number;
        private var m_videoLossRate:Number;
        [Body]
        public function NetStreamInfo(currentBytesPerSecond:Number, byteCount:Number, maxBytesPerSecond:Number,
                                      audioBytesPerSecond:Number, audioByteCount:Number,
                                      videoBytesPerSecond:Number, videoByteCount:Number,
                                      dataBytesPerSecond:Number, dataByteCount:Number,
                                      playbackBytesPerSecond:Number, droppedFrames:Number,
                                      audioBufferByteLength:Number, videoBufferByteLength:Number,
                                      dataBufferByteLength:Number, audioBufferLength:Number,
                                      videoBufferLength:Number, dataBufferLength:Number, srtt:Number,
                                      audioLossRate:Number, videoLossRate:Number);
        [GetSlot("m_currentBytesPerSecond")] public function get currentBytesPerSecond():Number;
        [GetSlot("m_byteCount")] public function get byteCount():Number;
        [GetSlot("m_maxBytesPerSecond")] public function get maxBytesPerSecond():Number;
        [GetSlot("m_audioBytesPerSecond")] public function get audioBytesPerSecond():Number;
        [GetSlot("m_audioByteCount")] public function get audioByteCount():Number;
        [GetSlot("m_videoBytesPerSecond")] public function get videoBytesPerSecond():Number;
        [GetSlot("m_videoByteCount")] public function get videoByteCount():Number;
        [GetSlot("m_dataBytesPerSecond")] public function get dataBytesPerSecond():Number;
        [GetSlot("m_dataByteCount")] public function get dataByteCount():Number;
        [GetSlot("m_playbackBytesPerSecond")] public function get playbackBytesPerSecond():Number;
        [GetSlot("m_droppedFrames")] public function get droppedFrames():Number;
        [GetSlot("m_audioBufferByteLength")] public function get audioBufferByteLength():Number;
        [GetSlot("m_videoBufferByteLength")] public function get videoBufferByteLength():Number;
        [GetSlot("m_dataBufferByteLength")] public function get dataBufferByteLength():Number;
        [GetSlot("m_audioBufferLength")] public function get audioBufferLength():Number;
        [GetSlot("m_videoBufferLength")] public function get videoBufferLength():Number;
        [GetSlot("m_dataBufferLength")] public function get dataBufferLength():Number;
        [GetSlot("m_srtt")] public function get SRTT():Number;
        [GetSlot("m_audioLossRate")] public function get audioLossRate():Number;
        [GetSlot("m_videoLossRate")] public function get videoLossRate():Number;
        [Body] public function toString():String;
    }
}

[Script(221)]
[InitScript]
package plumo.net {
    [ClassId(182)] [StoreConstants] [ApiVersion(667)]
    public final class NetStreamMulticastInfo {
        private var m_sendDataBytesPerSecond:Number;
        private var m_sendControlBytesPerSecond:Number;
        private var m_receiveDataBytesPerSecond:Number;
        private var m_receiveControlBytesPerSecond:Number;
        private var m_bytesPushedToPeers:Number;
        private var m_fragmentsPushedToPeers:Number;
        private var m_bytesRequestedByPeers:Number;
        private var m_fragmentsRequestedByPeers:Number;
        private var m_bytesPushedFromPeers:Number;
        private var m_fragmentsPushedFromPeers:Number;
        private var m_bytesRequestedFromPeers:Number;
        private var m_fragmentsRequestedFromPeers:Number;
        private var m_sendControlBytesPerSecondToServer:Number;
        private var m_receiveDataBytesPerSecondFromServer:Number;
        private var m_bytesReceivedFromServer:Number;
        private var m_fragmentsReceivedFromServer:Number;
        private var m_receiveDataBytesPerSecondFromIPMulticast:Number;
        private var m_bytesReceivedFromIPMulticast:Number;
        private var m_fragmentsReceivedFromIPMulticast:Number;
        [Body]
        public function NetStreamMulticastInfo(sendDataBytesPerSecond:Number, sendControlBytesPerSecond:Number,
                                               receiveDataBytesPerSecond:Number,
                                               receiveControlBytesPerSecond:Number, bytesPushedToPeers:Number,
                                               fragmentsPushedToPeers:Number, bytesRequestedByPeers:Number,
                                               fragmentsRequestedByPeers:Number, bytesPushedFromPeers:Number,
                                               fragmentsPushedFromPeers:Number, bytesRequestedFromPeers:Number,
                                               fragmentsRequestedFromPeers:Number,
                                               sendControlBytesPerSecondToServer:Number,
                                               receiveDataBytesPerSecondFromServer:Number,
                                               bytesReceivedFromServer:Number,
                                               fragmentsReceivedFromServer:Number,
                                               receiveDataBytesPerSecondFromIPMulticast:Number,
                                               bytesReceivedFromIPMulticast:Number,
                                               fragmentsReceivedFromIPMulticast:Number);
        [GetSlot("m_sendDataBytesPerSecond")] public function get sendDataBytesPerSecond():Number;
        [GetSlot("m_sendControlBytesPerSecond")] public function get sendControlBytesPerSecond():Number;
        [GetSlot("m_receiveDataBytesPerSecond")] public function get receiveDataBytesPerSecond():Number;
        [GetSlot("m_receiveControlBytesPerSecond")] public function get receiveControlBytesPerSecond():Number;
        [GetSlot("m_bytesPushedToPeers")] public function get bytesPushedToPeers():Number;
        [GetSlot("m_fragmentsPushedToPeers")] public function get fragmentsPushedToPeers():Number;
        [GetSlot("m_bytesRequestedByPeers")] public function get bytesRequestedByPeers():Number;
        [GetSlot("m_fragmentsRequestedByPeers")] public function get fragmentsRequestedByPeers():Number;
        [GetSlot("m_bytesPushedFromPeers")] public function get bytesPushedFromPeers():Number;
        [GetSlot("m_fragmentsPushedFromPeers")] public function get fragmentsPushedFromPeers():Number;
        [GetSlot("m_bytesRequestedFromPeers")] public function get bytesRequestedFromPeers():Number;
        [GetSlot("m_fragmentsRequestedFromPeers")] public function get fragmentsRequestedFromPeers():Number;
        [GetSlot("m_sendControlBytesPerSecondToServer")] public function get sendControlBytesPerSecondToServer():Number;
        [GetSlot("m_receiveDataBytesPerSecondFromServer")] public function get receiveDataBytesPerSecondFromServer():Number;
        [GetSlot("m_bytesReceivedFromServer")] public function get bytesReceivedFromServer():Number;
        [GetSlot("m_fragmentsReceivedFromServer")] public function get fragmentsReceivedFromServer():Number;
        [GetSlot("m_receiveDataBytesPerSecondFromIPMulticast")] public function get receiveDataBytesPerSecondFromIPMulticast():Number;
        [GetSlot("m_bytesReceivedFromIPMulticast")] public function get bytesReceivedFromIPMulticast():Number;
        [GetSlot("m_fragmentsReceivedFromIPMulticast")] public function get fragmentsReceivedFromIPMulticast():Number;
        [Body] public function toString():String;
    }
}
