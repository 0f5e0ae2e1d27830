// Builtin block, script 4 (first file): XML (class 31, methods 667 to 764).
// The node tree, parser, serializer and most methods are native; the class
// initializer puts the settings functions on the class and 38 functions on
// the prototype. The anonymous functions of the class initializer carry the
// name the block gives them. Script 4 goes on with XMLList and QName.
[Script(4, init=852)]
[InitScript]
[NoBody]
package {
    [native(cls="XMLClass", instance="XMLObject", methods="auto")]
    [Slot(1)] [Body] [ConstructSuper]
    public final dynamic class XML {                                                         // #667
        public static const length:* = 1;

        // The class's public settings functions, then the prototype functions.
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_settings")] function ():Object; // #668
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_setSettings")] function (o:* = undefined):void; // #669
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_defaultSettings")] function ():Object; // #670
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_hasOwnProperty")] function (P:* = undefined):Boolean; // #671
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_propertyIsEnumerable")] function (P:* = undefined):Boolean; // #672
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_toString")] function ():String; // #673
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_addNamespace")] function (ns:*):XML; // #674
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_appendChild")] function (child:*):XML; // #675
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_attribute")] function (arg:*):XMLList; // #676
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_attributes")] function ():XMLList; // #677
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_child")] function (propertyName:*):XMLList; // #678
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_childIndex")] function ():int; // #679
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_children")] function ():XMLList; // #680
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_comments")] function ():XMLList; // #681
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_contains")] function (value:*):Boolean; // #682
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_copy")] function ():XML; // #683
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_descendants")] function (name:* = "*"):XMLList; // #684
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_elements")] function (name:* = "*"):XMLList; // #685
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_hasComplexContent")] function ():Boolean; // #686
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_hasSimpleContent")] function ():Boolean; // #687
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_inScopeNamespaces")] function ():Array; // #688
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_insertChildAfter")] function (child1:*, child2:*):*; // #689
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_insertChildBefore")] function (child1:*, child2:*):*; // #690
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_length")] function ():int; // #691
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_localName")] function ():Object; // #692
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_name")] function ():Object; // #693
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_namespace")] [NeedArguments] function (prefix:* = null):*; // #694
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_namespaceDeclarations")] function ():Array; // #695
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_nodeKind")] function ():String; // #696
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_normalize")] function ():XML; // #697
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_parent")] function ():*; // #698
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_processingInstructions")] function (name:* = "*"):XMLList; // #699
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_prependChild")] function (value:*):XML; // #700
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_removeNamespace")] function (ns:*):XML; // #701
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_replace")] function (propertyName:*, value:*):XML; // #702
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_setChildren")] function (value:*):XML; // #703
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_setLocalName")] function (name:*):void; // #704
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_setName")] function (name:*):void; // #705
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_setNamespace")] function (ns:*):void; // #706
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_text")] function ():XMLList; // #707
        [Body] [Closure("OP_newfunction'd in public::XML$.")] [CppName("XML_closure_toXMLString")] function ():String; // #708

        // The public names of the settings functions and the prototype functions.
        [Name("settings")] [Name("setSettings")] [Name("defaultSettings")] [Name("addNamespace")] [Name("appendChild")]
        [Name("attribute")] [Name("attributes")] [Name("child")] [Name("childIndex")] [Name("children")]
        [Name("comments")] [Name("contains")] [Name("copy")] [Name("descendants")] [Name("elements")]
        [Name("hasComplexContent")] [Name("hasSimpleContent")] [Name("inScopeNamespaces")] [Name("insertChildAfter")] [Name("insertChildBefore")]
        [Name("length")] [Name("localName")] [Name("name")] [Name("namespace")] [Name("namespaceDeclarations")]
        [Name("nodeKind")] [Name("normalize")] [Name("parent")] [Name("processingInstructions")] [Name("prependChild")]
        [Name("removeNamespace")] [Name("setChildren")] [Name("setLocalName")] [Name("setName")] [Name("setNamespace")]
        [Name("text")] [Name("toXMLString")]

        [Handler(member="XMLClass::ignoreComments")] public static final native function get ignoreComments():Boolean;                    // #709
        [Handler(member="XMLClass::setIgnoreComments")] public static final native function set ignoreComments(value:Boolean):void;          // #710
        [Handler(member="XMLClass::ignoreProcessingInstructions")] public static final native function get ignoreProcessingInstructions():Boolean;      // #711
        [Handler(member="XMLClass::setIgnoreProcessingInstructions")] public static final native function set ignoreProcessingInstructions(value:Boolean):void; // #712
        [Handler(member="XMLClass::ignoreWhitespace")] public static final native function get ignoreWhitespace():Boolean;                  // #713
        [Handler(member="XMLClass::setIgnoreWhitespace")] public static final native function set ignoreWhitespace(value:Boolean):void;        // #714
        [Handler(member="XMLClass::prettyPrinting")] public static final native function get prettyPrinting():Boolean;                    // #715
        [Handler(member="XMLClass::setPrettyPrinting")] public static final native function set prettyPrinting(value:Boolean):void;          // #716
        [Handler(member="XMLClass::prettyIndent")] public static final native function get prettyIndent():int;                          // #717
        [Handler(member="XMLClass::setPrettyIndent")] public static final native function set prettyIndent(value:int):void;                // #718
        [Body] AS3 static final function settings():Object;                                         // #719
        [Body] AS3 static final function setSettings(o:Object = null):void;                         // #720
        [Body] AS3 static final function defaultSettings():Object;                                  // #721

        [Handler(member="XMLNatives::toString")] AS3 native function toString():String;                                               // #722
        [Handler(member="XMLNatives::hasOwnProperty")] override AS3 native function hasOwnProperty(P:* = undefined):Boolean;                // #723
        [Handler(member="XMLNatives::propertyIsEnumerable")] override AS3 native function propertyIsEnumerable(P:* = undefined):Boolean;          // #724
        [Handler(member="XMLNatives::addNamespace")] AS3 native function addNamespace(ns:*):XML;                                          // #725
        [Handler(member="XMLNatives::appendChild")] AS3 native function appendChild(child:*):XML;                                        // #726
        [Handler(member="XMLNatives::attribute")] AS3 native function attribute(arg:*):XMLList;                                        // #727
        [Handler(member="XMLNatives::attributes")] AS3 native function attributes():XMLList;                                            // #728
        [Handler(member="XMLNatives::child")] AS3 native function child(propertyName:*):XMLList;                                   // #729
        [Handler(member="XMLNatives::childIndex")] AS3 native function childIndex():int;                                                // #730
        [Handler(member="XMLNatives::children")] AS3 native function children():XMLList;                                              // #731
        [Handler(member="XMLNatives::comments")] AS3 native function comments():XMLList;                                              // #732
        [Handler(member="XMLNatives::contains")] AS3 native function contains(value:*):Boolean;                                       // #733
        [Handler(member="XMLNatives::copy")] AS3 native function copy():XML;                                                      // #734
        [Handler(member="XMLNatives::descendants")] AS3 native function descendants(name:* = "*"):XMLList;                               // #735
        [Handler(member="XMLNatives::elements")] AS3 native function elements(name:* = "*"):XMLList;                                  // #736
        [Handler(member="XMLNatives::hasComplexContent")] AS3 native function hasComplexContent():Boolean;                                     // #737
        [Handler(member="XMLNatives::hasSimpleContent")] AS3 native function hasSimpleContent():Boolean;                                      // #738
        [Handler(member="XMLNatives::inScopeNamespaces")] AS3 native function inScopeNamespaces():Array;                                       // #739
        [Handler(member="XMLNatives::insertChildAfter")] AS3 native function insertChildAfter(child1:*, child2:*):*;                          // #740
        [Handler(member="XMLNatives::insertChildBefore")] AS3 native function insertChildBefore(child1:*, child2:*):*;                         // #741
        [Body] AS3 function length():int;                                                           // #742
        [Handler(member="XMLNatives::localName")] AS3 native function localName():Object;                                              // #743
        [Handler(member="XMLNatives::name")] AS3 native function name():Object;                                                   // #744
        [Handler(member="XMLNatives::namespace_")] private native function _namespace(prefix:*, count:int):*;                           // #745
        [Body] [NeedArguments] AS3 function namespace(prefix:* = null):*;                           // #746
        [Handler(member="XMLNatives::namespaceDeclarations")] AS3 native function namespaceDeclarations():Array;                                   // #747
        [Handler(member="XMLNatives::nodeKind")] AS3 native function nodeKind():String;                                               // #748
        [Handler(member="XMLNatives::normalize")] AS3 native function normalize():XML;                                                 // #749
        [Handler(member="XMLNatives::parent")] AS3 native function parent():*;                                                      // #750
        [Handler(member="XMLNatives::processingInstructions")] AS3 native function processingInstructions(name:* = "*"):XMLList;                    // #751
        [Handler(member="XMLNatives::prependChild")] AS3 native function prependChild(value:*):XML;                                       // #752
        [Handler(member="XMLNatives::removeNamespace")] AS3 native function removeNamespace(ns:*):XML;                                       // #753
        [Handler(member="XMLNatives::replace")] AS3 native function replace(propertyName:*, value:*):XML;                            // #754
        [Handler(member="XMLNatives::setChildren")] AS3 native function setChildren(value:*):XML;                                        // #755
        [Handler(member="XMLNatives::setLocalName")] AS3 native function setLocalName(name:*):void;                                       // #756
        [Handler(member="XMLNatives::setName")] AS3 native function setName(name:*):void;                                            // #757
        [Handler(member="XMLNatives::setNamespace")] AS3 native function setNamespace(ns:*):void;                                         // #758
        [Handler(member="XMLNatives::text")] AS3 native function text():XMLList;                                                  // #759
        [Handler(member="XMLNatives::toXMLString")] AS3 native function toXMLString():String;                                            // #760
        [Handler(member="XMLNatives::notification")] AS3 native function notification():Function;                                         // #761
        [Handler(member="XMLNatives::setNotification")] AS3 native function setNotification(f:Function):*;                                   // #762
        public function XML(value:* = undefined);                                            // #763
        [Body] AS3 function valueOf():XML;                                                          // #764
    }
}
