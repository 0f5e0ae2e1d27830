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

        [ConstructSuper(temporary)]
        public function NetStream(connection:NetConnection, peerID:String = "connectToJXM");
        private function onStatus(info:*):void;
        [ApiVersion(667)] public function attach(connection:NetConnection):void;
        public function close():void;
        public function attachAudio(microphone:Microphone):void;
        public function attachCamera(theCamera:Camera, snapshotMilliseconds:int = -1):void;
        public function send(handlerName:String, ...rest):void;
        public function get bufferTime():Number;
        public function set bufferTime(bufferTime:Number):void;
        [ApiVersion(662)] public function get maxPauseBufferTime():Number;
        [ApiVersion(662)] public function set maxPauseBufferTime(pauseBufferTime:Number):void;
        [ApiVersion(667)] public function get backBufferTime():Number;
        [ApiVersion(667)] public function set backBufferTime(backBufferTime:Number):void;
        [ApiVersion(667)] public function get inBufferSeek():Boolean;
        [ApiVersion(667)] public function set inBufferSeek(value:Boolean):void;
        [ApiVersion(667)] public function get backBufferLength():Number;
        [ApiVersion(667)] public function step(frames:int):void;
        private function call(stream:NetStream, command:String, responder:Responder, ...rest):void;
        [ApiVersion(667)] public function get bufferTimeMax():Number;
        [ApiVersion(667)] public function set bufferTimeMax(bufferTimeMax:Number):void;
        public function receiveAudio(flag:Boolean):void;
        public function receiveVideo(flag:Boolean):void;
        public function receiveVideoFPS(FPS:Number):void;
        public function pause():void;
        public function resume():void;
        public function togglePause():void;
        public function seek(offset:Number):void;
        public function publish(name:String = null, type:String = null):void;
        public function get time():Number;
        public function get currentFPS():Number;
        public function get bufferLength():Number;
        public function get liveDelay():Number;
        public function get bytesLoaded():uint;
        public function get bytesTotal():uint;
        public function get decodedFrames():uint;
        public function get videoCodec():uint;
        public function get audioCodec():uint;
        [ApiVersion(662)] public function onPeerConnect(subscriber:NetStream):Boolean;
        private static function createOnPlayStatusCompleteObject():Object;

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
        [ConstructSuper(temporary)] public function NetStreamPlayOptions();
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
    [String(id="kStreamInfoSrttLabel", value="srtt=")]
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
        [ConstructSuper(temporary)]
        public function NetStreamInfo(currentBytesPerSecond:Number, byteCount:Number, maxBytesPerSecond:Number,
                                      audioBytesPerSecond:Number, audioByteCount:Number,
                                      videoBytesPerSecond:Number, videoByteCount:Number,
                                      dataBytesPerSecond:Number, dataByteCount:Number,
                                      playbackBytesPerSecond:Number, droppedFrames:Number,
                                      audioBufferByteLength:Number, videoBufferByteLength:Number,
                                      dataBufferByteLength:Number, audioBufferLength:Number,
                                      videoBufferLength:Number, dataBufferLength:Number, srtt:Number,
                                      audioLossRate:Number, videoLossRate:Number);
        public function get currentBytesPerSecond():Number;
        public function get byteCount():Number;
        public function get maxBytesPerSecond():Number;
        public function get audioBytesPerSecond():Number;
        public function get audioByteCount():Number;
        public function get videoBytesPerSecond():Number;
        public function get videoByteCount():Number;
        public function get dataBytesPerSecond():Number;
        public function get dataByteCount():Number;
        public function get playbackBytesPerSecond():Number;
        public function get droppedFrames():Number;
        public function get audioBufferByteLength():Number;
        public function get videoBufferByteLength():Number;
        public function get dataBufferByteLength():Number;
        public function get audioBufferLength():Number;
        public function get videoBufferLength():Number;
        public function get dataBufferLength():Number;
        public function get SRTT():Number;
        public function get audioLossRate():Number;
        public function get videoLossRate():Number;
        public function toString():String;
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
        [ConstructSuper(temporary)]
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
        public function get sendDataBytesPerSecond():Number;
        public function get sendControlBytesPerSecond():Number;
        public function get receiveDataBytesPerSecond():Number;
        public function get receiveControlBytesPerSecond():Number;
        public function get bytesPushedToPeers():Number;
        public function get fragmentsPushedToPeers():Number;
        public function get bytesRequestedByPeers():Number;
        public function get fragmentsRequestedByPeers():Number;
        public function get bytesPushedFromPeers():Number;
        public function get fragmentsPushedFromPeers():Number;
        public function get bytesRequestedFromPeers():Number;
        public function get fragmentsRequestedFromPeers():Number;
        public function get sendControlBytesPerSecondToServer():Number;
        public function get receiveDataBytesPerSecondFromServer():Number;
        public function get bytesReceivedFromServer():Number;
        public function get fragmentsReceivedFromServer():Number;
        public function get receiveDataBytesPerSecondFromIPMulticast():Number;
        public function get bytesReceivedFromIPMulticast():Number;
        public function get fragmentsReceivedFromIPMulticast():Number;
        public function toString():String;
    }
}
