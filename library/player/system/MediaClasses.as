// Player block, scripts 87 to 90, 180, 317 to 319, 324, 333, 334, 357 and
// 374: the sound, video, photo-album and capture classes of plumo.media and
// the sensors of plumo.sensors. Loading, playback, video display and the
// sensors are natives; Sound's loading sequence, SoundTransform's panning
// and the constructors are compiled, and Camera and Microphone (no capture
// on this platform) answer every member with a fixed value.
[NoBody]
[Script(87)]
[InitScript]
package plumo.media {
    [ClassId(93)] [StoreConstants] [ConstructSuper]
    public final dynamic class ID3Info {
        public var songName:String;
        public var artist:String;
        public var album:String;
        public var year:String;
        public var comment:String;
        public var genre:String;
        public var track:String;
    }
}

[Script(88)]
[InitScript]
package plumo.media {
    [ClassId(94)] [StoreConstants]
    public class SoundLoaderContext {
        public var bufferTime:Number = 1000;
        public var checkPolicyFile:Boolean = false;
        [Body] public function SoundLoaderContext(bufferTime:Number = 1000, checkPolicyFile:Boolean = false);
    }
}

[Script(89)]
[InitScript]
package plumo.media {
    [ClassId(95)] [StoreConstants] [native(cls="SoundTransformClass", instance="SoundTransformObject")]
    public final class SoundTransform {
        [Body] public function SoundTransform(vol:Number = 1, panning:Number = 0);
        [Handler(member="SoundTransformObject::volume")]
        public native function get volume():Number;
        [Handler(member="SoundTransformObject::setVolume")]
        public native function set volume(volume:Number):void;
        [Handler(member="SoundTransformObject::leftToLeft")]
        public native function get leftToLeft():Number;
        [Handler(member="SoundTransformObject::setLeftToLeft")]
        public native function set leftToLeft(leftToLeft:Number):void;
        [Handler(member="SoundTransformObject::leftToRight")]
        public native function get leftToRight():Number;
        [Handler(member="SoundTransformObject::setLeftToRight")]
        public native function set leftToRight(leftToRight:Number):void;
        [Handler(member="SoundTransformObject::rightToRight")]
        public native function get rightToRight():Number;
        [Handler(member="SoundTransformObject::setRightToRight")]
        public native function set rightToRight(rightToRight:Number):void;
        [Handler(member="SoundTransformObject::rightToLeft")]
        public native function get rightToLeft():Number;
        [Handler(member="SoundTransformObject::setRightToLeft")]
        public native function set rightToLeft(rightToLeft:Number):void;
        [Body] public function get pan():Number;
        [Body] public function set pan(panning:Number):void;
    }
}

[Script(90)]
[InitScript]
package plumo.media {
    import plumo.utils.ByteArray;
    [ClassId(96)] [StoreConstants] [ConstructSuper] [native(cls="SoundMixerClass")]
    public final class SoundMixer {
        [Handler(member="SoundMixerClass::stopAll")]
        public static native function stopAll():void;
        [Handler(member="SoundMixerClass::computeSpectrum")]
        public static native function computeSpectrum(outputArray:ByteArray, FFTMode:Boolean = false,
                                                      stretchFactor:int = 0):void;
        [Handler(member="SoundMixerClass::bufferTime")]
        public static native function get bufferTime():int;
        [Handler(member="SoundMixerClass::setBufferTime")]
        public static native function set bufferTime(bufferTime:int):void;
        [Handler(member="SoundMixerClass::soundTransform")]
        public static native function get soundTransform():SoundTransform;
        [Handler(member="SoundMixerClass::setSoundTransform")]
        public static native function set soundTransform(sndTransform:SoundTransform):void;
        [Handler(member="SoundMixerClass::areSoundsInaccessible")]
        public static native function areSoundsInaccessible():Boolean;
    }
}

[Script(180)]
[InitScript]
package plumo.media {
    [ClassId(191)] [StoreConstants] [ConstructSuper]
    public final class SoundCodec {
        public static const NELLYMOSER:String = "NellyMoser";
        public static const SPEEX:String = "Speex";
    }
}

[Script(317)]
[InitScript]
package plumo.sensors {
    import plumo.events.EventDispatcher;
    [ClassId(333)] [StoreConstants] [ConstructSuper] [native(cls="AccelerometerClass", instance="AccelerometerObject")]
    public class Accelerometer extends EventDispatcher {
        [Handler(member="AccelerometerClass::isSupported")]
        public static native function get isSupported():Boolean;
        [Handler(member="SensorObject::muted")]
        public native function get muted():Boolean;
        [Handler(member="SensorObject::setRequestedUpdateInterval")]
        public native function setRequestedUpdateInterval(interval:Number):void;
    }
}

