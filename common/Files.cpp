/*
 * Helpers for the working folder. FileSizeBytes reports a file's size, or -1 when it cannot be
 * read. TmpClean empties the Tmp folder of files. ReadFileText returns a whole file as bytes.
 * WriteFileText replaces a file's content by writing a temporary file beside it, syncing it and
 * renaming it over the target. Each failure after the temporary file exists removes it before
 * throwing, and success also syncs the folder.
 */
#include "common/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace talver {

// Any error gives -1, not only a missing file; a permission error does too.
std::int64_t FileSizeBytes(const std::filesystem::path& file) {
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  if (error) {
    return -1;
  }
  return static_cast<std::int64_t>(size);
}

// A missing Tmp folder sets error and the loop runs zero times. Removal errors are ignored file by
// file.
void TmpClean(const std::filesystem::path& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "Tmp", error)) {
    std::error_code ignored;
    if (!entry.is_directory(ignored)) {
      std::filesystem::remove(entry.path(), ignored);
    }
  }
}

std::string ReadFileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw std::runtime_error("не удаётся открыть файл " + file.string());
  }
  std::ostringstream content;
  // Copies the whole stream; only a hard read error throws. An empty file gives "".
  content << in.rdbuf();
  if (in.bad()) {
    throw std::runtime_error("ошибка чтения файла " + file.string());
  }
  return content.str();
}

void WriteFileText(const std::filesystem::path& file, const std::string& content) {
  const std::filesystem::path folder =
      file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  // The temporary file sits in the same folder, so the rename stays on one filesystem. mkstemp
  // replaces the six X's to make the name unique, and the leading dot hides it.
  std::string temporary = (folder / ("." + file.filename().string() + ".new-XXXXXX")).string();
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    throw std::runtime_error("не удаётся записать файл " + file.string() + ": " +
                             std::strerror(errno));
  }
  // errno is captured first, because close and unlink may change it.
  const auto fail = [&](const char* step) {
    const std::string reason = std::strerror(errno);
    close(fd);
    unlink(temporary.c_str());
    throw std::runtime_error("не удаётся записать файл " + file.string() + " (" + step +
                             "): " + reason);
  };
  // The file keeps the permissions it had; a new one gets the usual ones.
  struct stat old {};
  // 07777 keeps the setuid, setgid and sticky bits as well. A new file gets 0644 through fchmod,
  // which the umask does not narrow.
  const mode_t mode = stat(file.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  if (fchmod(fd, mode) != 0) {
    fail("права");
  }
  std::size_t written = 0;
  while (written < content.size()) {
    // write may store fewer bytes than asked; the loop carries on from there and retries on EINTR.
    const ssize_t n = write(fd, content.data() + written, content.size() - written);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      fail("запись");
    }
    written += static_cast<std::size_t>(n);
  }
  // The data is synced before the rename, so the name never points at content that is not yet on
  // disk.
  if (fsync(fd) != 0) {
    fail("fsync");
  }
  if (close(fd) != 0) {
    unlink(temporary.c_str());
    throw std::runtime_error("не удаётся записать файл " + file.string());
  }
  if (rename(temporary.c_str(), file.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    unlink(temporary.c_str());
    throw std::runtime_error("не удаётся записать файл " + file.string() + ": " + reason);
  }
  // The rename itself must survive a power cut.
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  // A folder that cannot be opened is skipped; the new content is already in place.
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

}  // namespace talver
