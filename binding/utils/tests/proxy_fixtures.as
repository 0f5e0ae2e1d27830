// Fixture block "proxyfixtures" over the builtin and player blocks: a Proxy
// subclass that overrides every method of the proxy namespace and writes
// one line per call into its log, and one that overrides nothing. Their
// bodies are in ProxyFixtureBodies.cpp.
[InitScript]
[NoBody]
package fx.proxies {
    import plumo.utils.Proxy;
    import plumo.utils.plumo_proxy;

    // Each method appends "<method> <argument>;" to log, a name argument
    // written as QName(uri,local) (with "@" before an attribute's local
    // name), a String in quotes and anything else as its string form.
    // getProperty answers "value of " and the name, and for the property
    // "loop" reads that property of itself again (and logs nothing); hasProperty answers false for "absent";
    // deleteProperty answers false for "kept"; nextNameIndex walks the
    // indexes 1 to 3, nextName answers "k" and the index, nextValue ten
    // times the index.
    [StoreConstants] [ConstructSuper]
    public class RecordingProxy extends Proxy {
        public var log:String = "";
        [Name(kind="multinamelate", id="late")]
        [Body] override plumo_proxy function getProperty(name:*):*;
        [Body] override plumo_proxy function setProperty(name:*, value:*):void;
        [Body] override plumo_proxy function callProperty(name:*, ...rest):*;
        [Body] override plumo_proxy function hasProperty(name:*):Boolean;
        [Body] override plumo_proxy function deleteProperty(name:*):Boolean;
        [Body] override plumo_proxy function getDescendants(name:*):*;
        [Body] override plumo_proxy function nextNameIndex(index:int):int;
        [Body] override plumo_proxy function nextName(index:int):String;
        [Body] override plumo_proxy function nextValue(index:int):*;
        public function RecordingProxy();
    }

    // Overrides nothing: every operation reaches Proxy's own method.
    [StoreConstants] [ConstructSuper]
    public class BareProxy extends Proxy {
        public function BareProxy();
    }
}
