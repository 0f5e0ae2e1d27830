// abcdecl: the declaration compiler. Reads the declaration files of one
// byte-code block (and of the blocks it imports) and writes the block bytes,
// the generated C++ header and source, and for the movie's block its stub.
// Invariant: either every output is written or none is (errors come first).
#include "BlockBuilder.h"
#include "CppEmitter.h"
#include "DeclParser.h"
#include "Sha1.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

using namespace abcdecl;

namespace {

constexpr std::string_view kUsage =
    "usage: abcdecl --name NAME --header OUT.h --source OUT.cpp --abc OUT.abc\n"
    "               [--header-include PATH] [--include HEADER]... [--import FILE,FILE...]...\n"
    "               [--natives-source OUT.cpp [--natives-part OUT.cpp]...] [--type-header TYPE=HEADER]...\n"
    "               [--parts-dir OUT --parts-root DIR --parts-include PATH]\n"
    "               [--movie --stub OUT.stub] FILE...\n";

// An empty string or list means the option was not given. parseArgs() decides which combinations
// are allowed, so later code can test a single member of a group.
struct Args {
  std::string name, header, source, abc, stub, headerInclude, nativesSource;
  std::string partsDir, partsRoot, partsInclude;
  std::vector<std::string> includes, files, nativesParts;
  std::map<std::string, std::string> typeHeaders;
  std::vector<std::vector<std::string>> imports;
  bool movie = false;
};

// Empty entries are dropped: "a,,b," gives a and b, and an empty text gives an empty list.
std::vector<std::string> splitList(std::string_view s) {
  std::vector<std::string> out;
  size_t start = 0;
  // The bound includes s.size() so that a trailing comma gets one last, empty turn; start then
  // passes the end and the loop stops.
  while (start <= s.size()) {
    size_t comma = s.find(',', start);
    if (comma == std::string_view::npos) comma = s.size();
    if (comma > start) out.emplace_back(s.substr(start, comma - start));
    start = comma + 1;
  }
  return out;
}

// False when the arguments are incomplete or unknown (the usage is printed).
[[nodiscard]] bool parseArgs(int argc, char** argv, Args& a) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the next argument as it stands, even one that begins with "--", and advances i so that
    // the loop does not see it again. It fails when the option is the last argument.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--name") {
      if (!value(a.name)) return false;
    } else if (arg == "--header") {
      if (!value(a.header)) return false;
    } else if (arg == "--source") {
      if (!value(a.source)) return false;
    } else if (arg == "--abc") {
      if (!value(a.abc)) return false;
    } else if (arg == "--stub") {
      if (!value(a.stub)) return false;
    } else if (arg == "--natives-source") {
      if (!value(a.nativesSource)) return false;
    } else if (arg == "--natives-part") {
      if (!value(v)) return false;
      a.nativesParts.push_back(v);
    } else if (arg == "--type-header") {
      if (!value(v)) return false;
      const size_t equals = v.find('=');
      // Splits at the first "=" and needs text on both sides: "T=" and "=x.h" are rejected, while
      // "T=a=b" maps T to "a=b". A repeated type keeps its last header.
      if (equals == std::string::npos || equals == 0 || equals + 1 == v.size()) return false;
      a.typeHeaders[v.substr(0, equals)] = v.substr(equals + 1);
    } else if (arg == "--parts-dir") {
      if (!value(a.partsDir)) return false;
    } else if (arg == "--parts-root") {
      if (!value(a.partsRoot)) return false;
    } else if (arg == "--parts-include") {
      if (!value(a.partsInclude)) return false;
    } else if (arg == "--header-include") {
      if (!value(a.headerInclude)) return false;
    } else if (arg == "--include") {
      if (!value(v)) return false;
      a.includes.push_back(v);
    } else if (arg == "--import") {
      if (!value(v)) return false;
      // Each --import describes one block, so files of the same block must share a comma list; two
      // options make two separate blocks.
      a.imports.push_back(splitList(v));
    } else if (arg == "--movie") a.movie = true;
    else if (arg.rfind("--", 0) == 0) return false;
    else a.files.push_back(arg);
  }
  // Besides the required outputs and at least one file, this ties options together: --movie and
  // --stub come as a pair, --natives-part needs --natives-source, and the three --parts options
  // are given all together or not at all.
  return !a.name.empty() && !a.header.empty() && !a.source.empty() && !a.abc.empty() && !a.files.empty() &&
         (a.movie == !a.stub.empty()) && (a.nativesParts.empty() || !a.nativesSource.empty()) &&
         (a.partsDir.empty() == a.partsRoot.empty() && a.partsDir.empty() == a.partsInclude.empty());
}

// The split header's parts: one a declaration file, at its path below the
// root with ".h" for ".as", and the common part beside them as Common.h.
struct Part {
  // header holds what the emitter needs, the declaration file and the include path of its part;
  // path is where main() writes that part on disk.
  abcdecl::HeaderPart header;
  std::filesystem::path path;
};

