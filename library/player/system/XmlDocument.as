// Player block, scripts 131 to 135 and 290: the classic XML object model.
// XMLNode keeps its tree in ten slots (a plain object's, though the class is
// registered); XMLNodeType names the node kinds; the package-internal
// XMLParser and XMLTag hand out the parse tokens through their natives;
// XMLDocument builds the tree from them and keeps the parse statuses as
// private constants. XMLUI (vantric.utils) has only natives that refuse.
[NoBody]
[Script(131)]
[InitScript]
package plumo.xml {
    // The attribute the parse files an element under in idMap, and the
    // prefix of namespace declarations.
    [String(id="xmlIdAttribute", value="id")] [String(id="xmlnsPrefix", value="xmlns")]
    // The Array and String operations of the tree and namespace walks.
    [Name(id="as3Push", name="namespace(\"urn:plumo:as3:builtin\")::push")] [Name(id="as3Splice", name="namespace(\"urn:plumo:as3:builtin\")::splice")]
    [Name(id="as3IndexOf", name="namespace(\"urn:plumo:as3:builtin\")::indexOf")] [Name(id="as3Substring", name="namespace(\"urn:plumo:as3:builtin\")::substring")]
    [Name(id="as3Substr", name="namespace(\"urn:plumo:as3:builtin\")::substr")] [Name(id="as3CharAt", name="namespace(\"urn:plumo:as3:builtin\")::charAt")]
    [Name("length")]
    // The pieces of the serialisation and of the rebuilt declarations.
    [String(id="xmlTagOpen", value="<")] [String(id="xmlTagClose", value=">")] [String(id="xmlEmptyClose", value=" />")]
    [String(id="xmlEndOpen", value="</")] [String(id="xmlAttributeOpen", value="=\"")] [String(id="xmlQuote", value="\"")]
    [String(id="xmlSpace", value=" ")] [String(id="xmlDeclOpen", value="<?")] [String(id="xmlDeclClose", value="?>")]
    [String(id="xmlNoChildren", value="<>")]
    [ClassId(137)] [StoreConstants] [native(cls="XMLNodeClass")]
    public class XMLNode {
        public var nodeType:uint;
        public var previousSibling:XMLNode;
        public var nextSibling:XMLNode;
        public var parentNode:XMLNode;
        public var firstChild:XMLNode;
        public var lastChild:XMLNode;
        private var _childNodes:Array;
        private var _attributes:Object;
        public var nodeName:String;
        public var nodeValue:String;

        [Handler(member="XMLNodeClass::escapeXML")]
        private static native function escapeXML(value:String):String;
        [Body] public function XMLNode(type:uint, value:String);
        [Body] public function get childNodes():Array;
        [Body] public function get attributes():Object;
        [Body] public function set attributes(value:Object):void;
        [Body] private function init(type:uint, value:String):void;
        [Body] public function hasChildNodes():Boolean;
        [Body] public function cloneNode(deep:Boolean):XMLNode;
        [Body] public function removeNode():void;
        [Body] public function insertBefore(node:XMLNode, before:XMLNode):void;
        [Body] public function appendChild(node:XMLNode):void;
        [Body] public function toString():String;
        [Body] public function getNamespaceForPrefix(prefix:String):String;
        [Body] public function getPrefixForNamespace(ns:String):String;
        [Body] public function get localName():String;
        [Body] public function get prefix():String;
        [Body] public function get namespaceURI():String;
    }
}

[Script(132)]
[InitScript]
package plumo.xml {
    [ClassId(138)] [StoreConstants] [ConstructSuper]
    public final class XMLNodeType {
        public static const ELEMENT_NODE:uint = 1;
        public static const TEXT_NODE:uint = 3;
        public static const CDATA_NODE:uint = 4;
        public static const PROCESSING_INSTRUCTION_NODE:uint = 7;
        public static const COMMENT_NODE:uint = 8;
        public static const DOCUMENT_TYPE_NODE:uint = 10;
        public static const XML_DECLARATION:uint = 13;
    }
}

[Script(133)]
[InitScript]
package plumo.xml {
    [ClassId(139)] [StoreConstants] [ConstructSuper] [native(cls="XMLParserClass", instance="XMLParserObject")]
    internal final class XMLParser {
        [Handler(member="XMLParserObject::startParse")]
        public native function startParse(source:String, ignoreWhite:Boolean):void;
        [Handler(member="XMLParserObject::getNext")]
        public native function getNext(tag:XMLTag):int;
    }
}

[Script(134)]
[InitScript]
package plumo.xml {
    [ClassId(140)] [StoreConstants] [ConstructSuper] [native(cls="XMLTagClass", instance="XMLTagObject")]
    internal final class XMLTag {
        [Handler(member="XMLTagObject::type")]
        public native function get type():uint;
        [Handler(member="XMLTagObject::setType")]
        public native function set type(value:uint):void;
        [Handler(member="XMLTagObject::empty")]
        public native function get empty():Boolean;
        [Handler(member="XMLTagObject::setEmpty")]
        public native function set empty(value:Boolean):void;
        [Handler(member="XMLTagObject::value")]
        public native function get value():String;
        [Handler(member="XMLTagObject::setValue")]
        public native function set value(v:String):void;
        [Handler(member="XMLTagObject::attrs")]
        public native function get attrs():Object;
        [Handler(member="XMLTagObject::setAttrs")]
        public native function set attrs(value:Object):void;
    }
}

[Script(135)]
[InitScript]
package vantric.utils {
    [ClassId(141)] [StoreConstants] [ConstructSuper] [native(cls="XMLUIClass")]
    public final class XMLUI {
        [Handler(member="XMLUIClass::getProperty")]
        public static native function getProperty(name:String):String;
        [Handler(member="XMLUIClass::setProperty")]
        public static native function setProperty(name:String, value:String):void;
        [Handler(member="XMLUIClass::accept")]
        public static native function accept():void;
        [Handler(member="XMLUIClass::cancel")]
        public static native function cancel():void;
    }
}

[Script(290)]
[InitScript]
package plumo.xml {
    [ClassId(306)] [StoreConstants]
    public class XMLDocument extends XMLNode {
        public var xmlDecl:Object = null;
        public var docTypeDecl:Object = null;
        public var idMap:Object;
        public var ignoreWhite:Boolean = false;
        private static const kNoError:int = 0;
        private static const kEndOfDocument:int = -1;
        private static const kUnterminatedCdata:int = -2;
        private static const kUnterminatedXmlDeclaration:int = -3;
        private static const kUnterminatedDoctypeDeclaration:int = -4;
        private static const kUnterminatedComment:int = -5;
        private static const kMalformedElement:int = -6;
        private static const kOutOfMemory:int = -7;
        private static const kUnterminatedAttributeValue:int = -8;
        private static const kUnterminatedElement:int = -9;
        private static const kElementNeverBegun:int = -10;

        [Body] public function XMLDocument(source:String = null);
        [Body] public function createElement(name:String):XMLNode;
        [Body] public function createTextNode(text:String):XMLNode;
        [Body] override public function toString():String;
        [Body] public function parseXML(source:String):void;
    }
}
