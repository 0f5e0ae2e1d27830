// Builtin block, script 4: XMLList (class 32, methods 765 to 844), the E4X
// list. Its work is native; the class initializer puts 38 functions on the
// prototype, in the order of XML's, though the AS3 methods keep an order of
// their own.
[Script(continued)]
[NoBody]
package {
    [native(cls="XMLListClass", instance="XMLListObject", methods="auto")]
    [Slot(2)] [Body] [ConstructSuper]
    public final dynamic class XMLList {                                                     // #765
        public static const length:* = 1;

        // The prototype functions.
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_hasOwnProperty")] function (P:* = undefined):Boolean; // #766
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_propertyIsEnumerable")] function (P:* = undefined):Boolean; // #767
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_toString")] function ():String; // #768
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_addNamespace")] function (ns:*):XML; // #769
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_appendChild")] function (child:*):XML; // #770
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_attribute")] function (arg:*):XMLList; // #771
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_attributes")] function ():XMLList; // #772
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_child")] function (propertyName:*):XMLList; // #773
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_childIndex")] function ():int; // #774
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_children")] function ():XMLList; // #775
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_comments")] function ():XMLList; // #776
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_contains")] function (value:*):Boolean; // #777
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_copy")] function ():XMLList; // #778
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_descendants")] function (name:* = "*"):XMLList; // #779
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_elements")] function (name:* = "*"):XMLList; // #780
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_hasComplexContent")] function ():Boolean; // #781
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_hasSimpleContent")] function ():Boolean; // #782
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_inScopeNamespaces")] function ():Array; // #783
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_insertChildAfter")] function (child1:*, child2:*):*; // #784
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_insertChildBefore")] function (child1:*, child2:*):*; // #785
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_length")] function ():int; // #786
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_localName")] function ():Object; // #787
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_name")] function ():Object; // #788
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_namespace")] [NeedArguments] function (prefix:* = null):*; // #789
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_namespaceDeclarations")] function ():Array; // #790
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_nodeKind")] function ():String; // #791
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_normalize")] function ():XMLList; // #792
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_parent")] function ():*; // #793
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_processingInstructions")] function (name:* = "*"):XMLList; // #794
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_prependChild")] function (value:*):XML; // #795
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_removeNamespace")] function (ns:*):XML; // #796
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_replace")] function (propertyName:*, value:*):XML; // #797
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_setChildren")] function (value:*):XML; // #798
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_setLocalName")] function (name:*):void; // #799
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_setName")] function (name:*):void; // #800
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_setNamespace")] function (ns:*):void; // #801
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_text")] function ():XMLList; // #802
        [Body] [Closure("OP_newfunction'd in public::XMLList$.")] [CppName("XMLList_closure_toXMLString")] function ():String; // #803

        [Handler(member="XMLListNatives::toString")] AS3 native function toString():String;                                               // #804
        [Body] AS3 function valueOf():XMLList;                                                      // #805
        [Handler(member="XMLListNatives::hasOwnProperty")] override AS3 native function hasOwnProperty(P:* = undefined):Boolean;                // #806
        [Handler(member="XMLListNatives::propertyIsEnumerable")] override AS3 native function propertyIsEnumerable(P:* = undefined):Boolean;          // #807
        [Handler(member="XMLListNatives::attribute")] AS3 native function attribute(arg:*):XMLList;                                        // #808
        [Handler(member="XMLListNatives::attributes")] AS3 native function attributes():XMLList;                                            // #809
        [Handler(member="XMLListNatives::child")] AS3 native function child(propertyName:*):XMLList;                                   // #810
        [Handler(member="XMLListNatives::children")] AS3 native function children():XMLList;                                              // #811
        [Handler(member="XMLListNatives::comments")] AS3 native function comments():XMLList;                                              // #812
        [Handler(member="XMLListNatives::contains")] AS3 native function contains(value:*):Boolean;                                       // #813
        [Handler(member="XMLListNatives::copy")] AS3 native function copy():XMLList;                                                  // #814
        [Handler(member="XMLListNatives::descendants")] AS3 native function descendants(name:* = "*"):XMLList;                               // #815
        [Handler(member="XMLListNatives::elements")] AS3 native function elements(name:* = "*"):XMLList;                                  // #816
        [Handler(member="XMLListNatives::hasComplexContent")] AS3 native function hasComplexContent():Boolean;                                     // #817
        [Handler(member="XMLListNatives::hasSimpleContent")] AS3 native function hasSimpleContent():Boolean;                                      // #818
        [Handler(member="XMLListNatives::length")] AS3 native function length():int;                                                    // #819
        [Handler(member="XMLListNatives::name")] AS3 native function name():Object;                                                   // #820
        [Handler(member="XMLListNatives::normalize")] AS3 native function normalize():XMLList;                                             // #821
        [Handler(member="XMLListNatives::parent")] AS3 native function parent():*;                                                      // #822
        [Handler(member="XMLListNatives::processingInstructions")] AS3 native function processingInstructions(name:* = "*"):XMLList;                    // #823
        [Handler(member="XMLListNatives::text")] AS3 native function text():XMLList;                                                  // #824
        [Handler(member="XMLListNatives::toXMLString")] AS3 native function toXMLString():String;                                            // #825
        [Handler(member="XMLListNatives::addNamespace")] AS3 native function addNamespace(ns:*):XML;                                          // #826
        [Handler(member="XMLListNatives::appendChild")] AS3 native function appendChild(child:*):XML;                                        // #827
        [Handler(member="XMLListNatives::childIndex")] AS3 native function childIndex():int;                                                // #828
        [Handler(member="XMLListNatives::inScopeNamespaces")] AS3 native function inScopeNamespaces():Array;                                       // #829
        [Handler(member="XMLListNatives::insertChildAfter")] AS3 native function insertChildAfter(child1:*, child2:*):*;                          // #830
        [Handler(member="XMLListNatives::insertChildBefore")] AS3 native function insertChildBefore(child1:*, child2:*):*;                         // #831
        [Handler(member="XMLListNatives::nodeKind")] AS3 native function nodeKind():String;                                               // #832
        [Handler(member="XMLListNatives::namespace_")] private native function _namespace(prefix:*, count:int):*;                           // #833
        [Body] [NeedArguments] AS3 function namespace(prefix:* = null):*;                           // #834
        [Handler(member="XMLListNatives::localName")] AS3 native function localName():Object;                                              // #835
        [Handler(member="XMLListNatives::namespaceDeclarations")] AS3 native function namespaceDeclarations():Array;                                   // #836
        [Handler(member="XMLListNatives::prependChild")] AS3 native function prependChild(value:*):XML;                                       // #837
        [Handler(member="XMLListNatives::removeNamespace")] AS3 native function removeNamespace(ns:*):XML;                                       // #838
        [Handler(member="XMLListNatives::replace")] AS3 native function replace(propertyName:*, value:*):XML;                            // #839
        [Handler(member="XMLListNatives::setChildren")] AS3 native function setChildren(value:*):XML;                                        // #840
        [Handler(member="XMLListNatives::setLocalName")] AS3 native function setLocalName(name:*):void;                                       // #841
        [Handler(member="XMLListNatives::setName")] AS3 native function setName(name:*):void;                                            // #842
        [Handler(member="XMLListNatives::setNamespace")] AS3 native function setNamespace(ns:*):void;                                         // #843
        public function XMLList(value:* = undefined);                                        // #844
    }
}
