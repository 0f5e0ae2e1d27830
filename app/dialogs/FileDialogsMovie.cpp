// file_dialogs_movie: writes the file-dialog movie, a two-frame movie whose
// document class is dialogs.FileDialogsDocument of the application block
// (so plumo, which carries that block, plays its code).
// Usage: file_dialogs_movie STUB OUT.swf (STUB: the block's 24-byte stub)
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "tools/moviewriter/Movie.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: file_dialogs_movie STUB OUT.swf\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> stub((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (stub.size() != 24) {
    std::fprintf(stderr, "file_dialogs_movie: %s is not a 24-byte stub\n", argv[1]);
    return 1;
  }
  namespace mw = moviewriter;
  mw::Movie movie(10, {0, 6400, 0, 4800}, 24.0);
  movie.add(mw::fileAttributes(mw::ActionScript3));
  movie.add(mw::doAbc2(0, "", stub));
  const mw::Symbol symbols[] = {{0, "dialogs.FileDialogsDocument"}};
  movie.add(mw::symbolClass(symbols));
  movie.showFrame();
  movie.showFrame();
  const std::vector<uint8_t> bytes = movie.fws();
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "file_dialogs_movie: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