[Script(318)]
[InitScript]
package plumo.sensors {
    import plumo.events.EventDispatcher;
    [ClassId(334)] [StoreConstants] [ConstructSuper] [native(cls="GeolocationClass", instance="GeolocationObject")]
    public class Geolocation extends EventDispatcher {
        [Handler(member="GeolocationClass::isSupported")]
        public static native function get isSupported():Boolean;
        [Handler(member="SensorObject::muted")]
        public native function get muted():Boolean;
        [Handler(member="SensorObject::setRequestedUpdateInterval")]
        public native function setRequestedUpdateInterval(interval:Number):void;
    }
}

[Script(319)]
[InitScript]
package plumo.media {
    import plumo.events.EventDispatcher;
    // No camera on this platform: every member answers its fixed value.
    [ClassId(335)] [StoreConstants] [ConstructSuper] [native(cls="CameraClass")]
    public final class Camera extends EventDispatcher {
        [Body] public static function get isSupported():Boolean;
        [Body] public static function getCamera(name:String = null):Camera;
        [Body] public static function get names():Array;
        [Body] internal static function _scanHardware():void;
        [Body] public function get activityLevel():Number;
        [Body] public function get bandwidth():int;
        [Body] public function get currentFPS():Number;
        [Body] public function get fps():Number;
        [Body] public function get height():int;
        [Body] public function get index():int;
        [Body] public function get keyFrameInterval():int;
        [Body] public function get loopback():Boolean;
        [Body] public function get motionLevel():int;
        [Body] public function get motionTimeout():int;
        [Body] public function get muted():Boolean;
        [Body] public function get name():String;
        [Body] public function get quality():int;
        [Body] public function get width():int;
        [Body] public function setCursor(value:Boolean):*;
        [Body] public function setKeyFrameInterval(keyFrameInterval:int):*;
        [Body] public function setLoopback(compress:Boolean = false):*;
        [Body] public function setMode(width:int, height:int, fps:Number, favorArea:Boolean = true):*;
        [Body] public function setMotionLevel(motionLevel:int, timeout:int = 2000):*;
        [Body] public function setQuality(bandwidth:int, quality:int):*;
    }
}

[Script(324)]
[InitScript]
package plumo.media {
    import plumo.events.EventDispatcher;
    // No microphone on this platform: every member answers its fixed value
    // and the setters store nothing.
    [ClassId(340)] [StoreConstants] [ConstructSuper] [native(cls="MicrophoneClass")]
    public final class Microphone extends EventDispatcher {
        [Body] public static function get isSupported():Boolean;
        [Body] public static function getMicrophone(index:int = -1):Microphone;
        [Body] public static function get names():Array;
        [Body] public function get activityLevel():Number;
        [Body] public function get gain():Number;
        [Body] public function set gain(gain:Number):void;
        [Body] public function get index():int;
        [Body] public function get muted():Boolean;
        [Body] public function get name():String;
        [Body] public function get rate():int;
        [Body] public function set rate(rate:int):void;
        [Body] public function get silenceLevel():Number;
        [Body] public function get silenceTimeout():int;
        [Body] public function get useEchoSuppression():Boolean;
        [Body] public function get soundTransform():SoundTransform;
        [Body] public function set soundTransform(sndTransform:SoundTransform):void;
        [Body] public function get codec():String;
        [Body] public function set codec(codec:String):void;
        [Body] public function get framesPerPacket():int;
        [Body] public function set framesPerPacket(frames:int):void;
        [Body] public function get encodeQuality():int;
        [Body] public function set encodeQuality(quality:int):void;
        [Body] public function get noiseSuppressionLevel():int;
        [Body] public function set noiseSuppressionLevel(level:int):void;
        [Body] public function get enableVAD():Boolean;
        [Body] public function set enableVAD(enable:Boolean):void;
        [Body] public function setSilenceLevel(silenceLevel:Number, timeout:int = -1):*;
        [Body] public function setUseEchoSuppression(useEchoSuppression:Boolean):*;
        [Body] public function setLoopBack(state:Boolean = true):*;
    }
}

