/*
 * Unpacks a gzip-compressed tar held in memory into an existing folder, working only through
 * folder descriptors opened from that folder. unpack_package opens the reader and the root, then
 * hands each header to Unpacker::unpack. unpack checks the entry's path and type and then makes a
 * folder, writes a file or makes a link. Across entries, Unpacker carries the running total of
 * declared file sizes and the set of folders on entries' paths. flush_folders must run last, once
 * every entry is written, so each folder reaches the disk after its contents.
 */
#include "platform/updater/package_unpack.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/updater/fd.h"

namespace orvane::updater {
namespace {

using Unexpected = std::unexpected<std::string>;

struct ArchiveCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};

// The components of a relative path without "." parts; nothing when it is absolute, empty or
// climbs.
std::optional<std::vector<std::string>> components(std::string_view path) {
  // Examples: "a//./b" gives {"a", "b"}, "./" gives an empty list, and "/a", "" or "a/../b" give
  // nothing.
  if (path.empty() || path.front() == '/') return std::nullopt;
  std::vector<std::string> parts;
  while (!path.empty()) {
    const auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    // Any ".." is refused, even one that would stay inside the tree, such as "a/../b".
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") parts.emplace_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

// Folders always get 0755 whatever their entry declares; files get 0755 when any execute bit is
// set (0700 or 0001, say) and 0644 otherwise.
constexpr mode_t kFolderMode = 0755;

// Only the owner writes; a file anyone may run stays runnable.
mode_t file_mode(mode_t declared) { return (declared & 0111) != 0 ? 0755 : 0644; }

class Unpacker {
 public:
  Unpacker(archive* package, int root, const UnpackLimits& limits, const WriteLayer& writes)
      : package_(package), root_(root), limits_(limits), writes_(writes) {}

  std::expected<void, std::string> unpack(archive_entry* entry);

  // Every folder made, the deepest first, then the tree's own: each after the entries in it.
  std::expected<void, std::string> flush_folders() {
    // The set is copied out because open_folder adds to made_ while each path is walked again
    // below.
    std::vector<std::vector<std::string>> folders(made_.begin(), made_.end());
    // Folders of one depth stay in the set's order, the same on every run.
    std::ranges::sort(folders, [](const auto& a, const auto& b) {
      // Sorted by depth, then by name: {"a","b"} comes before {"a"}, and {"a"} before {"b"}.
      return a.size() != b.size() ? a.size() > b.size() : a < b;
    });
    for (const auto& parts : folders) {
      auto folder = open_folder(parts);
      if (!folder || !writes_.flush(folder->get())) return Unexpected("cannot flush a folder");
    }
    if (!writes_.flush(root_)) return Unexpected("cannot flush the install folder");
    return {};
  }

 private:
  // Opens (creating when missing) each folder of `parts` below the root, never through a link.
  std::expected<Fd, std::string> open_folder(std::span<const std::string> parts) {
    // A duplicate, so moving next into current closes only the copies and root_ stays open.
    Fd current(::dup(root_));
    if (!current.valid()) return Unexpected("cannot open the install folder");
    for (std::size_t depth = 0; depth < parts.size(); ++depth) {
      const std::string& part = parts[depth];
      // EEXIST means a folder or something else already has the name; the openat below tells
      // which.
      const bool created = ::mkdirat(current.get(), part.c_str(), kFolderMode) == 0;
      if (!created && errno != EEXIST) return Unexpected("cannot create a folder");
      // O_NOFOLLOW with O_DIRECTORY makes this fail on a link or a file, so no path passes through
      // a link, even one made by an earlier entry.
      Fd next(
          ::openat(current.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!next.valid()) return Unexpected("an entry's path leads through something not a folder");
      // The umask may have taken bits away.
      if (created && ::fchmod(next.get(), kFolderMode) != 0) {
        return Unexpected("cannot create a folder");
      }
      // Every prefix is recorded, whether made here or already present, so flush_folders reaches
      // each folder that holds an entry.
      made_.emplace(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(depth) + 1);
      current = std::move(next);
    }
    return current;
  }

  std::expected<void, std::string> write_file(archive_entry* entry, int folder,
                                              const std::string& name) {
    // The declared size counts, not the data the package holds: a sparse file may declare far
    // more than it carries.
    const la_int64_t declared = archive_entry_size(entry);
    if (declared < 0) return Unexpected("the package is damaged");
    // total_ never exceeds max_bytes, so the subtraction cannot wrap. With a cap of 100 and 60
    // used, a file declaring 41 is refused and one declaring 40 fits.
    if (static_cast<std::uint64_t>(declared) > limits_.max_bytes - total_) {
      return Unexpected("the package unpacks too large");
    }
    total_ += static_cast<std::uint64_t>(declared);
    Fd file(
        ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.valid()) return Unexpected("cannot create a file (or it came twice)");
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    la_int64_t position = 0;
    while (true) {
      const int status = archive_read_data_block(package_, &block, &size, &offset);
      if (status == ARCHIVE_EOF) break;
      // No block may reach past the declared end.
      if (status != ARCHIVE_OK || offset < 0 || offset > declared ||
          static_cast<la_int64_t>(size) > declared - offset) {
        return Unexpected("the package is damaged");
      }
      // Sparse files come as blocks with holes between them.
      if (offset != position && ::lseek(file.get(), offset, SEEK_SET) < 0) {
        return Unexpected("cannot write a file");
      }
      const auto* bytes = static_cast<const char*>(block);
      // write may take fewer bytes than asked or be interrupted, so it repeats until the whole
      // block is written.
      for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(file.get(), bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Unexpected("cannot write a file");
        done += static_cast<size_t>(n);
      }
      // The next block seeks only when it does not start where this one ended.
      position = offset + static_cast<la_int64_t>(size);
    }
    // A file that ends in a hole has no block at its end: its length is the declared one.
    if (::ftruncate(file.get(), declared) != 0 ||
        ::fchmod(file.get(), file_mode(archive_entry_perm(entry))) != 0 ||
        !writes_.flush(file.get())) {
      return Unexpected("cannot write a file");
    }
    return {};
  }

  archive* package_;
  int root_;
  // Borrowed references: the limits and the write layer must outlive the Unpacker, as they do in
  // unpack_package.
  const UnpackLimits& limits_;
  const WriteLayer& writes_;
  // The sum of the declared sizes of the regular files accepted so far.
  std::uint64_t total_ = 0;
  // Each folder path below the root, as components; the set holds each path once however many
  // entries pass through it.
  std::set<std::vector<std::string>> made_;
};

std::expected<void, std::string> Unpacker::unpack(archive_entry* entry) {
  const char* raw_path = archive_entry_pathname(entry);
  if (raw_path == nullptr) return Unexpected("an entry has no path");
  auto parts = components(raw_path);
  if (!parts) return Unexpected("an entry's path is absolute or climbs");
  // Checked before the type, since a hard-link entry may carry a regular file's type.
  if (archive_entry_hardlink(entry) != nullptr) return Unexpected("hard links are refused");
  const mode_t type = archive_entry_filetype(entry);

  if (parts->empty()) {
    // "./" and "." reduce to no components and name the root itself, which already exists.
    if (type == AE_IFDIR) return {};  // the tree's own "./"
    return Unexpected("an entry's path is empty");
  }
  if (type == AE_IFDIR) {
    auto made = open_folder(*parts);
    if (!made) return Unexpected("a folder's path is taken by something else");
    // It may have been made earlier for another entry's path.
    if (::fchmod(made->get(), kFolderMode) != 0) return Unexpected("cannot create a folder");
    return {};
  }
  // The last component is the entry's name; the rest, possibly empty, is the folder it goes in.
  const std::string name = parts->back();
  parts->pop_back();
  auto folder = open_folder(*parts);
  if (!folder) return Unexpected(folder.error());

  switch (type) {
    case AE_IFREG:
      return write_file(entry, folder->get(), name);
    case AE_IFLNK: {
      const char* target = archive_entry_symlink(entry);
      if (target == nullptr) return Unexpected("a link has no target");
      // The target is checked as a path inside the tree but stored as given, so "./a" is kept as
      // "./a".
      auto target_parts = components(target);
      // An empty list comes from a target such as "." or "./", which would name the link's own
      // folder.
      if (!target_parts || target_parts->empty()) {
        return Unexpected("a link points outside the tree");
      }
      // symlinkat fails when the name already exists, so duplicate links are refused as duplicate
      // files are.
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
                                                const UnpackLimits& limits,
                                                const WriteLayer& writes) {
  std::unique_ptr<archive, ArchiveCloser> reader(archive_read_new());
  if (!reader) return Unexpected("cannot read packages");
  if (archive_read_support_filter_gzip(reader.get()) != ARCHIVE_OK ||
      archive_read_support_format_tar(reader.get()) != ARCHIVE_OK ||
      archive_read_open_memory(reader.get(), package.data(), package.size()) != ARCHIVE_OK) {
    return Unexpected("the package is not a gzip-compressed tar");
  }
  // Filter 0 is the outermost filter read; a plain tar also opens with gzip support enabled, so it
  // is refused here.
  if (archive_filter_code(reader.get(), 0) != ARCHIVE_FILTER_GZIP) {
    return Unexpected("the package is not gzip-compressed");
  }
  // O_NOFOLLOW refuses a link given as the install folder itself.
  Fd root(::open(into.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!root.valid()) return Unexpected("cannot open the install folder");

  Unpacker unpacker(reader.get(), root.get(), limits, writes);
  std::size_t entries = 0;
  archive_entry* entry = nullptr;
  while (true) {
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    if (status != ARCHIVE_OK) return Unexpected("the package is damaged");
    // Counted before unpacking, so the entry after max_entries is refused without being written.
    if (++entries > limits.max_entries) return Unexpected("the package has too many entries");
    if (auto done = unpacker.unpack(entry); !done) return done;
  }
  // A tar with no entries at all is refused rather than left as an empty install.
  if (entries == 0) return Unexpected("the package is empty");
  // Reached only after every entry succeeded; an early return leaves the folders unflushed.
  return unpacker.flush_folders();
}

}  // namespace orvane::updater
