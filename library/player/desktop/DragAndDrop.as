// Player block, scripts 32 and 33: drag and drop. NativeDragOptions and
// NativeDragActions work in full; this platform has no native drag and
// drop, so every member of NativeDragManager is a fixed answer.
[NoBody]
[Script(32)]
[InitScript]
package plumo.desktop {
    [String(id="kDragOptionsPrefix", value="[NativeDragOptions allowCopy=")]
    [String(id="kDragOptionsAllowMove", value=",allowMove=")]
    [String(id="kDragOptionsAllowLink", value=",allowLink=")]
    [String(id="kDragOptionsEnd", value="]")]

    // The constructor stores true in the three slots before it runs the
    // base constructor.
    [ClassId(36)] [StoreConstants]
    public class NativeDragOptions {
        public var allowCopy:Boolean = true;
        public var allowMove:Boolean = true;
        public var allowLink:Boolean = true;
        [Body] public function NativeDragOptions();
        [Body] public function toString():String;
    }

    [ClassId(37)] [StoreConstants] [ConstructSuper]
    public class NativeDragActions {
        public static const COPY:String = "copy";
        public static const MOVE:String = "move";
        public static const LINK:String = "link";
        public static const NONE:String = "none";
    }
}

[Script(33)]
[InitScript]
package plumo.desktop {
    import plumo.display.BitmapData;
    import plumo.display.InteractiveObject;
    import plumo.geom.Point;
    [ClassId(38)] [StoreConstants] [ConstructSuper]
    public class NativeDragManager {
        [Body] public static final function get dropAction():String;
        [Body] public static final function set dropAction(value:String):void;
        [Body] public static final function acceptDragDrop(target:InteractiveObject):void;
        [Body] public static final function get isDragging():Boolean;
        [Body] public static final function get dragInitiator():InteractiveObject;
        [Body] public static final function doDrag(dragInitiator:InteractiveObject, clipboard:Clipboard,
                                                   dragImage:BitmapData = null, offset:Point = null,
                                                   allowedActions:NativeDragOptions = null):void;
        [Body] public static final function get isSupported():Boolean;
    }
}
