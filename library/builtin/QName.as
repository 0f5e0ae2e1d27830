// Builtin block, script 4 (last file): QName (class 33, methods 845 to 851),
// the E4X qualified name. The object and its getters are native; the text
// form is compiled. Closing the script gives its initializer, method 852,
// which creates XML, XMLList and QName.
[Script(continued)]
[NoBody]
package {
    [native(cls="QNameClass", instance="QNameObject", methods="auto")]
    [Slot(3)] [Body] [ConstructSuper]
    public final class QName {                                                               // #845
        public static const length:* = 2;

        [Body] [Closure("OP_newfunction'd in public::QName$.")] [CppName("QName_closure_toString")] function ():String;   // #846
        [String(id="qnameToStringName", value="QName.prototype.toString")]
        [String(id="anyNamespacePrefix", value="*::")] [String(id="qualifierSeparator", value="::")]
        [Handler(member="QNameObject::localName")] public native function get localName():String;                                      // #847
        [Handler(member="QNameObject::uri")] public native function get uri():*;                                                 // #848
        [Body] AS3 function valueOf():QName;                                                       // #849
        [Body] AS3 function toString():String;                                                     // #850
        public function QName(namespace:* = undefined, name:* = undefined);                 // #851
    }
}
