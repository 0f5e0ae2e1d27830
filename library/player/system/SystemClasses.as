// Player block, scripts 13, 28, 31, 62, 63, 85, 86, 91, 100, 101, 289 and
// 336: the system, domain, loader-context, capability and input-method
// classes of plumo.system, and CustomActions of vantric.utils. Most members
// are natives; System keeps the input-method object it makes on first use,
// the loader contexts store their arguments (and whether loaded bytes may
// run code), and IME's members are compiled stubs but its construct
// permission (bodies/SystemBodies.cpp).
[NoBody]
[Script(13)]
[InitScript]
package plumo.system {
    [ClassId(16)] [StoreConstants] [ConstructSuper] [native(cls="SystemClass")]
    public final class System {
        private static var theIME:IME = null;

        [Handler(member="SystemClass::setClipboard")]
        public static native function setClipboard(string:String):void;
        [Handler(member="SystemClass::totalMemoryNumber")]
        public static native function get totalMemoryNumber():Number;
        [Handler(member="SystemClass::freeMemory")]
        public static native function get freeMemory():Number;
        [Handler(member="SystemClass::privateMemory")]
        public static native function get privateMemory():Number;
        [Handler(member="SystemClass::preciseStartupTime")]
        public static native function get precise_startupTime():Number;
        [Handler(member="SystemClass::currentTime")]
        public static native function get currentTime():Number;
        [Handler(member="SystemClass::useCodePage")]
        public static native function get useCodePage():Boolean;
        [Handler(member="SystemClass::setUseCodePage")]
        public static native function set useCodePage(value:Boolean):void;
        [Handler(member="SystemClass::vmVersion")]
        public static native function get vmVersion():String;
        [Handler(member="SystemClass::pause")]
        public static native function pause():void;
        [Handler(member="SystemClass::resume")]
        public static native function resume():void;
        [Handler(member="SystemClass::requestCollection")]
        public static native function gc():void;
        [Handler(member="SystemClass::exit")]
        public static native function exit(code:uint):void;
        [Handler(member="SystemClass::nativeConstructionOnly")]
        public static native function nativeConstructionOnly(object:Object):void;
        [Handler(member="SystemClass::disposeXML")]
        public static native function disposeXML(node:XML):void;
        [Body] public static function get ime():IME;
        [Body] public static function get totalMemory():uint;
    }
}

[Script(28)]
[InitScript]
package plumo.system {
    import plumo.utils.ByteArray;
    [ClassId(32)] [StoreConstants]
    [native(cls="ApplicationDomainClass", instance="ApplicationDomainObject")]
    public final class ApplicationDomain {
        [Body] public function ApplicationDomain(parentDomain:ApplicationDomain = null);
        [CppName("ApplicationDomain_nativeCtor")] [Handler(member="ApplicationDomainObject::ctor")]
        private native function ctor(parentDomain:ApplicationDomain):void;
        [Handler(member="ApplicationDomainObject::parentDomain")]
        public native function get parentDomain():ApplicationDomain;
        [Handler(member="ApplicationDomainObject::getDefinition")]
        public native function getDefinition(name:String):Object;
        [Handler(member="ApplicationDomainObject::hasDefinition")]
        public native function hasDefinition(name:String):Boolean;
        [Handler(member="ApplicationDomainObject::domainMemory")]
        public native function get domainMemory():ByteArray;
        [Handler(member="ApplicationDomainObject::setDomainMemory")]
        public native function set domainMemory(mem:ByteArray):void;
        [Handler(member="ApplicationDomainClass::currentDomain")]
        public static native function get currentDomain():ApplicationDomain;
        [Handler(member="ApplicationDomainClass::minDomainMemoryLength")]
        public static native function get MIN_DOMAIN_MEMORY_LENGTH():uint;
    }
}

[Script(31)]
[InitScript]
package vantric.utils {
    [ClassId(35)] [StoreConstants] [ConstructSuper] [native(cls="CustomActionsClass")]
    public final class CustomActions {
        [Handler(member="CustomActionsClass::installActions")]
        public static native function installActions(name:String, data:String):void;
        [Handler(member="CustomActionsClass::uninstallActions")]
        public static native function uninstallActions(name:String):void;
        [Handler(member="CustomActionsClass::actionsList")]
        public static native function get actionsList():Array;
        [Handler(member="CustomActionsClass::getActions")]
        public static native function getActions(name:String):String;
    }
}

[Script(62)]
[InitScript]
package plumo.system {
    [ClassId(68)] [StoreConstants] [ConstructSuper]
    [native(cls="SecurityDomainClass", instance="SecurityDomainObject")]
    public class SecurityDomain {
        [Handler(member="SecurityDomainClass::currentDomain")]
        public static native function get currentDomain():SecurityDomain;
    }
}

