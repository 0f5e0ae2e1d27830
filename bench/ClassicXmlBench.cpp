// A megabyte of XML parsed into a classic XML document and serialised back
// to text (XMLDoc::parse, then XMLDoc::serialise into a WideTextBuffer),
// against libxml2 reading the same text into its tree, writing it back with
// xmlDocDumpMemory and freeing both, in one run, on one seeded text
// (bench/XmlBenchText.h: shelves of book records with attributes,
// entities, comments and CDATA).
//
// The classic document reads 16-bit text: the text is converted once,
// before the timing, as a movie's loaded text would be. The collector is
// emptied between iterations, outside the timing. The end of the run prints
// the time ratio (below 1: the classic document is faster).
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdint>
#include <string>

#include "bench/RatioReporter.h"
#include "bench/XmlBenchText.h"
#include "classic/calls/ClassicCalls.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/values/ClassicPlayerNames.h"
#include "classic/values/StringRep16.h"
#include "player/util/TextConversions.h"
#include "classic/xml/XMLNode.h"
#include "gc/alloc/SystemMemory.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapConfig.h"

namespace {

using bench::referenceElements;
using bench::text;

// A heap, a collector and the classic natives as the documents' host.
struct ClassicXmlRuntime {
  ClassicXmlRuntime() {
    gc::HeapConfig config;
    gc::heapConfigDefaults(config);
    (void)gc::heapCreate(config);  // a benchmark process has no heap yet
    collector = new gc::GC(gc::heapInstance(), gc::kGCModeFull);
    scope = new gc::GCScope(collector);
    names = new classic::ClassicPlayerNames(collector);
    calls = new classic::ClassicCalls(*names);
    natives = new classic::ClassicNatives(*calls, {}, host);
    units = classic::utf8ToUtf16Copy(text().c_str());
  }
  ~ClassicXmlRuntime() {
    gc::systemDelete(units);
    delete natives;
    delete calls;
    delete names;
    delete scope;
    delete collector;
    gc::heapDestroy();
  }

  classic::ClassicNativeHost host;
  gc::GC* collector = nullptr;
  gc::GCScope* scope = nullptr;
  classic::ClassicPlayerNames* names = nullptr;
  classic::ClassicCalls* calls = nullptr;
  classic::ClassicNatives* natives = nullptr;
  char16_t* units = nullptr;
};

uint32_t elementsUnder(classic::XMLNode* node) {
  uint32_t count = 0;
  for (uint32_t i = 0; i < node->childCount(); ++i)
    if (node->child(i)->nodeType() == classic::kXMLElementNode) count += 1 + elementsUnder(node->child(i));
  return count;
}
void BM_ClassicXmlParseSerialise(benchmark::State& state) {
  ClassicXmlRuntime r;
  uint32_t elements = 0;
  for (auto _ : state) {
    classic::StringRep16* source = classic::newStringRep16FromWide(*r.names, r.units, -1, 10);
    auto* doc = new (r.collector) classic::XMLDoc(source, r.natives, nullptr);
    classic::WideTextBuffer out(int64_t(text().size()));
    classic::XMLDoc::serialise(doc, out);
    benchmark::DoNotOptimize(out.units());
    state.PauseTiming();
    if (doc->status() != 0) state.SkipWithError("the parse failed");
    elements = elementsUnder(doc);
    doc = nullptr;
    r.collector->collect(false);
    state.ResumeTiming();
  }
  if (elements != referenceElements()) state.SkipWithError("the trees differ");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text().size()));
}
BENCHMARK(BM_ClassicXmlParseSerialise)->Unit(benchmark::kMillisecond);

void BM_Libxml2ParseSerialise(benchmark::State& state) {
  for (auto _ : state) {
    xmlDoc* doc = xmlReadMemory(text().data(), int(text().size()), nullptr, nullptr, 0);
    xmlChar* out = nullptr;
    int size = 0;
    xmlDocDumpMemory(doc, &out, &size);
    benchmark::DoNotOptimize(out);
    xmlFree(out);
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text().size()));
}
BENCHMARK(BM_Libxml2ParseSerialise)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const int status =
      bench::runWithRatios(argc, argv, "Classic XML parse and serialise time over libxml2's (a megabyte):",
                           {{"BM_ClassicXmlParseSerialise", "BM_Libxml2ParseSerialise"}});
  xmlCleanupParser();
  return status;
}
