// Player block, script 15: the host-command function and the internal class
// whose native carries it out.
[NoBody]
[Script(15)]
[InitScript]
package plumo.system {
    [ClassId(18)] [StoreConstants] [ConstructSuper]
    [native(cls="FSCommandClass")]
    internal final class FSCommand {
        [Handler(member="FSCommandClass::_fscommand")]
        public static native function _fscommand(command:String, args:String):void;
    }

    [Body] public function fscommand(command:String, args:String = ""):void;
}