[Script(63)]
[InitScript]
package plumo.system {
    [ClassId(69)] [StoreConstants]
    public class LoaderContext {
        public var checkPolicyFile:Boolean = false;
        public var applicationDomain:ApplicationDomain = null;
        public var securityDomain:SecurityDomain = null;
        public var allowLoadBytesCodeExecution:Boolean = false;
        [Body] public function LoaderContext(checkPolicyFile:Boolean = false, applicationDomain:ApplicationDomain = null,
                                             securityDomain:SecurityDomain = null);
    }
}

[Script(85)]
[InitScript]
package plumo.system {
    // The privileges are untyped constants, unlike the String constants of
    // the other constant classes.
    [ClassId(91)] [StoreConstants] [ConstructSuper]
    public class SecurityPrivilege {
        public static const FILE:* = "file";
        public static const FILE_READ:* = "fileRead";
        public static const FILE_WRITE:* = "fileWrite";
        public static const FILE_APPSTORE:* = "fileAppstore";
        public static const FILE_PATHACCESS:* = "filePathAccess";
        public static const FILE_TEMP:* = "fileTemp";
        public static const FILE_WRITE_RESOURCE:* = "fileWriteResource";
        public static const HTTP_ALL:* = "httpAll";
        public static const HTML:* = "html";
        public static const WINDOW:* = "window";
        public static const SCREEN:* = "screen";
    }
}

[Script(86)]
[InitScript]
package plumo.system {
    [ClassId(92)] [StoreConstants] [ConstructSuper]
    public final class SecurityPanel {
        public static const DEFAULT:String = "default";
        public static const PRIVACY:String = "privacy";
        public static const LOCAL_STORAGE:String = "localStorage";
        public static const MICROPHONE:String = "microphone";
        public static const CAMERA:String = "camera";
        public static const DISPLAY:String = "display";
        public static const SETTINGS_MANAGER:String = "settingsManager";
    }
}

[Script(91)]
[InitScript]
package plumo.system {
    [ClassId(97)] [StoreConstants] [ConstructSuper]
    public final class TouchscreenType {
        public static const FINGER:String = "finger";
        public static const STYLUS:String = "stylus";
        public static const NONE:String = "none";
    }
}

[Script(100)]
[InitScript]
package plumo.system {
    [ClassId(106)] [StoreConstants] [ConstructSuper] [native(cls="CapabilitiesClass")]
    public final class Capabilities {
        [Handler(member="CapabilitiesClass::flag<Capability::kIsEmbeddedInQuillery>")]
        public static native function get isEmbeddedInQuillery():Boolean;
        [Handler(member="CapabilitiesClass::flag<Capability::kHasEmbeddedVideo>")]
        public static native function get hasEmbeddedVideo():Boolean;
        [Handler(member="CapabilitiesClass::flag<Capability::kHasAudio>")]
        public static native function get hasAudio():Boolean;
        [Handler(member="CapabilitiesClass::flag<Capability::kAvHardwareDisable>")]
        public static native function get avHardwareDisable():Boolean;
        [Handler(member="CapabilitiesClass::flag<Capability::kHasAccessibility>")]
        public static native function get hasAccessibility():Boolean;
        [Handler(member="CapabilitiesClass::flag<Capability::kHasAudioEncoder>")]
        public static native function get hasAudioEncoder():Boolean;
        [Handler(member="CapabilitiesClass::flag<Capability::kHasMP3>")]
        public static native function get hasMP3():Boolean;
        [Handler(member="CapabilitiesClass::flag<Capability::kHasPrinting>")]
        public static native function get hasPrinting():Boolean;
        [Handler(member="CapabilitiesClass::flag<Capability::kHasScreenBroadcast>")]
        public static native function get hasScreenBroadcast():Boolean;
        [Handler(member="CapabilitiesClass::flag<Capability::kHasScreenPlayback>")]
        public static native function get hasScreenPlayback():Boolean;
        [Handler(member="CapabilitiesClass::flag<Capability::kHasStreamingAudio>")]
        public static native function get hasStreamingAudio():Boolean;
        [Handler(member="CapabilitiesClass::flag<Capability::kHasStreamingVideo>")]
        public static native function get hasStreamingVideo():Boolean;
        [Handler(member="CapabilitiesClass::flag<Capability::kHasVideoEncoder>")]
        public static native function get hasVideoEncoder():Boolean;
        [Handler(member="CapabilitiesClass::flag<Capability::kIsDebugger>")]
        public static native function get isDebugger():Boolean;
        [Handler(member="CapabilitiesClass::flag<Capability::kLocalFileReadDisable>")]
        public static native function get localFileReadDisable():Boolean;
        [Handler(member="CapabilitiesClass::text<Capability::kLanguage>")]
        public static native function get language():String;
        [Handler(member="CapabilitiesClass::languages")]
        public static native function get languages():Array;
        [Handler(member="CapabilitiesClass::text<Capability::kManufacturer>")]
        public static native function get manufacturer():String;
        [Handler(member="CapabilitiesClass::text<Capability::kOs>")]
        public static native function get os():String;
        [Handler(member="CapabilitiesClass::text<Capability::kCpuArchitecture>")]
        public static native function get cpuArchitecture():String;
        [Handler(member="CapabilitiesClass::text<Capability::kPlayerType>")]
        public static native function get playerType():String;
        [Handler(member="CapabilitiesClass::text<Capability::kServerString>")]
        public static native function get serverString():String;
        [Handler(member="CapabilitiesClass::text<Capability::kVersion>")]
        public static native function get version():String;
        [Handler(member="CapabilitiesClass::text<Capability::kScreenColor>")]
        public static native function get screenColor():String;
        [Handler(member="CapabilitiesClass::number<Capability::kPixelAspectRatio>")]
        public static native function get pixelAspectRatio():Number;
        [Handler(member="CapabilitiesClass::number<Capability::kScreenDPI>")]
        public static native function get screenDPI():Number;
        [Handler(member="CapabilitiesClass::number<Capability::kScreenResolutionX>")]
        public static native function get screenResolutionX():Number;
        [Handler(member="CapabilitiesClass::number<Capability::kScreenResolutionY>")]
        public static native function get screenResolutionY():Number;
        [Handler(member="CapabilitiesClass::touchscreenType")]
        public static native function get touchscreenType():String;
        [Handler(member="CapabilitiesClass::flag<Capability::kHasIME>")]
        public static native function get hasIME():Boolean;
        [Handler(member="CapabilitiesClass::flag<Capability::kHasTLS>")]
        public static native function get hasTLS():Boolean;
        [Handler(member="CapabilitiesClass::text<Capability::kMaxLevelIDC>")]
        public static native function get maxLevelIDC():String;
        [Handler(member="CapabilitiesClass::flag<Capability::kSupports32BitProcesses>")]
        public static native function get supports32BitProcesses():Boolean;
        [Handler(member="CapabilitiesClass::flag<Capability::kSupports64BitProcesses>")]
        public static native function get supports64BitProcesses():Boolean;
        [Handler(member="CapabilitiesClass::internal")]
        public static native function get _internal():uint;
    }
}

