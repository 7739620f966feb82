// vkm310-make-image: writes the deterministic test firmware image.
//   vkm310-make-image [--version TEXT] [--size BYTES] [--pad] --out FILE
// --pad appends 0xFF up to the next multiple of 512, the form the loader stores.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "firmware_image/firmware_image.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: vkm310-make-image [--version TEXT] [--size BYTES] [--pad] --out FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string version = "TQZ0.3.7";
  std::string out;
  std::size_t size = fwimage::kDefaultSize;
  bool pad = false;
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--version") == 0 && hasValue) {
      version = argv[++i];
    } else if (std::strcmp(argv[i], "--out") == 0 && hasValue) {
      out = argv[++i];
    } else if (std::strcmp(argv[i], "--size") == 0 && hasValue) {
      char* end = nullptr;
      const unsigned long long v = std::strtoull(argv[++i], &end, 0);
      if (end == nullptr || *end != '\0' || v == 0 || v > (1ull << 30)) return Usage();
      size = static_cast<std::size_t>(v);
    } else if (std::strcmp(argv[i], "--pad") == 0) {
      pad = true;
    } else {
      return Usage();
    }
  }
  if (out.empty()) return Usage();
  if (version.size() > fwimage::kMaxVersionLength) {
    std::fprintf(stderr, "vkm310-make-image: version text over %zu characters\n",
                 fwimage::kMaxVersionLength);
    return 2;
  }

  std::vector<std::uint8_t> image = fwimage::Generate(version, size);
  if (pad)
    image.resize((size + fwimage::kBlockSize - 1) / fwimage::kBlockSize * fwimage::kBlockSize,
                 0xFF);

  // Write to a temporary name and rename, so an interrupted run leaves no half image behind.
  const std::string tmp = out + ".tmp";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (f == nullptr) {
    std::perror(tmp.c_str());
    return 1;
  }
  const bool written = std::fwrite(image.data(), 1, image.size(), f) == image.size();
  if (std::fclose(f) != 0 || !written || std::rename(tmp.c_str(), out.c_str()) != 0) {
    std::perror(out.c_str());
    std::remove(tmp.c_str());
    return 1;
  }
  return 0;
}
