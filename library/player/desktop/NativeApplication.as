// Player block, scripts 99, 139 and 342: the application object and the
// two constant classes beside it. NativeApplication remembers invocation
// events and replays them to late listeners, polls for user presence while
// "userIdle" listeners are counted, collapses network-change reports into
// one delayed event and routes key equivalents; the rest is native.
// addEventListener keeps its arguments, the application, the replay timer
// and the copy of the remembered events in one activation, which its replay
// function reads; the replay function keeps its private dispatcher in one
// of its own, which the element function it passes to forEach reads (that
// function's untyped element starts undefined). onNetworkChange's constant
// DELAY holds 2000 from the moment its activation exists.
[Script(99)]
[InitScript]
package plumo.desktop {
    [ClassId(105)] [StoreConstants] [ConstructSuper]
    public final class SystemIdleMode {
        public static const NORMAL:String = "normal";
        public static const KEEP_AWAKE:String = "keepAwake";
    }
}

[Script(139)]
[InitScript]
package plumo.desktop {
    [ClassId(148)] [StoreConstants] [ConstructSuper]
    public final class InvokeEventReason {
        public static const LOGIN:String = "login";
        public static const STANDARD:String = "standard";
    }
}

[Script(342)]
[InitScript]
package plumo.desktop {
    import plumo.display.NativeMenu;
    import plumo.display.NativeWindow;
    import plumo.events.Event;
    import plumo.events.EventDispatcher;
    import plumo.events.KeyboardEvent;
    import plumo.events.TimerEvent;
    import plumo.utils.Timer;
    use namespace AS3;

    // Texts and names the compiled bodies use.
    [String(id="kApplicationOnlyApplicationContent",
            value="Only Application content can access the NativeApplication object.")]
    [String("invoke")] [String("browserInvoke")] [String("userIdle")] [String("userPresent")]
    [String("networkChange")] [String("keyDown")] [String("timer")] [String("application")] [String("runtime")]
    [String("nimbo")] [String("fileTypes")] [String("extension")] [String("contentType")] [String("icon")]
    [String("image16x16")] [String("image32x32")] [String("image48x48")] [String("image128x128")] [String("name")]
    [Name("sandboxType")] [Name("throwError")] [Name("concat")] [Name("push")] [Name("forEach")] [Name("filter")]
    [Name("start")] [Name("stop")] [Name("delay")] [Name("visible")] [Name("supportsMenu")] [Name("menu")]
    [Name("isDefaultPrevented")] [Name("preventDefault")] [Name("stopPropagation")] [Name("type")]
    [Name("namespace")] [Name("elements")] [Name("toLowerCase")] [Name("toLocaleLowerCase")] [Name("toString")]
    [Name("length")] [Name("name")] [Name("QName")] [Name("addEventListener")] [Name("removeEventListener")]
    [Name(id="as3Concat", name="AS3::concat")] [Name(id="as3Push", name="AS3::push")]
    [Name(id="as3ForEach", name="AS3::forEach")] [Name(id="as3Filter", name="AS3::filter")]
    [Name(id="as3Namespace", name="AS3::namespace")] [Name(id="as3Child", name="AS3::child")]
    [Name(id="as3Elements", name="AS3::elements")] [Name(id="as3Length", name="AS3::length")]
    [Name(id="as3ToString", name="AS3::toString")] [Name(id="as3ToLowerCase", name="AS3::toLowerCase")]
    [Name(id="as3ToLocaleLowerCase", name="AS3::toLocaleLowerCase")]
    [Name(id="as3IndexOf", name="AS3::indexOf")] [Name(id="as3Splice", name="AS3::splice")]

    [ClassId(359)]
    [native(cls="ApplicationClass", instance="ApplicationObject")]
    public final class NativeApplication extends EventDispatcher {
        private var queuedEvents:Array;
        // The pending replay timers, an Array holding each until it fired.
        private var timers:Object;
        private var networkChangeTimer:Timer;
        private var presenceChangeTimer:Timer;
        private var nPresenceListeners:int = 0;
        private var nPresenceIdleThreshold:int = 300;
        private var bPresenceUserIsIdle:Boolean = false;
        private var inDispatchInvokeEvent:Boolean = false;
        private static const kInvalidParamError:uint = 2004;
        private static const _supportsMenu:Boolean;
        private static const _supportsDockIcon:Boolean;
        private static const _supportsSystemTrayIcon:Boolean;
        private static const _thisApplicationPath:String;
        private static var _instance:NativeApplication = null;

        public function NativeApplication();
        private function _onKeyDownCapture(event:KeyboardEvent):void;
        private function _onKeyDownBubble(event:KeyboardEvent):void;
        // Makes the filter function below, so its argument and locals live in
        // an activation.
        [NeedActivation] public function activate(window:NativeWindow = null):void {
            internal var window:NativeWindow;
            internal var windows:Array;
        }
        // The visible windows among the opened ones.
        [Closure] function (item:*, index:int, array:Array):Boolean;
        public function get idleThreshold():int;
        public function set idleThreshold(value:int):void;

        // Known file types and default applications.
        private function verifyKnownExtension(extension:String):void;
        private function getKnownExtensionName(extension:String):String;
        private function getKnownExtensionContentType(extension:String):String;
        private function getKnownExtensionIcons(extension:String):Array;
        public function getDefaultApplication(extension:String):String;
        public function isSetAsDefaultApplication(extension:String):Boolean;
        public function setAsDefaultApplication(extension:String):void;
        public function removeAsDefaultApplication(extension:String):void;

        // Invocation replay and presence.
        [NeedActivation]
        override public function addEventListener(type:String, listener:Function, useCapture:Boolean = false,
                                         priority:int = 0, useWeakReference:Boolean = false):void {
            internal var type:String;
            internal var listener:Function;
            internal var useCapture:Boolean;
            internal var priority:int;
            internal var useWeakReference:Boolean;
            internal var target:NativeApplication;
            internal var timer:Timer;
            internal var events:Array;
        }
        // The replay function: runs once, on its timer's tick.
        [NeedActivation] [Closure] function (event:TimerEvent):void {
            internal var dispatcher:EventDispatcher;
        }
        // Dispatches one remembered event to the replayed listener.
        [NeedActivation] [Closure] function (item:*, index:int, array:Array):void {
            internal var item:* = undefined;
            internal var index:int;
            internal var array:Array;
        }
        override public function removeEventListener(type:String, listener:Function, useCapture:Boolean = false):void;
        override public function dispatchEvent(event:Event):Boolean;
        [NeedActivation] private function onNetworkChange():void {
            internal const DELAY:Number = 2000;
        }
        // Clears the pending timer and dispatches "networkChange".
        [Closure] function (event:TimerEvent):void;
        private function onCheckForPresenceChange(event:TimerEvent):void;
        public static final function get nativeApplication():NativeApplication;
        public static final function get supportsMenu():Boolean;
        public static final function get supportsDockIcon():Boolean;
        public static final function get supportsSystemTrayIcon():Boolean;

        // The native side.
        [Handler(member="ApplicationObject::menuPerformKeyEquivalent")]
        private native function _menuPerformKeyEquivalent(menu:NativeMenu, event:KeyboardEvent):Boolean;
        [Handler(member="ApplicationObject::exit")]
        public native function exit(errorCode:int = 0):void;
        [Handler(member="ApplicationObject::runtimeVersion")]
        public native function get runtimeVersion():String;
        [Handler(member="ApplicationObject::runtimePatchLevel")]
        public native function get runtimePatchLevel():uint;
        [Handler(member="ApplicationObject::applicationID")]
        public native function get applicationID():String;
        [Handler(member="ApplicationObject::publisherID")]
        public native function get publisherID():String;
        [Handler(member="ApplicationObject::applicationDescriptor")]
        public native function get applicationDescriptor():XML;
        [Handler(member="ApplicationObject::menu")]
        public native function get menu():NativeMenu;
        [Handler(member="ApplicationObject::setMenu")]
        public native function set menu(value:NativeMenu):void;
        [Handler(member="ApplicationObject::autoExit")]
        public native function get autoExit():Boolean;
        [Handler(member="ApplicationObject::setAutoExit")]
        public native function set autoExit(value:Boolean):void;
        [Handler(member="ApplicationObject::icon")]
        public native function get icon():InteractiveIcon;
        [Handler(member="ApplicationObject::systemIdleMode")]
        public native function get systemIdleMode():String;
        [Handler(member="ApplicationObject::setSystemIdleMode")]
        public native function set systemIdleMode(value:String):void;
        [Handler(member="ApplicationObject::startAtLogin")]
        public native function get startAtLogin():Boolean;
        [Handler(member="ApplicationObject::setStartAtLogin")]
        public native function set startAtLogin(value:Boolean):void;
        [Handler(member="ApplicationObject::activateWindow")]
        private native function _activate(window:NativeWindow):void;
        [Handler(member="ApplicationObject::activeWindow")]
        public native function get activeWindow():NativeWindow;
        [Handler(member="ApplicationObject::openedWindows")]
        public native function get openedWindows():Array;
        [Handler(member="ApplicationObject::timeSinceLastUserInput")]
        public native function get timeSinceLastUserInput():int;
        [Handler(member="ApplicationObject::performKeyEquivalent")]
        private native function performKeyEquivalent(event:KeyboardEvent):Boolean;
        [Handler(member="ApplicationObject::editCommand")]
        public native function copy():Boolean;
        [Handler(member="ApplicationObject::editCommand")]
        public native function cut():Boolean;
        [Handler(member="ApplicationObject::editCommand")]
        public native function paste():Boolean;
        [Handler(member="ApplicationObject::editCommand")]
        public native function clear():Boolean;
        [Handler(member="ApplicationObject::editCommand")]
        public native function selectAll():Boolean;
        [Handler(member="ApplicationObject::getDefaultApplication")]
        private native function _getDefaultApplication(extension:String):String;
        [Handler(member="ApplicationObject::isSetAsDefaultApplication")]
        private native function _isSetAsDefaultApplication(path:String, extension:String, name:String):Boolean;
        [Handler(member="ApplicationObject::setAsDefaultApplication")]
        private native function _setAsDefaultApplication(extension:String, name:String, contentType:String,
                                                         icons:Array):void;
        [Handler(member="ApplicationObject::removeAsDefaultApplication")]
        private native function _removeAsDefaultApplication(extension:String, name:String, contentType:String,
                                                            icons:Array):void;
        [Handler(member="ApplicationObject::registerClosures")]
        private native function registerClosures(onNetworkChange:Function):void;
        [Handler(member="ApplicationObject::timeSinceLastMouseOrKeyboardEvent")]
        private native function _timeSinceLastMouseOrKeyboardEvent():int;
        [Handler(member="ApplicationClass::createSingleton")]
        private static native function _createSingleton():void;
        [Handler(member="ApplicationClass::constantFalse")]
        private static native function initSupportsMenu():Boolean;
        [Handler(member="ApplicationClass::constantFalse")]
        private static native function initSupportsDockIcon():Boolean;
        [Handler(member="ApplicationClass::constantFalse")]
        private static native function initSupportsSystemTrayIcon():Boolean;
        [Handler(member="ApplicationClass::thisApplicationPath")]
        private static native function initThisApplicationPath():String;
        [Handler(member="ApplicationClass::constantFalse")]
        private static native function _hasBundleIdentifier():Boolean;
        [Handler(member="ApplicationClass::constantTrue")]
        public static native function get supportsDefaultApplication():Boolean;
        [Handler(member="ApplicationClass::constantTrue")]
        public static native function get supportsStartAtLogin():Boolean;
    }
}
