// Player block, script 10: the proxy namespace and Proxy. The namespace is
// an ordinary one (neither a package nor a private namespace) with this
// project's fixed proxy URI; Proxy declares its overridable methods in it.
// The initializer stores it in slot 1 before it creates Proxy, so the
// namespace is there when Proxy's class initializer runs. Proxy's own
// methods only throw (bodies/ProxyBodies.cpp); isAttribute is native, and
// the native types (player/classes/utils/ProxyClasses.h) forward each
// property operation to these methods.
[NoBody]
[Script(10)]
[Body]
package plumo.utils {
    [Slot(1)] public namespace plumo_proxy = "urn:plumo:proxy";
    // A name in the proxy namespace, through which the initializer finds it.
    [Name(id="proxyName", name="plumo_proxy::getProperty")]

    [ClassId(11)] [Slot(2)] [StoreConstants] [ConstructSuper]
    [native(cls="ProxyClass", instance="ProxyObject")]
    public class Proxy {
        [Body] plumo_proxy function getProperty(name:*):*;
        [Body] plumo_proxy function setProperty(name:*, value:*):void;
        [Body] plumo_proxy function callProperty(name:*, ...rest):*;
        [Body] plumo_proxy function hasProperty(name:*):Boolean;
        [Body] plumo_proxy function deleteProperty(name:*):Boolean;
        [Body] plumo_proxy function getDescendants(name:*):*;
        [Body] plumo_proxy function nextNameIndex(index:int):int;
        [Body] plumo_proxy function nextName(index:int):String;
        [Body] plumo_proxy function nextValue(index:int):*;
        [Handler(member="ProxyObject::isAttribute")]
        plumo_proxy native function isAttribute(name:*):Boolean;
    }
}
