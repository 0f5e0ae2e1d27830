// Fixture block "filepromisefixtures" over the builtin and player blocks: a
// script's file promise whose asynchrony and data source the test sets, for
// the wrapper that the clipboard puts around it. Its bodies are in
// FilePromiseFixtureBodies.cpp.
[InitScript]
[NoBody]
package fx.filepromises {
    import plumo.desktop.IFilePromise;
    import plumo.events.ErrorEvent;
    import plumo.utils.IDataInput;

    // isAsync answers `async`, open answers `source`; close counts itself.
    [StoreConstants] [ConstructSuper]
    public class FakeFilePromise implements IFilePromise {
        public var async:Boolean;
        public var source:IDataInput;
        public var closes:int;
        public function FakeFilePromise();
        [Body] public function get relativePath():String;
        [Body] public function get isAsync():Boolean;
        [Body] public function open():IDataInput;
        [Body] public function close():void;
        [Body] public function reportError(e:ErrorEvent):void;
    }
}
