// Parsing a megabyte of XML into a tree: `new XML(text)` (the XML class's
// conversion: the tokenizer, the E4X nodes and their names and attributes)
// against libxml2 reading the same text into its document tree and freeing
// it, and against expat's streaming parse of it (handlers that count the
// elements, attributes and text bytes, no tree), in one run, on
// one seeded text (shelves of book records with attributes, entities,
// comments and CDATA).
//
// Nesting depth: n elements nested n deep against the same n elements side
// by side under one root, at 10,000 and 100,000 (libxml2 refuses documents
// that deep). A parse linear in depth keeps the ratio near 1 at both sizes;
// one that walks the open elements for each new one grows it tenfold.
//
// The benchmark's collector never collects, so every parse builds its tree
// in memory the heap has to grow for: twenty parses one after the other
// into one heap (with the builtin block loaded), which grows by every tree
// (from 2 MB to about 90 MB), as a program's heap does over the parses
// whose trees it keeps; the count is fixed so that the heap's sizes, and so
// the cost of its growth (the system's first touch of every new page), do
// not depend on how fast the parse is. libxml2 takes its memory from the C
// library, which keeps it between iterations.
#include <benchmark/benchmark.h>
#include <expat.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchRuntime.h"
#include "bench/RatioReporter.h"
#include "bench/XmlBenchText.h"
#include "gc/roots/GCRoot.h"
#include "library/builtin/builtinAbc.h"
#include "vm/core/runtime/BlockLoading.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/strings/String.h"
#include "vm/e4x/E4XNode.h"
#include "vm/e4x/XMLClass.h"
#include "vm/e4x/XMLObject.h"

namespace {

using namespace velmora;
namespace b = abc::builtin;

using bench::elementsUnder;
using bench::referenceElements;
using bench::text;

// A fresh heap and core with the builtin block's classes, and the text as a
// String.
struct XmlRuntime {
  XmlRuntime() {
    core->initBuiltinPool(
        {&b::kDescriptor, b::kNativeMethods, b::kNativeClasses, b::kMethodCount, b::kClassCount});
    handlePool(core, core->builtinPool(), nullptr, top, nullptr);
    xmlClass = static_cast<XMLClass*>(top->xmlClass());
    source = core->newStringFromUtf8WithLength(text());
    kept[0] = top;
    kept[1] = xmlClass;
    kept[2] = source;
    root.emplace(runtime.gc, kept, sizeof kept);
  }

  bench::Runtime runtime;
  bench::BenchCore* core = runtime.core;
  Toplevel* top = nullptr;
  XMLClass* xmlClass = nullptr;
  String* source = nullptr;
  void* kept[4] = {};
  std::optional<gc::GCRoot> root;
};

// The elements under an element, with a work list: the nested trees are
// far deeper than the native stack allows a call per level.
uint32_t elementsUnder(const E4XNode* top) {
  uint32_t count = 0;
  std::vector<const E4XNode*> pending{top};
  while (!pending.empty()) {
    const E4XNode* node = pending.back();
    pending.pop_back();
    for (uint32_t i = 0; i < node->childCount(); ++i) {
      const E4XNode* child = node->childAt(i);
      if (child->kindCode() != kE4XElement) continue;
      ++count;
      pending.push_back(child);
    }
  }
  return count;
}

void BM_XmlParseIntoGrowingHeap(benchmark::State& state) {
  XmlRuntime r;
  Atom xml = kUndefinedAtom;
  for (auto _ : state) {
    xml = r.xmlClass->toXML(r.source->asAtom());
    benchmark::DoNotOptimize(xml);
  }
  if (1 + elementsUnder(asXMLObject(xml)->node()) != referenceElements())
    state.SkipWithError("the trees differ");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text().size()));
}
BENCHMARK(BM_XmlParseIntoGrowingHeap)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_Libxml2ParseIntoTree(benchmark::State& state) {
  for (auto _ : state) {
    xmlDoc* doc = xmlReadMemory(text().data(), int(text().size()), nullptr, nullptr, XML_PARSE_NOBLANKS);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text().size()));
}
BENCHMARK(BM_Libxml2ParseIntoTree)->Unit(benchmark::kMillisecond);

// Counts what the handlers see, so that the parse cannot be skipped.
struct ExpatTally {
  uint32_t elements = 0;
  uint64_t attributes = 0, textBytes = 0;
};

void BM_ExpatStreamingParse(benchmark::State& state) {
  uint32_t elements = 0;
  for (auto _ : state) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    ExpatTally tally;
    XML_SetUserData(parser, &tally);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char*, const XML_Char** attributes) {
          auto* t = static_cast<ExpatTally*>(data);
          ++t->elements;
          for (const XML_Char** a = attributes; *a; a += 2) ++t->attributes;
        },
        [](void*, const XML_Char*) {});
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char*, int length) {
      static_cast<ExpatTally*>(data)->textBytes += uint64_t(length);
    });
    if (XML_Parse(parser, text().data(), int(text().size()), 1) != XML_STATUS_OK)
      state.SkipWithError("expat refused the text");
    benchmark::DoNotOptimize(tally.textBytes);
    elements = tally.elements;
    XML_ParserFree(parser);
  }
  if (elements != referenceElements()) state.SkipWithError("the element counts differ");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text().size()));
}
BENCHMARK(BM_ExpatStreamingParse)->Unit(benchmark::kMillisecond);

// n elements "e", nested n deep or side by side under "r".
std::string nestedText(int64_t n) {
  std::string out;
  for (int64_t i = 0; i < n; ++i) out += "<e>";
  for (int64_t i = 0; i < n; ++i) out += "</e>";
  return out;
}
std::string flatText(int64_t n) {
  std::string out = "<r>";
  for (int64_t i = 1; i < n; ++i) out += "<e></e>";
  return out + "</r>";
}

void parseShape(benchmark::State& state, const std::string& shape) {
  XmlRuntime r;
  String* source = r.core->newStringFromUtf8WithLength(shape);
  gc::GCRoot keep(r.runtime.gc, &source, sizeof source);
  Atom xml = kUndefinedAtom;
  for (auto _ : state) {
    xml = r.xmlClass->toXML(source->asAtom());
    benchmark::DoNotOptimize(xml);
  }
  if (1 + elementsUnder(asXMLObject(xml)->node()) != uint32_t(state.range(0)))
    state.SkipWithError("the tree lost elements");
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_XmlParseNested(benchmark::State& state) { parseShape(state, nestedText(state.range(0))); }
BENCHMARK(BM_XmlParseNested)->Arg(10000)->Arg(100000)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_XmlParseSideBySide(benchmark::State& state) { parseShape(state, flatText(state.range(0))); }
BENCHMARK(BM_XmlParseSideBySide)->Arg(10000)->Arg(100000)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const int status = bench::runWithRatios(
      argc, argv, "XML parse time over libxml2's (a megabyte into a tree):",
      {{"BM_XmlParseIntoGrowingHeap", "BM_Libxml2ParseIntoTree"},
       {"BM_XmlParseIntoGrowingHeap", "BM_ExpatStreamingParse", "over expat's streaming parse"},
       {"BM_XmlParseNested", "BM_XmlParseSideBySide", "nested over side by side"}});
  xmlCleanupParser();
  return status;
}