[Script(333)]
[InitScript]
package plumo.media {
    import plumo.events.EventDispatcher;
    import plumo.net.URLRequest;
    import plumo.utils.ByteArray;
    [ClassId(350)] [StoreConstants] [native(cls="SoundClass", instance="SoundObject")]
    public class Sound extends EventDispatcher {
        [Body] public function Sound(stream:URLRequest = null, context:SoundLoaderContext = null);
        [Body] public function load(stream:URLRequest, context:SoundLoaderContext = null):void;
        [Body] private function _buildLoaderContext(context:SoundLoaderContext):SoundLoaderContext;
        [Handler(member="SoundObject::load")]
        private native function _load(stream:URLRequest, checkPolicyFile:Boolean, bufferTime:Number):void;
        [Handler(member="SoundObject::url")]
        public native function get url():String;
        [Handler(member="SoundObject::isURLInaccessible")]
        public native function get isURLInaccessible():Boolean;
        [Handler(member="SoundObject::length")]
        public native function get length():Number;
        [Handler(member="SoundObject::isBuffering")]
        public native function get isBuffering():Boolean;
        [Handler(member="SoundObject::bytesLoaded")]
        public native function get bytesLoaded():uint;
        [Handler(member="SoundObject::bytesTotal")]
        public native function get bytesTotal():int;
        [Handler(member="SoundObject::id3")]
        public native function get id3():ID3Info;
        [Handler(member="SoundObject::play")]
        public native function play(startTime:Number = 0, loops:int = 0, sndTransform:SoundTransform = null):SoundChannel;
        [Handler(member="SoundObject::close")]
        public native function close():void;
        [Handler(member="SoundObject::extract")]
        public native function extract(target:ByteArray, length:Number, startPosition:Number = -1):Number;
    }
}

[Script(334)]
[InitScript]
package plumo.media {
    import plumo.events.EventDispatcher;
    [ClassId(351)] [StoreConstants] [ConstructSuper] [native(cls="SoundChannelClass", instance="SoundChannelObject")]
    public final class SoundChannel extends EventDispatcher {
        [Handler(member="SoundChannelObject::position")]
        public native function get position():Number;
        [Handler(member="SoundChannelObject::soundTransform")]
        public native function get soundTransform():SoundTransform;
        [Handler(member="SoundChannelObject::setSoundTransform")]
        public native function set soundTransform(sndTransform:SoundTransform):void;
        [Handler(member="SoundChannelObject::stop")]
        public native function stop():void;
        [Handler(member="SoundChannelObject::leftPeak")]
        public native function get leftPeak():Number;
        [Handler(member="SoundChannelObject::rightPeak")]
        public native function get rightPeak():Number;
    }
}

[Script(357)]
[InitScript]
package plumo.media {
    import plumo.display.BitmapData;
    import plumo.events.EventDispatcher;
    [ClassId(375)] [StoreConstants] [ConstructSuper] [native(cls="CameraRollClass", instance="CameraRollObject")]
    public class CameraRoll extends EventDispatcher {
        [Handler(member="CameraRollClass::supportsAddBitmapData")]
        public static native function get supportsAddBitmapData():Boolean;
        [Handler(member="CameraRollObject::addBitmapData")]
        public native function addBitmapData(bitmapData:BitmapData):void;
    }
}

[Script(374)]
[InitScript]
package plumo.media {
    import plumo.display.DisplayObject;
    import plumo.net.NetStream;
    [ClassId(392)] [StoreConstants] [native(cls="VideoClass", instance="VideoObject")]
    public class Video extends DisplayObject {
        [Body] public function Video(width:int = 320, height:int = 240);
        [CppName("Video_nativeCtor")] [Handler(member="VideoObject::ctor")]
        private native function ctor(width:int, height:int):void;
        [Handler(member="VideoObject::deblocking")]
        public native function get deblocking():int;
        [Handler(member="VideoObject::setDeblocking")]
        public native function set deblocking(value:int):void;
        [Handler(member="VideoObject::smoothing")]
        public native function get smoothing():Boolean;
        [Handler(member="VideoObject::setSmoothing")]
        public native function set smoothing(value:Boolean):void;
        [Handler(member="VideoObject::videoWidth")]
        public native function get videoWidth():int;
        [Handler(member="VideoObject::videoHeight")]
        public native function get videoHeight():int;
        [Handler(member="VideoObject::clear")]
        public native function clear():void;
        [Handler(member="VideoObject::attachNetStream")]
        public native function attachNetStream(netStream:NetStream):void;
        [Handler(member="VideoObject::attachCamera")]
        public native function attachCamera(camera:Camera):void;
    }
}
