// Fixture block "described" over the builtin block: the classes whose
// descriptions the type description tests compare with golden text. Two
// interfaces, a dynamic class implementing them with variables, a constant,
// accessors of all three kinds, methods with optional and rest parameters,
// members of every kind of namespace and metadata on the class and its
// members; a final subclass with a constructor without parameters.
// Its script creates the classes (generated initializers), so that the
// description of a class object can be asked for.
[InitScript]
[NoBody]
package fx.described {
    public namespace extra = "urn:fx:extra";

    [StoreConstants]
    public interface IShape {                                                          // #0
        function area():Number;                                                        // #1
        function get label():String;                                                   // #2
    }                                                                                  // #3

    [StoreConstants]
    public interface INamed extends IShape {                                           // #4
        function rename(to:String):void;                                               // #5
    }                                                                                  // #6

    [Event(name="change", type="fx.described.Shape")] [Marker("keyless")] [Version("10")]
    [StoreConstants] [ConstructSuper]
    public dynamic class Shape implements INamed {                                     // #7
        public var sides:int;
        [Inspectable(category="kind")] public const kind:String = "shape";
        public static var count:uint;
        protected var m_scale:Number;
        private var m_secret:*;
        internal var m_internal:Boolean;
        public function area():Number;                                                 // #8
        public function get label():String;                                            // #9
        public function rename(to:String):void;                                        // #10
        [Deprecated] public function grow(by:Number, times:int = 1, ...rest):Shape;    // #11
        public function set size(v:uint):void;                                         // #12
        [Getter] public function get weight():Number;                                  // #13
        [Setter] public function set weight(w:Number):void;                            // #14
        extra function tag():String;                                                   // #15
        protected function hidden():void;                                              // #16
        public static function make(sides:int = 3):Shape;                              // #17
        public function Shape(name:String, sides:int = 0);                             // #18
    }

    [StoreConstants] [ConstructSuper]
    public final class Square extends Shape {                                          // #19
        override public function area():Number;                                        // #20
        public function Square();                                                      // #21
    }
}
