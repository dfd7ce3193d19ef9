#include "platform/updater/package_unpack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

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

TEST(PackageUnpack, StripsSetuidSetgidAndSticky) {
  const std::vector<TarEntry> entries = {{"bin/tool", Kind::file, "x", 06755},
                                         {"shared", Kind::folder, "", 01777}};
  TempDir dir;
  ASSERT_TRUE(unpack_package(testing::make_package(entries), dir.path()));
  EXPECT_EQ(mode_of(dir.path() / "bin/tool"), 0755u);
  EXPECT_EQ(mode_of(dir.path() / "shared"), 0777u);
}

TEST(PackageUnpack, RefusesWhatCouldReachOutside) {
  struct Case {
    const char* name;
    std::vector<TarEntry> entries;
  };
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
    const fs::path into = parent.path() / "tree";
    fs::create_directory(into);
    EXPECT_FALSE(unpack_package(testing::make_package(c.entries), into)) << c.name;
    EXPECT_FALSE(fs::exists(parent.path() / "outside")) << c.name;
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
  EXPECT_FALSE(unpack_package(package, small.path(), {.max_bytes = 8}));
  TempDir exact;
  EXPECT_TRUE(unpack_package(package, exact.path(), {.max_bytes = 9}));
}

TEST(PackageUnpack, RefusesWhatIsNotAGzipTar) {
  TempDir dir;
  const std::string text = "plain text, not a package";
  EXPECT_FALSE(unpack_package(std::vector<std::uint8_t>(text.begin(), text.end()), dir.path()));
  auto cut =
      testing::make_package(std::vector<TarEntry>{{"a", Kind::file, std::string(5000, 'x')}});
  cut.resize(cut.size() / 2);
  TempDir other;
  EXPECT_FALSE(unpack_package(cut, other.path()));
}

}  // namespace
}  // namespace orvane::updater