// Throws on a file that cannot be placed, and main() calls it before writing anything, so a bad
// path leaves the outputs untouched.
std::vector<Part> headerParts(const Args& a) {
  namespace fs = std::filesystem;
  std::vector<Part> parts;
  for (auto& file : a.files) {
    // The comparison is by path text alone, without touching the disk. With root "decl",
    // "decl/a/B.as" becomes "a/B.as". A relative file with an absolute root gives an empty path,
    // which is rejected below.
    fs::path rel = fs::path(file).lexically_relative(a.partsRoot);
    if (rel.empty() || *rel.begin() == "..")
      throw std::runtime_error("abcdecl: " + file + " is not below the parts root " + a.partsRoot);
    rel.replace_extension(".h");
    // Compared after the extension changes, so Common.as directly below the root is refused, while
    // sub/Common.as is allowed.
    if (rel == "Common.h") throw std::runtime_error("abcdecl: " + file + " would overwrite the common part");
    parts.push_back({{file, a.partsInclude + "/" + rel.generic_string()}, fs::path(a.partsDir) / rel});
  }
  return parts;
}

// Binary mode keeps block bytes from being altered by newline translation. The directory must
// already exist, because opening a stream does not create it.
void writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("abcdecl: cannot write " + path);
}

}  // namespace

// Exit status 2 means bad arguments, 1 a failure while compiling or writing, and 0 success.
int main(int argc, char** argv) {
  Args a;
  if (!parseArgs(argc, argv, a)) {
    std::cerr << kUsage;
    return 2;
  }
  try {
    // Each block has its own allocation, so the raw pointers in imports stay valid while this
    // vector grows. It has to outlive the buildBlock() call that uses them.
    std::vector<std::unique_ptr<Block>> imported;
    std::vector<Block*> imports;
    for (auto& files : a.imports) {
      imported.push_back(std::make_unique<Block>());
      parseBlock(*imported.back(), files);
      imports.push_back(imported.back().get());
    }
    Block own;
    // Set before parsing; the imported blocks above keep the default.
    own.own = true;
    parseBlock(own, a.files);
    BuiltBlock built = buildBlock(own, imports, BuildOptions{a.movie});
    // Taken over the same bytes that go to the --abc file, so the digest matches that file's
    // checksum.
    std::array<uint8_t, 20> digest = sha1(built.bytes);

    EmitOptions emit;
    emit.blockName = a.name;
    // The generated code may need to include the header by another path than the one it is written
    // to; without --header-include the output path serves for both.
    emit.headerInclude = a.headerInclude.empty() ? a.header : a.headerInclude;
    emit.includes = a.includes;
    emit.movie = a.movie;
    emit.typeHeaders = a.typeHeaders;
    emit.separateNatives = !a.nativesSource.empty();
    emit.nativeParts = a.nativesParts.size();
    const std::vector<Part> parts = a.partsDir.empty() ? std::vector<Part>{} : headerParts(a);
    std::vector<std::pair<std::filesystem::path, std::string>> partTexts;
    if (!parts.empty()) {
      emit.commonInclude = a.partsInclude + "/Common.h";
      // The part list has to be complete before the first emit call below, since the same options
      // are passed to every emitter.
      for (auto& p : parts) emit.parts.push_back(p.header);
      partTexts.push_back({std::filesystem::path(a.partsDir) / "Common.h", emitCommonHeader(built, emit)});
      for (auto& p : parts) partTexts.push_back({p.path, emitPartHeader(built, p.header, emit)});
    }
    // All texts are produced in memory before the first writeFile(), so an exception from an
    // emitter leaves existing outputs as they were.
    std::string header = emitHeader(built, emit);
    std::string source = emitSource(built, digest, emit);
    std::string natives = emit.separateNatives ? emitNativesSource(built, emit) : std::string();
    std::vector<std::string> nativesParts;
    for (size_t i = 0; i < a.nativesParts.size(); ++i)
      nativesParts.push_back(emitNativesPart(built, i, emit));

    writeFile(a.abc, std::string(built.bytes.begin(), built.bytes.end()));
    writeFile(a.header, header);
    writeFile(a.source, source);
    if (emit.separateNatives) writeFile(a.nativesSource, natives);
    for (size_t i = 0; i < a.nativesParts.size(); ++i) writeFile(a.nativesParts[i], nativesParts[i]);
    for (auto& [path, text] : partTexts) {
      // Parts mirror the directories of the declaration files, so their folders may not exist yet.
      // The other outputs get no such step and need an existing directory.
      std::filesystem::create_directories(path.parent_path());
      writeFile(path.string(), text);
    }
    if (a.movie) {
      std::string stub(kAbcVersionWordLength, '\0');  // the version word 0, then the digest
      stub.append(digest.begin(), digest.end());
      writeFile(a.stub, stub);
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
