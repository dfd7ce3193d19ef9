#include "platform/updater/package_unpack.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::updater {
namespace {

using Unexpected = std::unexpected<std::string>;

struct ArchiveCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

// The components of a relative path without "." parts; nothing when it is absolute, empty or
// climbs.
std::optional<std::vector<std::string>> components(std::string_view path) {
  if (path.empty() || path.front() == '/') return std::nullopt;
  std::vector<std::string> parts;
  while (!path.empty()) {
    const auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") parts.emplace_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

// Opens (creating when missing) each folder of `parts` below `root`, never through a link.
std::expected<Fd, std::string> open_folder(int root, std::span<const std::string> parts) {
  Fd current(::dup(root));
  if (!current.valid()) return Unexpected("cannot open the install folder");
  for (const std::string& part : parts) {
    if (::mkdirat(current.get(), part.c_str(), 0755) != 0 && errno != EEXIST) {
      return Unexpected("cannot create a folder");
    }
    Fd next(::openat(current.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.valid()) return Unexpected("an entry's path leads through something not a folder");
    current = std::move(next);
  }
  return current;
}

std::expected<void, std::string> write_file(archive* package, int folder, const std::string& name,
                                            mode_t mode, std::uint64_t& total,
                                            const UnpackLimits& limits) {
  Fd file(
      ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!file.valid()) return Unexpected("cannot create a file (or it came twice)");
  const void* block = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  la_int64_t written = 0;
  while (true) {
    const int status = archive_read_data_block(package, &block, &size, &offset);
    if (status == ARCHIVE_EOF) break;
    if (status != ARCHIVE_OK) return Unexpected("the package is damaged");
    if (size > limits.max_bytes - total) return Unexpected("the package unpacks too large");
    total += size;
    // Sparse files come as blocks with holes between them.
    if (offset != written && ::lseek(file.get(), offset, SEEK_SET) < 0) {
      return Unexpected("cannot write a file");
    }
    const auto* bytes = static_cast<const char*>(block);
    for (size_t done = 0; done < size;) {
      const ssize_t n = ::write(file.get(), bytes + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Unexpected("cannot write a file");
      done += static_cast<size_t>(n);
    }
    written = offset + static_cast<la_int64_t>(size);
  }
  if (::ftruncate(file.get(), written) != 0 || ::fchmod(file.get(), mode) != 0) {
    return Unexpected("cannot write a file");
  }
  return {};
}

std::expected<void, std::string> unpack_entry(archive* package, archive_entry* entry, int root,
                                              std::uint64_t& total, const UnpackLimits& limits) {
  const char* raw_path = archive_entry_pathname(entry);
  if (raw_path == nullptr) return Unexpected("an entry has no path");
  auto parts = components(raw_path);
  if (!parts) return Unexpected("an entry's path is absolute or climbs");
  if (archive_entry_hardlink(entry) != nullptr) return Unexpected("hard links are refused");
  const mode_t mode = archive_entry_perm(entry) & 0777;  // no setuid, setgid or sticky bit
  const mode_t type = archive_entry_filetype(entry);

  if (parts->empty()) {
    if (type == AE_IFDIR) return {};  // the tree's own "./"
    return Unexpected("an entry's path is empty");
  }
  const std::string name = parts->back();
  parts->pop_back();
  auto folder = open_folder(root, *parts);
  if (!folder) return Unexpected(folder.error());

  switch (type) {
    case AE_IFDIR: {
      if (::mkdirat(folder->get(), name.c_str(), mode | 0700) != 0 && errno != EEXIST) {
        return Unexpected("cannot create a folder");
      }
      Fd made(::openat(folder->get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
      if (!made.valid() || ::fchmod(made.get(), mode | 0700) != 0) {
        return Unexpected("a folder's path is taken by something else");
      }
      return {};
    }
    case AE_IFREG:
      return write_file(package, folder->get(), name, mode, total, limits);
    case AE_IFLNK: {
      const char* target = archive_entry_symlink(entry);
      if (target == nullptr) return Unexpected("a link has no target");
      auto target_parts = components(target);
      if (!target_parts || target_parts->empty()) {
        return Unexpected("a link points outside the tree");
      }
      if (::symlinkat(target, folder->get(), name.c_str()) != 0) {
        return Unexpected("cannot create a link (or it came twice)");
      }
      return {};
    }
    default:
      return Unexpected("devices, FIFOs and sockets are refused");
  }
}

}  // namespace

std::expected<void, std::string> unpack_package(std::span<const std::uint8_t> package,
                                                const std::filesystem::path& into,
                                                const UnpackLimits& limits) {
  std::unique_ptr<archive, ArchiveCloser> reader(archive_read_new());
  if (!reader) return Unexpected("cannot read packages");
  if (archive_read_support_filter_gzip(reader.get()) != ARCHIVE_OK ||
      archive_read_support_format_tar(reader.get()) != ARCHIVE_OK ||
      archive_read_open_memory(reader.get(), package.data(), package.size()) != ARCHIVE_OK) {
    return Unexpected("the package is not a gzip-compressed tar");
  }
  if (archive_filter_code(reader.get(), 0) != ARCHIVE_FILTER_GZIP) {
    return Unexpected("the package is not gzip-compressed");
  }
  Fd root(::open(into.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!root.valid()) return Unexpected("cannot open the install folder");

  std::size_t entries = 0;
  std::uint64_t total = 0;
  archive_entry* entry = nullptr;
  while (true) {
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    if (status != ARCHIVE_OK) return Unexpected("the package is damaged");
    if (++entries > limits.max_entries) return Unexpected("the package has too many entries");
    if (auto done = unpack_entry(reader.get(), entry, root.get(), total, limits); !done) {
      return done;
    }
  }
  if (entries == 0) return Unexpected("the package is empty");
  return {};
}

}  // namespace orvane::updater