[Script(101)]
[InitScript]
package plumo.system {
    [ClassId(107)] [StoreConstants] [ConstructSuper]
    public final class IMEConversionMode {
        public static const ALPHANUMERIC_FULL:String = "ALPHANUMERIC_FULL";
        public static const ALPHANUMERIC_HALF:String = "ALPHANUMERIC_HALF";
        public static const CHINESE:String = "CHINESE";
        public static const JAPANESE_HIRAGANA:String = "JAPANESE_HIRAGANA";
        public static const JAPANESE_KATAKANA_FULL:String = "JAPANESE_KATAKANA_FULL";
        public static const JAPANESE_KATAKANA_HALF:String = "JAPANESE_KATAKANA_HALF";
        public static const KOREAN:String = "KOREAN";
        public static const UNKNOWN:String = "UNKNOWN";
    }
}

[Script(289)]
[InitScript]
package plumo.system {
    [ClassId(305)] [StoreConstants]
    public class JPEGLoaderContext extends LoaderContext {
        public var deblockingFilter:Number = 0;
        [Body] public function JPEGLoaderContext(deblockingFilter:Number = 0, checkPolicyFile:Boolean = false,
                                          applicationDomain:ApplicationDomain = null,
                                          securityDomain:SecurityDomain = null);
    }
}

[Script(336)]
[InitScript]
package plumo.system {
    import plumo.events.EventDispatcher;
    // Every member but the construct permission is a stub on this
    // platform: the getters answer false or null and the rest does nothing.
    [ClassId(353)] [StoreConstants] [ConstructSuper] [native(cls="IMEClass", instance="IMEObject")]
    public final class IME extends EventDispatcher {
        // The one native: the class's construct permission, which
        // System.ime sets around its construction.
        [Handler(member="IMEClass::setConstructOK")]
        public static native function set constructOK(value:Boolean):void;
        [Body] public static function get enabled():Boolean;
        [Body] public static function set enabled(value:Boolean):void;
        [Body] public static function get conversionMode():String;
        [Body] public static function set conversionMode(mode:String):void;
        [Body] public static function setCompositionString(composition:String):void;
        [Body] public static function doConversion():void;
        [Body] public static function compositionSelectionChanged(start:int, end:int):void;
        [Body] public static function compositionAbandoned():void;
        [Body] public static function get isSupported():Boolean;
    }
}
