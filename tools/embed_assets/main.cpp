// embed_assets <page-dir> <output.cpp>: compiles the built control-panel page into the
// launcher. Every file below <page-dir> becomes an entry keyed by its "/"-path; the output
// is rewritten only when it changes, so an unchanged page rebuilds nothing.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "assets/page_builder.h"
#include "platform/files.h"
#include "render_source.h"

namespace fs = std::filesystem;
using namespace morvane;

namespace {

// A fixed seed keeps the generated tables the same from build to build.
constexpr std::uint64_t kSeed = 0x6D6F7276616E65ULL;

Result<std::vector<PageFile>> read_page_dir(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return fail(dir.string() + " is not a directory");
  std::vector<PageFile> files;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const fs::path relative = it->path().lexically_relative(dir);
    auto content = read_file(it->path());
    if (!content) return fail("cannot read " + it->path().string());
    files.push_back({"/" + relative.generic_string(), std::move(*content)});
  }
  if (ec) return fail(dir.string() + ": " + ec.message());
  std::sort(files.begin(), files.end(),
            [](const PageFile& a, const PageFile& b) { return a.key < b.key; });
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: embed_assets <page-dir> <output.cpp>\n";
    return 2;
  }
  auto files = read_page_dir(argv[1]);
  if (!files) {
    std::cerr << "embed_assets: " << files.error() << "\n";
    return 1;
  }
  auto page = build_page(*files, kSeed);
  if (!page) {
    std::cerr << "embed_assets: " << page.error() << "\n";
    return 1;
  }
  const std::string source = render_page_source(*page);
  const fs::path output = argv[2];
  if (read_file(output) == source) return 0;
  std::error_code ec;
  fs::create_directories(output.parent_path(), ec);
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out << source;
  if (!out.flush()) {
    std::cerr << "embed_assets: cannot write " << output << "\n";
    return 1;
  }
  return 0;
}
