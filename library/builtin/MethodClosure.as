// Builtin block, script 5 (last file): MethodClosure (class 15, methods 455
// to 458), the class of methods bound to their receiver, private to the
// block. Closing this file's script gives script 5 its initializer, method
// 459, which creates the sixteen classes of the script.
[Script(continued)]
[NoBody]
package {
    [native(cls="MethodClosureClass", instance="MethodClosure", methods="auto")]
    [Slot(5)] [StoreConstants] [ConstructSuper]
    private final class MethodClosure extends Function {                                     // #455
        [Body] override public function get prototype():*;                                  // #456
        [Body] override public function set prototype(p:*):*;                               // #457
    }                                                                                        // #458
}
