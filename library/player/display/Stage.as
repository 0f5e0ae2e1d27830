// Player block: the stage and the constant classes whose values its
// properties and methods take. Script 395 creates FocusDirection first and
// then Stage. The stage closes the display-object setters that make no sense
// for it (their compiled bodies throw IllegalOperationError 2071), guards the
// members through which content could reach into the stage with the owner
// check of the private native requireOwnerPermissions, and validates the
// arguments of assignFocus, setOrientation and setAspectRatio.
// Script number chosen: a free number between its numbered neighbours.
[Script(299)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number of the block.
    [ClassId(323)] [StoreConstants] [ConstructSuper]
    public final class StageAlign {
        public static const TOP:String = "T";
        public static const LEFT:String = "L";
        public static const BOTTOM:String = "B";
        public static const RIGHT:String = "R";
        public static const TOP_LEFT:String = "TL";
        public static const TOP_RIGHT:String = "TR";
        public static const BOTTOM_LEFT:String = "BL";
        public static const BOTTOM_RIGHT:String = "BR";
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(300)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number of the block.
    [ClassId(324)] [StoreConstants] [ConstructSuper]
    public final class StageAspectRatio {
        public static const PORTRAIT:String = "portrait";
        public static const LANDSCAPE:String = "landscape";
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(301)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number of the block.
    [ClassId(325)] [StoreConstants] [ConstructSuper]
    public final class StageDisplayState {
        public static const FULL_SCREEN:String = "fullScreen";
        public static const FULL_SCREEN_INTERACTIVE:String = "fullScreenInteractive";
        public static const NORMAL:String = "normal";
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(302)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number of the block.
    [ClassId(326)] [StoreConstants] [ConstructSuper]
    public final class StageOrientation {
        public static const DEFAULT:String = "default";
        public static const ROTATED_RIGHT:String = "rotatedRight";
        public static const ROTATED_LEFT:String = "rotatedLeft";
        public static const UPSIDE_DOWN:String = "upsideDown";
        public static const UNKNOWN:String = "unknown";
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(303)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number of the block.
    [ClassId(327)] [StoreConstants] [ConstructSuper]
    public final class StageQuality {
        public static const LOW:String = "low";
        public static const MEDIUM:String = "medium";
        public static const HIGH:String = "high";
        public static const BEST:String = "best";
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(127)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number of the block.
    [ClassId(135)] [StoreConstants] [ConstructSuper]
    public final class StageScaleMode {
        public static const SHOW_ALL:String = "showAll";
        public static const EXACT_FIT:String = "exactFit";
        public static const NO_BORDER:String = "noBorder";
        public static const NO_SCALE:String = "noScale";
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(395)]
[InitScript]
package plumo.display {
    import plumo.accessibility.AccessibilityImplementation;
    import plumo.accessibility.AccessibilityProperties;
    import plumo.events.Event;
    import plumo.geom.Rectangle;
    import plumo.geom.Transform;
    import plumo.text.TextSnapshot;

    // The focus directions that assignFocus accepts.
    [ClassId(413)] [StoreConstants] [ConstructSuper]
    public final class FocusDirection {
        public static const TOP:String = "top";
        public static const BOTTOM:String = "bottom";
        public static const NONE:String = "none";
    }

    // The accepted direction and orientation strings, compared by the bodies.
    [String(id="Stage_orientationDefault", value="default")] [String("rotatedLeft")] [String("rotatedRight")]
    [String("upsideDown")] [String("portrait")] [String("landscape")]
    // The closed members and the validated calls throw by number.
    [Name("Error")] [Name("throwError")] [Name("ArgumentError")]

    // Its class initializer only stores the constant; its constructor only
    // constructs the container.
    [ClassId(414)] [StoreConstants] [ConstructSuper]
    [native(cls="StageClass", instance="StageObject")]
    public class Stage extends DisplayObjectContainer {
        private static const kInvalidParamError:uint = 2004;

        // Display-object members the stage does not implement: each throws
        // IllegalOperationError 2071.
        override public function set name(value:String):void;
        override public function set mask(value:DisplayObject):void;
        override public function set visible(value:Boolean):void;
        override public function set x(value:Number):void;
        override public function set y(value:Number):void;
        override public function set z(value:Number):void;
        override public function set scaleX(value:Number):void;
        override public function set scaleY(value:Number):void;
        override public function set scaleZ(value:Number):void;
        override public function set rotation(value:Number):void;
        override public function set rotationX(value:Number):void;
        override public function set rotationY(value:Number):void;
        override public function set rotationZ(value:Number):void;
        override public function set alpha(value:Number):void;
        override public function set cacheAsBitmap(value:Boolean):void;
        override public function set opaqueBackground(value:Object):void;
        override public function set scrollRect(value:Rectangle):void;
        override public function set filters(value:Array):void;
        override public function set blendMode(value:String):void;
        override public function set transform(value:Transform):void;
        override public function set accessibilityProperties(value:AccessibilityProperties):void;
        override public function set scale9Grid(value:Rectangle):void;
        override public function set width(value:Number):void;
        override public function set height(value:Number):void;
        override public function set tabEnabled(value:Boolean):void;
        override public function set tabIndex(value:int):void;
        override public function set focusRect(value:Object):void;
        override public function set mouseEnabled(value:Boolean):void;
        override public function set accessibilityImplementation(value:AccessibilityImplementation):void;
        override public function set contextMenu(value:NativeMenu):void;
        override public function get textSnapshot():TextSnapshot;

        // Members that make the owner check before the base member runs.
        override public function addChild(child:DisplayObject):DisplayObject;
        override public function addChildAt(child:DisplayObject, index:int):DisplayObject;
        override public function setChildIndex(child:DisplayObject, index:int):void;
        override public function addEventListener(type:String, listener:Function, useCapture:Boolean = false,
                                                  priority:int = 0, useWeakReference:Boolean = false):void;
        override public function dispatchEvent(event:Event):Boolean;
        override public function hasEventListener(type:String):Boolean;
        override public function willTrigger(type:String):Boolean;
        override public function get width():Number;
        override public function get height():Number;
        override public function get mouseChildren():Boolean;
        override public function set mouseChildren(value:Boolean):void;
        override public function get numChildren():int;
        override public function get tabChildren():Boolean;
        override public function set tabChildren(value:Boolean):void;

        // Validated calls and the other compiled members.
        public function assignFocus(objectToFocus:InteractiveObject, direction:String):void;
        public function setOrientation(newOrientation:String):void;
        public function setAspectRatio(newAspectRatio:String):void;
        public function set displayState(value:String):void;
        public function get nativeWindow():NativeWindow;
        public function Stage();

        // Natives.
        [Handler(member="StageObject::frameRate")]
        public native function get frameRate():Number;
        [Handler(member="StageObject::setFrameRate")]
        public native function set frameRate(value:Number):void;
        [Handler(member="StageObject::invalidate")]
        public native function invalidate():void;
        [Handler(member="StageObject::scaleMode")]
        public native function get scaleMode():String;
        [Handler(member="StageObject::setScaleMode")]
        public native function set scaleMode(value:String):void;
        [Handler(member="StageObject::align")]
        public native function get align():String;
        [Handler(member="StageObject::setAlign")]
        public native function set align(value:String):void;
        [Handler(member="StageObject::quality")]
        public native function get quality():String;
        [Handler(member="StageObject::setQuality")]
        public native function set quality(value:String):void;
        [Handler(member="StageObject::colorCorrection")]
        public native function get colorCorrection():String;
        [Handler(member="StageObject::setColorCorrection")]
        public native function set colorCorrection(value:String):void;
        [Handler(member="StageObject::colorCorrectionSupport")]
        public native function get colorCorrectionSupport():String;
        [Handler(member="StageObject::stageWidth")]
        public native function get stageWidth():int;
        [Handler(member="StageObject::setStageWidth")]
        public native function set stageWidth(value:int):void;
        [Handler(member="StageObject::stageHeight")]
        public native function get stageHeight():int;
        [Handler(member="StageObject::setStageHeight")]
        public native function set stageHeight(value:int):void;
        [Handler(member="StageObject::showDefaultContextMenu")]
        public native function get showDefaultContextMenu():Boolean;
        [Handler(member="StageObject::setShowDefaultContextMenu")]
        public native function set showDefaultContextMenu(value:Boolean):void;
        [Handler(member="StageObject::stageFocusRect")]
        public native function get stageFocusRect():Boolean;
        [Handler(member="StageObject::setStageFocusRect")]
        public native function set stageFocusRect(value:Boolean):void;
        [Handler(member="StageObject::focus")]
        public native function get focus():InteractiveObject;
        [Handler(member="StageObject::setFocus")]
        public native function set focus(value:InteractiveObject):void;
        [Handler(member="StageObject::isFocusInaccessible")]
        public native function isFocusInaccessible():Boolean;
        [Handler(member="StageObject::displayState")]
        public native function get displayState():String;
        // Named apart from the displayState setter above.
        [Handler(member="StageObject::setDisplayStateNative")]
        [CppName("Stage_native_set_displayState")] private native function set_displayState(value:String):void;
        [Handler(member="StageObject::simulatedDisplayState")]
        private native function get simulatedDisplayState():String;
        [Handler(member="StageObject::setSimulatedDisplayState")]
        private native function set simulatedDisplayState(value:String):void;
        [Handler(member="StageObject::fullScreenSourceRect")]
        public native function get fullScreenSourceRect():Rectangle;
        [Handler(member="StageObject::setFullScreenSourceRect")]
        public native function set fullScreenSourceRect(value:Rectangle):void;
        [Handler(member="StageObject::simulatedFullScreenSourceRect")]
        private native function get simulatedFullScreenSourceRect():Rectangle;
        [Handler(member="StageObject::setSimulatedFullScreenSourceRect")]
        private native function set simulatedFullScreenSourceRect(value:Rectangle):void;
        [Handler(member="StageObject::fullScreenWidth")]
        public native function get fullScreenWidth():uint;
        [Handler(member="StageObject::fullScreenHeight")]
        public native function get fullScreenHeight():uint;
        [Handler(member="StageObject::simulatedFullScreenWidth")]
        private native function get simulatedFullScreenWidth():uint;
        [Handler(member="StageObject::simulatedFullScreenHeight")]
        private native function get simulatedFullScreenHeight():uint;
        [Handler(member="StageObject::wmodeGPU")]
        public native function get wmodeGPU():Boolean;
        [Handler(member="StageObject::removeChildAt")]
        override public native function removeChildAt(index:int):DisplayObject;
        [Handler(member="StageObject::swapChildrenAt")]
        override public native function swapChildrenAt(index1:int, index2:int):void;
        [Handler(member="StageObject::codecCapability")]
        public native function codecCapability(codec:uint, profile:String = null, level:String = null):String;
        [Handler(member="StageObject::requireOwnerPermissions")]
        private native function requireOwnerPermissions():void;
        [Handler(member="StageObject::assignFocus")]
        private native function _assignFocus(objectToFocus:InteractiveObject, direction:String):void;
        [Handler(member="StageObject::desktopSetDisplayState")]
        private native function desktop_set_displayState(value:String):void;
        [Handler(member="StageObject::nativeWindow")]
        private native function get _nativeWindow():NativeWindow;
        [Handler(member="StageObject::orientation")]
        public native function get orientation():String;
        [Handler(member="StageObject::deviceOrientation")]
        public native function get deviceOrientation():String;
        [Handler(member="StageObject::setOrientationName")]
        private native function set _orientation(value:String):void;
        [Handler(member="StageObject::setAspectRatio")]
        private native function set _aspectRatio(value:String):void;
        [Handler(member="StageObject::autoOrients")]
        public native function get autoOrients():Boolean;
        [Handler(member="StageClass::supportsOrientationChange")]
        public static final native function get supportsOrientationChange():Boolean;
    }
}
