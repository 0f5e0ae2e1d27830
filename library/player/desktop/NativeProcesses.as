// Player block, scripts 34, 140, 234 and 356: services this platform does
// not offer (native processes, updating the application, the encrypted
// local store). Their classes load so that scripts can ask isSupported;
// every member is a fixed answer or an error with a fixed message, and
// none is native.
[Script(34)]
[InitScript]
package plumo.data {
    import plumo.utils.ByteArray;
    [String(id="kEncryptedLocalStoreUnsupported", value="EncryptedLocalStore is not supported on the current platform")]
    [ClassId(39)] [StoreConstants] [ConstructSuper]
    public class EncryptedLocalStore {
        public static final function setItem(name:String, data:ByteArray, stronglyBound:Boolean = false):void;
        public static final function getItem(name:String):ByteArray;
        public static final function removeItem(name:String):void;
        public static final function reset():void;
        public static final function get isSupported():Boolean;
    }
}

[Script(140)]
[InitScript]
package plumo.desktop {
    import plumo.filesystem.File;
    [String(id="kUpdaterUnsupported", value="This method is not supported in this profile.")]
    [ClassId(149)] [StoreConstants] [ConstructSuper]
    public final class Updater {
        public static final function get isSupported():Boolean;
        public function update(airFile:File, version:String):void;
    }
}

[Script(234)]
[InitScript]
package plumo.desktop {
    import plumo.filesystem.File;
    [ClassId(246)] [StoreConstants] [ConstructSuper]
    public class NativeProcessStartupInfo {
        public function get executable():File;
        public function set executable(value:File):void;
        public function get workingDirectory():File;
        public function set workingDirectory(value:File):void;
        public function get arguments():Vector.<String>;
        public function set arguments(value:Vector.<String>):void;
    }
}

[Script(356)]
[InitScript]
package plumo.desktop {
    import plumo.events.EventDispatcher;
    import plumo.utils.IDataInput;
    import plumo.utils.IDataOutput;
    [String(id="kNativeProcessUnsupported", value="Not supported in current profile.")]
    [ClassId(374)] [StoreConstants] [ConstructSuper]
    public class NativeProcess extends EventDispatcher {
        public static final function get isSupported():Boolean;
        public function closeInput():void;
        public function get running():Boolean;
        public function get standardError():IDataInput;
        public function get standardInput():IDataOutput;
        public function get standardOutput():IDataInput;
        public function start(info:NativeProcessStartupInfo):void;
        public function exit(force:Boolean = false):void;
    }
}
