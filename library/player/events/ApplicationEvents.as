// Player block, scripts 275, 271, 272, 270 and 273: application
// invocation, hosted-HTML exception, file-list and storage-volume events.
// Native code constructs InvokeEvent with "SbbooS" or "Sbboo" and
// FileListEvent with "Sbbo" (its DIRECTORY_LISTING read by name).
// HTMLUncaughtScriptExceptionEvent fixes its own type and flags and copies
// the thrown value's stack trace at the first read.
// Every script number here is chosen: no reference table gives one.
[NoBody]
[Script(275)]
[InitScript]
package plumo.events {
    import plumo.filesystem.File;

    [ClassId(279)] [StoreConstants]
    public class InvokeEvent extends Event {
        public static const INVOKE:String = "invoke";

        private var m_dir:File;
        private var m_argv:Array;
        private var m_reason:String;

        [Body] public function InvokeEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false,
                                    dir:File = null, argv:Array = null, reason:String = "standard");
        [Body] override public function clone():Event;
        [GetSlot("m_dir")] public function get currentDirectory():File;
        [GetSlot("m_argv")] public function get arguments():Array;
        [GetSlot("m_reason")] public function get reason():String;
    }
}

[Script(271)]
[InitScript]
package plumo.events {
    // Class number chosen: a free number after its base's.
    [ClassId(261)] [StoreConstants]
    public class BrowserInvokeEvent extends Event {
        public static const BROWSER_INVOKE:String = "browserInvoke";

        private var m_arguments:Array;
        private var m_sandboxType:String;
        private var m_securityDomain:String;
        private var m_isHTTPS:Boolean;
        private var m_isUserEvent:Boolean;

        [Body] public function BrowserInvokeEvent(type:String, bubbles:Boolean, cancelable:Boolean, arguments:Array,
                                           sandboxType:String, securityDomain:String, isHTTPS:Boolean,
                                           isUserEvent:Boolean);
        [Body] override public function clone():Event;
        [GetSlot("m_arguments")] public function get arguments():Array;
        [GetSlot("m_sandboxType")] public function get sandboxType():String;
        [GetSlot("m_securityDomain")] public function get securityDomain():String;
        [GetSlot("m_isHTTPS")] public function get isHTTPS():Boolean;
        [GetSlot("m_isUserEvent")] public function get isUserEvent():Boolean;
    }
}

[Script(272)]
[InitScript]
package plumo.events {
    use namespace AS3;

    // Class number chosen: a free number after its base's.
    [ClassId(262)] [StoreConstants]
    public class HTMLUncaughtScriptExceptionEvent extends Event {
        // The thrown value's stack trace, copied element by element.
        [Name("stackTrace")] [Name(id="as3Push", name="AS3::push")]

        public static const UNCAUGHT_SCRIPT_EXCEPTION:* = "uncaughtScriptException";

        public var exceptionValue:* = undefined;
        private var m_stackTraceToCopy:Array;
        private var m_stackTrace:Array;

        [Body] public function HTMLUncaughtScriptExceptionEvent(exceptionValue:*);
        [Body] override public function clone():Event;
        [Body] public function get stackTrace():Array;
        [Body] public function set stackTrace(value:Array):void;
    }
}

[Script(270)]
[InitScript]
package plumo.events {
    [ClassId(254)] [StoreConstants]
    public class FileListEvent extends Event {
        public static const DIRECTORY_LISTING:String = "directoryListing";
        public static const SELECT_MULTIPLE:String = "selectMultiple";

        [ArrayElementType("plumo.filesystem.File")] public var files:Array;

        [Body] public function FileListEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false,
                                      files:Array = null);
        // A clone of its own, sharing files: Event's clone would make a plain
        // Event and lose the files on every re-dispatch.
        [Body] override public function clone():Event;
    }
}

[Script(273)]
[InitScript]
package plumo.events {
    import plumo.filesystem.File;
    import plumo.filesystem.StorageVolume;

    // The two slots are package-internal: other classes of plumo.events see
    // them, scripts outside it do not.
    // Class number chosen: a free number after its base's.
    [ClassId(263)] [StoreConstants]
    public class StorageVolumeChangeEvent extends Event {
        [String("StorageVolumeChangeEvent")] [String("rootDirectory")] [String("storageVolume")]

        public static const STORAGE_VOLUME_MOUNT:String = "storageVolumeMount";
        public static const STORAGE_VOLUME_UNMOUNT:String = "storageVolumeUnmount";

        internal var _rootDirectory:File;
        internal var _volume:StorageVolume;

        [Body] public function StorageVolumeChangeEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false,
                                                 rootDirectory:File = null, storageVolume:StorageVolume = null);
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
        [GetSlot("_rootDirectory")] public function get rootDirectory():File;
        [GetSlot("_volume")] public function get storageVolume():StorageVolume;
    }
}
