// Fixture block "desktopplayfixtures" over the builtin and player blocks,
// the compiled code of the movie DesktopPlayTest writes (the bodies are in
// DesktopPlayFixtureBodies.cpp). The document keeps an event log: one line
// a heard event, appended to its String "log". heardA, heardB and heardC
// log what they hear under their letter; echo logs it and, the first time,
// dispatches it again on the application object. parseXML makes an XML
// object of a text as compiled code does (under its default namespace).
[InitScript]
[NoBody]
package fx.desktopplay {
    import plumo.display.MovieClip;

    [StoreConstants]
    public class DesktopDocument extends MovieClip {
        public var log:String;
        public var echoed:Boolean;
        [Body] public function DesktopDocument();
        [Body] public function heardA(event:Object):void;
        [Body] public function heardB(event:Object):void;
        [Body] public function heardC(event:Object):void;
        [Body] public function echo(event:Object):void;
        [Body] public function parseXML(text:String):Object;
    }
}
