#!/usr/bin/env python3
"""Prints the structure of XML files as the serializer tests compare it.

One record per file named on the command line, each ended by the record
separator (0x1e); a file that is not well-formed with its namespaces bound
(minidom refuses it) prints "<ill-formed>". Elements and attributes are shown
with their resolved namespace URIs, attributes sorted and the namespace
declarations left out; text is trimmed and whitespace-only text dropped,
since pretty printing adds and removes white space between nodes.
"""
import sys
import xml.dom.minidom as minidom
from xml.dom import Node


def shape(node):
    kind = node.nodeType
    if kind == Node.ELEMENT_NODE:
        attributes = sorted(
            "@{%s}%s=%s" % (a.namespaceURI or "", a.localName, a.value)
            for a in node.attributes.values()
            if a.name != "xmlns" and not a.name.startswith("xmlns:"))
        children = [s for s in (shape(c) for c in node.childNodes) if s is not None]
        return "{%s}%s[%s](%s)" % (node.namespaceURI or "", node.localName, " ".join(attributes),
                                   ",".join(children))
    if kind == Node.TEXT_NODE:
        text = node.data.strip(" \t\r\n")
        return "t:" + text if text else None
    if kind == Node.CDATA_SECTION_NODE:
        return "c:" + node.data
    if kind == Node.COMMENT_NODE:
        return "!:" + node.data
    if kind == Node.PROCESSING_INSTRUCTION_NODE:
        return "?:%s %s" % (node.target, node.data)
    return None


for path in sys.argv[1:]:
    try:
        record = shape(minidom.parse(path).documentElement)
    except Exception:  # expat's errors and unbound prefixes alike
        record = "<ill-formed>"
    sys.stdout.write(record + "\x1e")
