// XMLClass: the class object of the E4X class XML. It holds the settings
// that govern parsing and printing for all XML of its top level, the
// interned names the E4X code compares node kinds and notification kinds
// against, and the conversion of any value to an XML object (ToXML), which
// calling and constructing the class perform. The settings natives are its
// members.
//
// Invariants: the settings start as all four flags set and an indent of 2;
// the interned names are made with the class object and held counted until
// it is destroyed. XML is final, so its instances all have this class's
// instance vtable.
#pragma once

#include <cstdint>

#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/core/objects/ClassClosure.h"

namespace velmora {

class E4XNode;
class String;
class XMLObject;

// The class's interned names, in the order the class keeps them.
#define VM_XML_NAMES(XML_NAME)                            \
  XML_NAME(kXMLAttributeName, "attribute")                \
  XML_NAME(kXMLCommentName, "comment")                    \
  XML_NAME(kXMLInstructionName, "processing-instruction") \
  XML_NAME(kXMLElementName, "element")                    \
  XML_NAME(kXMLTextName, "text")                          \
  XML_NAME(kXMLColonName, ":")                            \
  XML_NAME(kXMLPrefixName, "xml")                         \
  XML_NAME(kXMLAttributeAdded, "attributeAdded")          \
  XML_NAME(kXMLAttributeRemoved, "attributeRemoved")      \
  XML_NAME(kXMLAttributeChanged, "attributeChanged")      \
  XML_NAME(kXMLNodeAdded, "nodeAdded")                    \
  XML_NAME(kXMLNodeRemoved, "nodeRemoved")                \
  XML_NAME(kXMLNodeChanged, "nodeChanged")                \
  XML_NAME(kXMLNamespaceAdded, "namespaceAdded")          \
  XML_NAME(kXMLNamespaceRemoved, "namespaceRemoved")      \
  XML_NAME(kXMLNamespaceSet, "namespaceSet")              \
  XML_NAME(kXMLNameSet, "nameSet")                        \
  XML_NAME(kXMLTextSet, "textSet")

enum XMLName : uint32_t {
#define VM_XML_NAME_MEMBER(member, text) member,
  VM_XML_NAMES(VM_XML_NAME_MEMBER)
#undef VM_XML_NAME_MEMBER
      kXMLNameCount,
};

class XMLClass : public ClassClosure {
 public:
  // Bits of the settings byte.
  static constexpr uint8_t kIgnoreComments = 1;
  static constexpr uint8_t kIgnoreProcessingInstructions = 2;
  static constexpr uint8_t kIgnoreWhitespace = 4;
  static constexpr uint8_t kPrettyPrinting = 8;
  static constexpr uint8_t kDefaultSettings = 15;
  static constexpr int32_t kDefaultPrettyIndent = 2;

  explicit XMLClass(VTable* cvtable);
  ~XMLClass() override;

  // Calling converts (null and undefined give an empty text node);
  // constructing does the same but copies an XML or XMLList argument.
  Atom call(int32_t argc, Atom* argv) override;
  Atom construct(int32_t argc, Atom* argv) override;

  // ToXML: TypeError 1009 for null, 1010 for undefined; an XML object
  // itself; the single item of an XMLList of length 1 (else TypeError 1088);
  // any other value parsed from its text.
  Atom toXML(Atom value);
  // The node ToXML keeps of the nodes a parse of text gave its wrapper
  // element: none gives an empty text node; one is taken; of more, the only
  // element, passing over whitespace text, comments, instructions and CDATA
  // (TypeError 1088 for other text, a second element or no element). The
  // node is detached from the wrapper.
  E4XNode* selectConvertedNode(E4XNode* wrapper);

  String* name(XMLName which) const { return m_names[which]; }
  uint8_t settings() const { return m_settings; }
  bool hasSetting(uint8_t bit) const { return m_settings & bit; }
  int32_t prettyIndentValue() const { return m_prettyIndent; }

  // ---- the settings natives ----
  AotBool ignoreComments() { return hasSetting(kIgnoreComments); }
  void setIgnoreComments(AotBool on) { setSetting(kIgnoreComments, on); }
  AotBool ignoreProcessingInstructions() { return hasSetting(kIgnoreProcessingInstructions); }
  void setIgnoreProcessingInstructions(AotBool on) { setSetting(kIgnoreProcessingInstructions, on); }
  AotBool ignoreWhitespace() { return hasSetting(kIgnoreWhitespace); }
  void setIgnoreWhitespace(AotBool on) { setSetting(kIgnoreWhitespace, on); }
  AotBool prettyPrinting() { return hasSetting(kPrettyPrinting); }
  void setPrettyPrinting(AotBool on) { setSetting(kPrettyPrinting, on); }
  int32_t prettyIndent() { return m_prettyIndent; }
  // Stored as given, negative values included.
  void setPrettyIndent(int32_t indent) { m_prettyIndent = indent; }

 private:
  void setSetting(uint8_t bit, AotBool on) {
    m_settings = static_cast<uint8_t>(on ? (m_settings | bit) : (m_settings & ~bit));
  }
  Atom convert(int32_t argc, Atom* argv, bool copy);

  uint8_t m_settings = kDefaultSettings;
  int32_t m_prettyIndent = kDefaultPrettyIndent;
  String* m_names[kXMLNameCount];  // counted
};

}  // namespace velmora
