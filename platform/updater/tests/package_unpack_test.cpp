/*
 * Tests unpack_package, which takes the bytes of a gzip-compressed tar package and writes its
 * entries into a folder. It accepts optional caps on the number of entries and the total size, and
 * an optional write layer whose renames and flushes a test can record. testing::make_package
 * builds packages from TarEntry values: path, kind, content, mode and, for sparse files, a
 * declared size. The tests check what is written and with which modes, which entries are refused,
 * how the caps count, and that every file and folder is flushed before the call returns.
 */
#include "platform/updater/package_unpack.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/updater/testing/recording_writes.h"
#include "platform/updater/testing/test_signer.h"
#include "testing/support/files.h"
#include "testing/support/temp_dir.h"

namespace orvane::updater {
namespace {

namespace fs = std::filesystem;
using testing::TarEntry;
using Kind = TarEntry::Kind;
using testing_support::mode_of;
using testing_support::read_file;
using testing_support::TempDir;

const TarEntry kProgram{"bin/orvane", Kind::file, "#!/bin/sh\n", 0755};

TEST(PackageUnpack, UnpacksFoldersFilesAndLinksInside) {
  // "./" and "bin/" come as folder entries, share/ has none and must be made for its file, and
  // both links name a path inside the tree.
  const std::vector<TarEntry> entries = {
      {"./", Kind::folder, "", 0755},
      {"bin/", Kind::folder, "", 0755},
      kProgram,
      {"share/notes.txt", Kind::file, "notes", 0644},  // its folder comes without an entry
      {"bin/run", Kind::symlink, "orvane"},
      {"data", Kind::symlink, "share"},
  };
  TempDir dir;
  auto done = unpack_package(testing::make_package(entries), dir.path());
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(read_file(dir.path() / "bin/orvane"), "#!/bin/sh\n");
  EXPECT_EQ(mode_of(dir.path() / "bin/orvane"), 0755u);
  EXPECT_EQ(read_file(dir.path() / "share/notes.txt"), "notes");
  EXPECT_EQ(fs::read_symlink(dir.path() / "bin/run"), "orvane");
  EXPECT_EQ(fs::read_symlink(dir.path() / "data"), "share");
}

TEST(PackageUnpack, GivesFilesAndFoldersOnlyModesNobodyElseCanWriteTo) {
  struct Case {
    TarEntry entry;
    unsigned mode;
  };
  // Any execute bit, whether owner, group or other, gives a file 0755 and no execute bit gives
  // 0644. Folders get 0755. Group and other write bits, setuid and the sticky bit are all dropped:
  // 0610 becomes 0755 and 0000 becomes 0644.
  const Case cases[] = {
      {{"bin/world-writable", Kind::file, "x", 0777}, 0755},
      {{"bin/setuid", Kind::file, "x", 06755}, 0755},
      {{"bin/owner-only", Kind::file, "x", 0700}, 0755},
      {{"bin/group-runs", Kind::file, "x", 0610}, 0755},
      {{"share/writable", Kind::file, "x", 0666}, 0644},
      {{"share/private", Kind::file, "x", 0600}, 0644},
      {{"share/unreadable", Kind::file, "x", 0000}, 0644},
      {{"sticky", Kind::folder, "", 01777}, 0755},
      {{"private", Kind::folder, "", 0700}, 0755},
  };
  std::vector<TarEntry> entries;
  for (const Case& c : cases) entries.push_back(c.entry);
  TempDir dir;
  // Folders made for an entry's path follow the same rule, whatever the umask.
  const mode_t umask_before = ::umask(077);
  auto done = unpack_package(testing::make_package(entries), dir.path());
  ::umask(umask_before);
  ASSERT_TRUE(done) << done.error();
  for (const Case& c : cases) EXPECT_EQ(mode_of(dir.path() / c.entry.path), c.mode) << c.entry.path;
  EXPECT_EQ(mode_of(dir.path() / "bin"), 0755u);
  EXPECT_EQ(mode_of(dir.path() / "share"), 0755u);
}

TEST(PackageUnpack, RefusesWhatCouldReachOutside) {
  struct Case {
    const char* name;
    std::vector<TarEntry> entries;
  };
  // "bin/up" would resolve to share inside the tree and is still refused, as are entries other
  // than folders, regular files and symlinks, and a path that comes twice.
  const Case cases[] = {
      {"a climbing path", {kProgram, {"../outside", Kind::file, "x"}}},
      {"a climbing path inside", {kProgram, {"bin/../../outside", Kind::file, "x"}}},
      {"an absolute path", {kProgram, {"/tmp/outside", Kind::file, "x"}}},
      {"a link pointing up", {kProgram, {"up", Kind::symlink, "../outside"}}},
      {"a link climbing inside", {kProgram, {"bin/up", Kind::symlink, "../share"}}},
      {"an absolute link", {kProgram, {"etc", Kind::symlink, "/etc"}}},
      {"a write through a link",
       {kProgram, {"link", Kind::symlink, "bin"}, {"link/other", Kind::file, "x"}}},
      {"a device node", {kProgram, {"dev/tty", Kind::device}}},
      {"a FIFO", {kProgram, {"pipe", Kind::fifo}}},
      {"a hard link", {kProgram, {"bin/again", Kind::hardlink, "bin/orvane"}}},
      {"a file twice", {kProgram, kProgram}},
      {"a file over a link", {kProgram, {"x", Kind::symlink, "bin"}, {"x", Kind::file, "y"}}},
  };
  for (const Case& c : cases) {
    TempDir parent;
    // The tree is a child folder, so an escape through "../outside" would land in parent, where it
    // can be checked for.
    const fs::path into = parent.path() / "tree";
    fs::create_directory(into);
    EXPECT_FALSE(unpack_package(testing::make_package(c.entries), into)) << c.name;
    EXPECT_FALSE(fs::exists(parent.path() / "outside")) << c.name;
    // bin/other is where the write through the "link" entry would land.
    EXPECT_FALSE(fs::exists(into / "bin/other")) << c.name;
  }
}

TEST(PackageUnpack, CapsEntriesAndSize) {
  TempDir dir;
  const std::vector<TarEntry> three = {
      {"a", Kind::file, "1234"}, {"b", Kind::file, "5678"}, {"c", Kind::file, "9"}};
  const auto package = testing::make_package(three);
  EXPECT_FALSE(unpack_package(package, dir.path(), {.max_entries = 2}));

  TempDir small;
  // A cap of 8 refuses the 9 bytes, and a cap of exactly 9 accepts them, so reaching the cap is
  // allowed. Each call gets a fresh folder.
  EXPECT_FALSE(unpack_package(package, small.path(), {.max_bytes = 8}));
  TempDir exact;
  EXPECT_TRUE(unpack_package(package, exact.path(), {.max_bytes = 9}));
}

// A sparse file counts with its declared size, however little of it the package holds: a
// package of a few hundred bytes cannot unpack a terabyte.
TEST(PackageUnpack, CountsASparseFilesDeclaredSizeAgainstTheCap) {
  // 1 << 40 bytes is 1 TiB, and the cap for those cases is 1 << 30, 1 GiB.
  constexpr std::uint64_t kTebibyte = 1ull << 40;
  struct Case {
    const char* name;
    TarEntry entry;
    std::uint64_t cap;
    bool unpacks;
  };
  const Case cases[] = {
      {"a terabyte of hole", {"big", Kind::file, "", 0644, kTebibyte}, 1ull << 30, false},
      {"a byte and a terabyte of hole",
       {"big", Kind::file, "x", 0644, kTebibyte},
       1ull << 30,
       false},
      {"a hole one byte past the cap", {"hole", Kind::file, "x", 0644, 4097}, 4096, false},
      {"a hole up to the cap", {"hole", Kind::file, "x", 0644, 4096}, 4096, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const auto package = testing::make_package(std::vector<TarEntry>{c.entry});
    // Each package stays under 1 KiB, so a refusal can only come from the declared size.
    EXPECT_LT(package.size(), 1024u) << c.name;
    EXPECT_EQ(unpack_package(package, dir.path(), {.max_bytes = c.cap}).has_value(), c.unpacks)
        << c.name;
    const fs::path file = dir.path() / c.entry.path;
    // Even a refused package must leave no file larger than the cap.
    EXPECT_FALSE(fs::exists(file) && fs::file_size(file) > c.cap) << c.name;
  }
}

// A file's length is the size its entry declares, also where it ends in a hole.
TEST(PackageUnpack, AFileEndingInAHoleGetsItsDeclaredSize) {
  const std::vector<TarEntry> entries = {
      {"data-then-hole", Kind::file, "abc", 0644, 8192},
      {"all-hole", Kind::file, "", 0644, 5000},
  };
  TempDir dir;
  auto done = unpack_package(testing::make_package(entries), dir.path());
  ASSERT_TRUE(done) << done.error();
  struct Expected {
    const char* path;
    std::size_t size;
    std::string data;
  };
  for (const Expected& file : {Expected{"data-then-hole", 8192, "abc"}, {"all-hole", 5000, ""}}) {
    const std::string content = read_file(dir.path() / file.path);
    EXPECT_EQ(content.size(), file.size) << file.path;
    EXPECT_TRUE(content.starts_with(file.data)) << file.path;
    // Everything after the data, up to the declared size, must read as zero bytes.
    EXPECT_EQ(content.find_first_not_of('\0', file.data.size()), std::string::npos) << file.path;
  }
}

// Each file and each folder of the tree is flushed to the disk before the unpacking ends, so a
// power cut after the swap cannot leave `current` naming empty files.
TEST(PackageUnpack, FlushesEveryFileAndFolder) {
  const std::vector<TarEntry> entries = {
      {"bin/", Kind::folder, "", 0755},
      kProgram,
      {"bin/libexec/ArtDecoder", Kind::file, "decoder", 0755},
      {"share/notes/notes.txt", Kind::file, "notes"},
      {"bin/run", Kind::symlink, "orvane"},
  };
  TempDir dir;
  // Canonical, so the paths the write layer records compare equal with the paths built here.
  const fs::path into = fs::canonical(dir.path());
  testing::RecordingWrites writes;
  auto done = unpack_package(testing::make_package(entries), into, {}, writes);
  ASSERT_TRUE(done) << done.error();
  for (const char* path : {"bin/orvane", "bin/libexec/ArtDecoder", "share/notes/notes.txt"}) {
    // Each regular file is flushed exactly once. The symlink bin/run is not checked.
    EXPECT_EQ(writes.flushes_of(into / path), 1) << path;
  }
  for (const char* folder : {"bin", "bin/libexec", "share", "share/notes"}) {
    EXPECT_GE(writes.flushes_of(into / folder), 1) << folder;
  }
  EXPECT_GE(writes.flushes_of(into), 1);
  // A folder is flushed after the last entry made in it: the tree's own folder comes last.
  const auto events = writes.events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().path, into);
}

TEST(PackageUnpack, RefusesWhatIsNotAGzipTar) {
  TempDir dir;
  const std::string text = "plain text, not a package";
  EXPECT_FALSE(unpack_package(std::vector<std::uint8_t>(text.begin(), text.end()), dir.path()));
  auto cut =
      testing::make_package(std::vector<TarEntry>{{"a", Kind::file, std::string(5000, 'x')}});
  // Halving the package cuts the compressed stream partway through, and the truncated package must
  // be refused.
  cut.resize(cut.size() / 2);
  TempDir other;
  EXPECT_FALSE(unpack_package(cut, other.path()));
}

}  // namespace
}  // namespace orvane::updater
