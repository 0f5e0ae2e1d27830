// Player block: the display-object classes. Their state lives in the native
// objects over the display list; the compiled members are the constructors
// (which chain the class tree and bind a new object to its node), the two hit
// tests, MovieClip.currentLabels, and the value classes Scene and FrameLabel
// that the clip natives build with (name, labels, frame count) and (name,
// frame). PixelSnapping names the snapping modes of bitmaps.
[NoBody]
// Script number chosen: a free number between its numbered neighbours.
[Script(6)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number before its first implementer.
    [ClassId(7)] [StoreConstants]
    public interface IBitmapDrawable {}
}

// Script number chosen: a free number between its numbered neighbours.
[Script(80)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number of the block.
    [ClassId(89)] [StoreConstants]
    public final class Scene {
        private var _name:String;
        private var _labels:Array;
        private var _numFrames:int;
        [Body] public function Scene(name:String, labels:Array, numFrames:int);
        [GetSlot("_name")] public function get name():String;
        [GetSlot("_labels")] public function get labels():Array;
        [GetSlot("_numFrames")] public function get numFrames():int;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(96)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number of the block.
    [ClassId(102)] [StoreConstants]
    public final class FrameLabel {
        private var _name:String;
        private var _frame:int;
        [Body] public function FrameLabel(name:String, frame:int);
        [GetSlot("_name")] public function get name():String;
        [GetSlot("_frame")] public function get frame():int;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(178)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number of the block.
    [ClassId(187)] [StoreConstants] [ConstructSuper]
    public final class PixelSnapping {
        public static const NEVER:String = "never";
        public static const ALWAYS:String = "always";
        public static const AUTO:String = "auto";
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(316)]
[InitScript]
package plumo.display {
    import plumo.accessibility.AccessibilityProperties;
    import plumo.events.EventDispatcher;
    import plumo.geom.Matrix;
    import plumo.geom.Point;
    import plumo.geom.Rectangle;
    import plumo.geom.Transform;
    import plumo.geom.Vector3D;

    [ClassId(332)] [StoreConstants] [ConstructSuper]
    [native(cls="DisplayObjectClass", instance="DisplayObject")]
    public class DisplayObject extends EventDispatcher implements IBitmapDrawable {
        public function DisplayObject();
        [Body] public function hitTestObject(obj:DisplayObject):Boolean;
        [Body] public function hitTestPoint(x:Number, y:Number, shapeFlag:Boolean = false):Boolean;

        [Handler(member="DisplayObject::root")]
        public native function get root():DisplayObject;
        [Handler(member="DisplayObject::stage")]
        public native function get stage():Stage;
        [Handler(member="DisplayObject::parent")]
        public native function get parent():DisplayObjectContainer;
        [Handler(member="DisplayObject::loaderInfo")]
        public native function get loaderInfo():LoaderInfo;
        [Handler(member="DisplayObject::name")]
        public native function get name():String;
        [Handler(member="DisplayObject::setName")]
        public native function set name(value:String):void;
        [Handler(member="DisplayRenderState::blendMode")]
        public native function get blendMode():String;
        [Handler(member="DisplayRenderState::setBlendMode")]
        public native function set blendMode(value:String):void;
        [Handler(member="DisplayObject::mask")]
        public native function get mask():DisplayObject;
        [Handler(member="DisplayObject::setMask")]
        public native function set mask(value:DisplayObject):void;
        [Handler(member="DisplayObject::visible")]
        public native function get visible():Boolean;
        [Handler(member="DisplayObject::setVisible")]
        public native function set visible(value:Boolean):void;
        [Handler(member="DisplayRenderState::cacheAsBitmap")]
        public native function get cacheAsBitmap():Boolean;
        [Handler(member="DisplayRenderState::setCacheAsBitmap")]
        public native function set cacheAsBitmap(value:Boolean):void;
        [Handler(member="DisplayObject::indexedProperty<DisplayObject::kX>")]
        public native function get x():Number;
        [Handler(member="DisplayObject::setIndexedProperty<DisplayObject::kX>")]
        public native function set x(value:Number):void;
        [Handler(member="DisplayObject::indexedProperty<DisplayObject::kY>")]
        public native function get y():Number;
        [Handler(member="DisplayObject::setIndexedProperty<DisplayObject::kY>")]
        public native function set y(value:Number):void;
        [Handler(member="DisplayObject::indexedProperty<DisplayObject::kZ>")]
        public native function get z():Number;
        [Handler(member="DisplayObject::setIndexedProperty<DisplayObject::kZ>")]
        public native function set z(value:Number):void;
        [Handler(member="DisplayObject::scaledProperty<DisplayObject::kScaleX>")]
        public native function get scaleX():Number;
        [Handler(member="DisplayObject::setScaledProperty<DisplayObject::kScaleX>")]
        public native function set scaleX(value:Number):void;
        [Handler(member="DisplayObject::scaledProperty<DisplayObject::kScaleY>")]
        public native function get scaleY():Number;
        [Handler(member="DisplayObject::setScaledProperty<DisplayObject::kScaleY>")]
        public native function set scaleY(value:Number):void;
        [Handler(member="DisplayObject::scaledProperty<DisplayObject::kScaleZ>")]
        public native function get scaleZ():Number;
        [Handler(member="DisplayObject::setScaledProperty<DisplayObject::kScaleZ>")]
        public native function set scaleZ(value:Number):void;
        [Handler(member="DisplayObject::indexedProperty<DisplayObject::kRotation>")]
        public native function get rotation():Number;
        [Handler(member="DisplayObject::setIndexedProperty<DisplayObject::kRotation>")]
        public native function set rotation(value:Number):void;
        [Handler(member="DisplayObject::indexedProperty<DisplayObject::kRotationX>")]
        public native function get rotationX():Number;
        [Handler(member="DisplayObject::setIndexedProperty<DisplayObject::kRotationX>")]
        public native function set rotationX(value:Number):void;
        [Handler(member="DisplayObject::indexedProperty<DisplayObject::kRotationY>")]
        public native function get rotationY():Number;
        [Handler(member="DisplayObject::setIndexedProperty<DisplayObject::kRotationY>")]
        public native function set rotationY(value:Number):void;
        [Handler(member="DisplayObject::indexedProperty<DisplayObject::kRotationZ>")]
        public native function get rotationZ():Number;
        [Handler(member="DisplayObject::setIndexedProperty<DisplayObject::kRotationZ>")]
        public native function set rotationZ(value:Number):void;
        [Handler(member="DisplayObject::scaledProperty<DisplayObject::kAlpha>")]
        public native function get alpha():Number;
        [Handler(member="DisplayObject::setScaledProperty<DisplayObject::kAlpha>")]
        public native function set alpha(value:Number):void;
        [Handler(member="DisplayObject::indexedProperty<DisplayObject::kWidth>")]
        public native function get width():Number;
        [Handler(member="DisplayObject::setIndexedProperty<DisplayObject::kWidth>")]
        public native function set width(value:Number):void;
        [Handler(member="DisplayObject::indexedProperty<DisplayObject::kHeight>")]
        public native function get height():Number;
        [Handler(member="DisplayObject::setIndexedProperty<DisplayObject::kHeight>")]
        public native function set height(value:Number):void;
        [Handler(member="DisplayObject::indexedProperty<DisplayObject::kMouseX>")]
        public native function get mouseX():Number;
        [Handler(member="DisplayObject::indexedProperty<DisplayObject::kMouseY>")]
        public native function get mouseY():Number;
        [Handler(member="DisplayRenderState::opaqueBackground")]
        public native function get opaqueBackground():Object;
        [Handler(member="DisplayRenderState::setOpaqueBackground")]
        public native function set opaqueBackground(value:Object):void;
        [Handler(member="DisplayRenderState::scrollRect")]
        public native function get scrollRect():Rectangle;
        [Handler(member="DisplayRenderState::setScrollRect")]
        public native function set scrollRect(value:Rectangle):void;
        [Handler(member="DisplayRenderState::scale9Grid")]
        public native function get scale9Grid():Rectangle;
        [Handler(member="DisplayRenderState::setScale9Grid")]
        public native function set scale9Grid(value:Rectangle):void;
        [Handler(member="DisplayRenderState::filters")]
        public native function get filters():Array;
        [Handler(member="DisplayRenderState::setFilters")]
        public native function set filters(value:Array):void;
        [Handler(member="DisplayRenderState::transform")]
        public native function get transform():Transform;
        [Handler(member="DisplayRenderState::setTransform")]
        public native function set transform(value:Transform):void;
        [Handler(member="DisplayObject::accessibilityProperties")]
        public native function get accessibilityProperties():AccessibilityProperties;
        [Handler(member="DisplayObject::setAccessibilityProperties")]
        public native function set accessibilityProperties(value:AccessibilityProperties):void;
        [Handler(member="DisplayRenderState::cacheAsBitmapMatrix")]
        public native function get cacheAsBitmapMatrix():Matrix;
        [Handler(member="DisplayRenderState::setCacheAsBitmapMatrix")]
        public native function set cacheAsBitmapMatrix(value:Matrix):void;
        [Handler(member="DisplayRenderState::setBlendShader")]
        public native function set blendShader(value:Shader):void;
        [Handler(member="DisplayObject::globalToLocal")]
        public native function globalToLocal(point:Point):Point;
        [Handler(member="DisplayObject::localToGlobal")]
        public native function localToGlobal(point:Point):Point;
        [Handler(member="DisplayObject::getBounds")]
        public native function getBounds(targetCoordinateSpace:DisplayObject):Rectangle;
        [Handler(member="DisplayObject::getRect")]
        public native function getRect(targetCoordinateSpace:DisplayObject):Rectangle;
        [Handler(member="DisplayObject::globalToLocal3D")]
        public native function globalToLocal3D(point:Point):Vector3D;
        [Handler(member="DisplayObject::local3DToGlobal")]
        public native function local3DToGlobal(point3d:Vector3D):Point;
        [Handler(member="DisplayObject::hitTest")]
        private native function _hitTest(usePoint:Boolean, x:Number, y:Number, shapeFlag:Boolean,
                                         obj:DisplayObject):Boolean;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(370)]
[InitScript]
package plumo.display {
    [ClassId(388)] [StoreConstants]
    [native(cls="BitmapClass", instance="BitmapObject")]
    public class Bitmap extends DisplayObject {
        [Body] public function Bitmap(bitmapData:BitmapData = null, pixelSnapping:String = "auto", smoothing:Boolean = false);
        // Named apart from the constructor.
        [CppName("Bitmap_native_ctor")]
        [Handler(member="BitmapObject::ctor")]
        private native function ctor(bitmapData:BitmapData, pixelSnapping:String, smoothing:Boolean):void;
        [Handler(member="BitmapObject::pixelSnapping")]
        public native function get pixelSnapping():String;
        [Handler(member="BitmapObject::setPixelSnapping")]
        public native function set pixelSnapping(value:String):void;
        [Handler(member="BitmapObject::smoothing")]
        public native function get smoothing():Boolean;
        [Handler(member="BitmapObject::setSmoothing")]
        public native function set smoothing(value:Boolean):void;
        [Handler(member="BitmapObject::bitmapData")]
        public native function get bitmapData():BitmapData;
        [Handler(member="BitmapObject::setBitmapData")]
        public native function set bitmapData(value:BitmapData):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(371)]
[InitScript]
package plumo.display {
    // Only the runtime creates morph shapes (its class object refuses script).
    [ClassId(389)] [StoreConstants] [ConstructSuper]
    [native(cls="MorphShapeClass", instance="MorphShapeObject")]
    public final class MorphShape extends DisplayObject {}
}

// Script number chosen: a free number between its numbered neighbours.
[Script(372)]
[InitScript]
package plumo.display {
    [ClassId(390)] [StoreConstants] [ConstructSuper]
    [native(cls="ShapeClass", instance="ShapeObject")]
    public class Shape extends DisplayObject {
        [Handler(member="ShapeObject::graphics")]
        public native function get graphics():Graphics;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(384)]
[InitScript]
package plumo.display {
    import plumo.geom.Point;
    import plumo.text.TextSnapshot;

    [ClassId(405)] [StoreConstants]
    [native(cls="ContainerClass", instance="ContainerObject")]
    public class DisplayObjectContainer extends InteractiveObject {
        [Body] public function DisplayObjectContainer();
        // The construction check, named apart from the constructor.
        [Handler(member="ContainerObject::ctor")]
        [CppName("DisplayObjectContainer_native_ctor")] private native function ctor():void;
        [Handler(member="ContainerObject::addChild")]
        public native function addChild(child:DisplayObject):DisplayObject;
        [Handler(member="ContainerObject::addChildAt")]
        public native function addChildAt(child:DisplayObject, index:int):DisplayObject;
        [Handler(member="ContainerObject::removeChild")]
        public native function removeChild(child:DisplayObject):DisplayObject;
        [Handler(member="ContainerObject::removeChildAt")]
        public native function removeChildAt(index:int):DisplayObject;
        [Handler(member="ContainerObject::getChildIndex")]
        public native function getChildIndex(child:DisplayObject):int;
        [Handler(member="ContainerObject::setChildIndex")]
        public native function setChildIndex(child:DisplayObject, index:int):void;
        [Handler(member="ContainerObject::getChildAt")]
        public native function getChildAt(index:int):DisplayObject;
        [Handler(member="ContainerObject::getChildByName")]
        public native function getChildByName(name:String):DisplayObject;
        [Handler(member="ContainerObject::numChildren")]
        public native function get numChildren():int;
        [Handler(member="ContainerObject::textSnapshot")]
        public native function get textSnapshot():TextSnapshot;
        [Handler(member="ContainerObject::getObjectsUnderPoint")]
        public native function getObjectsUnderPoint(point:Point):Array;
        [Handler(member="ContainerObject::areInaccessibleObjectsUnderPoint")]
        public native function areInaccessibleObjectsUnderPoint(point:Point):Boolean;
        [Handler(member="ContainerObject::tabChildren")]
        public native function get tabChildren():Boolean;
        [Handler(member="ContainerObject::setTabChildren")]
        public native function set tabChildren(value:Boolean):void;
        [Handler(member="ContainerObject::mouseChildren")]
        public native function get mouseChildren():Boolean;
        [Handler(member="ContainerObject::setMouseChildren")]
        public native function set mouseChildren(value:Boolean):void;
        [Handler(member="ContainerObject::contains")]
        public native function contains(child:DisplayObject):Boolean;
        [Handler(member="ContainerObject::swapChildrenAt")]
        public native function swapChildrenAt(index1:int, index2:int):void;
        [Handler(member="ContainerObject::swapChildren")]
        public native function swapChildren(child1:DisplayObject, child2:DisplayObject):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(385)]
[InitScript]
package plumo.display {
    import plumo.media.SoundTransform;

    // The state setters and the native that rebuilds the button, by name.
    [Name("upState")] [Name("overState")] [Name("downState")] [Name("hitTestState")]

    [ClassId(406)] [StoreConstants]
    [native(cls="SimpleButtonClass", instance="SimpleButtonObject")]
    public class SimpleButton extends InteractiveObject {
        [Body] public function SimpleButton(upState:DisplayObject = null, overState:DisplayObject = null,
                                     downState:DisplayObject = null, hitTestState:DisplayObject = null);
        [Handler(member="SimpleButtonObject::_updateButton")]
        private native function _updateButton():void;
        [Handler(member="SimpleButtonObject::useHandCursor")]
        public native function get useHandCursor():Boolean;
        [Handler(member="SimpleButtonObject::setUseHandCursor")]
        public native function set useHandCursor(value:Boolean):void;
        [Handler(member="SimpleButtonObject::enabled")]
        public native function get enabled():Boolean;
        [Handler(member="SimpleButtonObject::setEnabled")]
        public native function set enabled(value:Boolean):void;
        [Handler(member="SimpleButtonObject::trackAsMenu")]
        public native function get trackAsMenu():Boolean;
        [Handler(member="SimpleButtonObject::setTrackAsMenu")]
        public native function set trackAsMenu(value:Boolean):void;
        [Handler(member="SimpleButtonObject::upState")]
        public native function get upState():DisplayObject;
        [Handler(member="SimpleButtonObject::setUpState")]
        public native function set upState(value:DisplayObject):void;
        [Handler(member="SimpleButtonObject::overState")]
        public native function get overState():DisplayObject;
        [Handler(member="SimpleButtonObject::setOverState")]
        public native function set overState(value:DisplayObject):void;
        [Handler(member="SimpleButtonObject::downState")]
        public native function get downState():DisplayObject;
        [Handler(member="SimpleButtonObject::setDownState")]
        public native function set downState(value:DisplayObject):void;
        [Handler(member="SimpleButtonObject::hitTestState")]
        public native function get hitTestState():DisplayObject;
        [Handler(member="SimpleButtonObject::setHitTestState")]
        public native function set hitTestState(value:DisplayObject):void;
        [Handler(member="SimpleButtonObject::soundTransform")]
        public native function get soundTransform():SoundTransform;
        [Handler(member="SimpleButtonObject::setSoundTransform")]
        public native function set soundTransform(value:SoundTransform):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(393)]
[InitScript]
package plumo.display {
    import plumo.geom.Rectangle;
    import plumo.media.SoundTransform;

    [ClassId(411)] [StoreConstants]
    [native(cls="SpriteClass", instance="SpriteObject")]
    public class Sprite extends DisplayObjectContainer {
        [Body] public function Sprite();
        [Handler(member="SpriteObject::graphics")]
        public native function get graphics():Graphics;
        [Handler(member="SpriteObject::buttonMode")]
        public native function get buttonMode():Boolean;
        [Handler(member="SpriteObject::setButtonMode")]
        public native function set buttonMode(value:Boolean):void;
        [Handler(member="SpriteObject::useHandCursor")]
        public native function get useHandCursor():Boolean;
        [Handler(member="SpriteObject::setUseHandCursor")]
        public native function set useHandCursor(value:Boolean):void;
        [Handler(member="SpriteObject::startDrag")]
        public native function startDrag(lockCenter:Boolean = false, bounds:Rectangle = null):void;
        [Handler(member="SpriteObject::stopDrag")]
        public native function stopDrag():void;
        [Handler(member="SpriteObject::startTouchDrag")]
        public native function startTouchDrag(touchPointID:int, lockCenter:Boolean = false, bounds:Rectangle = null):void;
        [Handler(member="SpriteObject::stopTouchDrag")]
        public native function stopTouchDrag(touchPointID:int):void;
        [Handler(member="SpriteObject::dropTarget")]
        public native function get dropTarget():DisplayObject;
        [Handler(member="SpriteObject::constructChildren")]
        private native function constructChildren():void;
        [Handler(member="SpriteObject::hitArea")]
        public native function get hitArea():Sprite;
        [Handler(member="SpriteObject::setHitArea")]
        public native function set hitArea(value:Sprite):void;
        [Handler(member="SpriteObject::soundTransform")]
        public native function get soundTransform():SoundTransform;
        [Handler(member="SpriteObject::setSoundTransform")]
        public native function set soundTransform(value:SoundTransform):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(398)]
[InitScript]
package plumo.display {
    // currentLabels reads currentScene and its labels by name.
    [Name("currentScene")] [Name("labels")]

    [ClassId(417)] [StoreConstants] [ConstructSuper]
    [native(cls="MovieClipClass", instance="MovieClipObject")]
    public dynamic class MovieClip extends Sprite {
        public function MovieClip();
        [Body] public function get currentLabels():Array;
        [Handler(member="MovieClipObject::currentFrame")]
        public native function get currentFrame():int;
        [Handler(member="MovieClipObject::framesLoaded")]
        public native function get framesLoaded():int;
        [Handler(member="MovieClipObject::totalFrames")]
        public native function get totalFrames():int;
        [Handler(member="MovieClipObject::trackAsMenu")]
        public native function get trackAsMenu():Boolean;
        [Handler(member="MovieClipObject::setTrackAsMenu")]
        public native function set trackAsMenu(value:Boolean):void;
        [Handler(member="MovieClipObject::enabled")]
        public native function get enabled():Boolean;
        [Handler(member="MovieClipObject::setEnabled")]
        public native function set enabled(value:Boolean):void;
        [Handler(member="MovieClipObject::play")]
        public native function play():void;
        [Handler(member="MovieClipObject::stop")]
        public native function stop():void;
        [Handler(member="MovieClipObject::nextFrame")]
        public native function nextFrame():void;
        [Handler(member="MovieClipObject::prevFrame")]
        public native function prevFrame():void;
        [Handler(member="MovieClipObject::prevScene")]
        public native function prevScene():void;
        [Handler(member="MovieClipObject::nextScene")]
        public native function nextScene():void;
        [Handler(member="MovieClipObject::gotoAndPlay")]
        public native function gotoAndPlay(frame:Object, scene:String = null):void;
        [Handler(member="MovieClipObject::gotoAndStop")]
        public native function gotoAndStop(frame:Object, scene:String = null):void;
        [Handler(member="MovieClipObject::addFrameScript")]
        public native function addFrameScript(...rest):void;
        [Handler(member="MovieClipObject::scenes")]
        public native function get scenes():Array;
        [Handler(member="MovieClipObject::currentScene")]
        public native function get currentScene():Scene;
        [Handler(member="MovieClipObject::currentLabel")]
        public native function get currentLabel():String;
        [Handler(member="MovieClipObject::currentFrameLabel")]
        public native function get currentFrameLabel():String;
    }
}
