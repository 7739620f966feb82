/*
 * Loads the file a virtual modem's flash starts from, using plain POSIX calls. It refuses anything
 * that is not a regular file, that is larger than the flash, or in which fwimage::ReadVersion
 * finds no version. The caller's image is replaced only on success.
 */
#include "sim/flash_image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "firmware_image/firmware_image.h"
#include "sim/modem.h"

namespace sim {

bool ReadFlashImage(const std::string& path, std::vector<std::uint8_t>& image, std::string& error) {
  // O_NOCTTY keeps a terminal path from becoming the controlling terminal, and O_CLOEXEC keeps the
  // descriptor out of child processes.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    error = path + ": not a regular file";
    return false;
  }
  // One byte more than the flash holds tells a file that does not fit, whatever its size said.
  std::vector<std::uint8_t> bytes(Modem::kFlashSize + 1);
  std::size_t got = 0;
  // Short reads and EINTR are retried. The loop stops at end of file or once the buffer of flash
  // size plus one byte is full.
  while (got < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = path + ": " + std::strerror(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  if (got > Modem::kFlashSize) {
    error = path + ": larger than the flash (" + std::to_string(Modem::kFlashSize) + " bytes)";
    return false;
  }
  bytes.resize(got);
  if (fwimage::ReadVersion(bytes.data(), bytes.size()).empty()) {
    error = path + ": no version marker (\"" + fwimage::kMarkerPrefix + "\" at 0x100)";
    return false;
  }
  // On every failure path above, `image` is left untouched.
  image = std::move(bytes);
  return true;
}

}  // namespace sim
