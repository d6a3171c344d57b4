// The bounded, non-blocking reader and the atomic writer.
#include "common/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace calventa {
namespace {

namespace fs = std::filesystem;

class FileIo : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/calventa-fileio-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }

  void write(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  std::string dir;
};

TEST_F(FileIo, ReadsARegularFileWhole) {
  write(dir + "/a", "hello\n");
  ReadFailure why = ReadFailure::Unreadable;
  auto text = readRegularFile(dir + "/a", kSmallFileLimit, &why);
  ASSERT_TRUE(text.ok()) << text.message();
  EXPECT_EQ(*text, "hello\n");
  EXPECT_EQ(why, ReadFailure::None);
  // Through a link, as a user's dotfiles often are.
  fs::create_symlink(dir + "/a", dir + "/link");
  EXPECT_EQ(readRegularFile(dir + "/link", kSmallFileLimit).valueOr(""), "hello\n");
}

TEST_F(FileIo, OddFilesAreErrorsOfTheirKindAndNeverBlock) {
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0644), 0);
  fs::create_directory(dir + "/folder");
  fs::create_symlink("/dev/zero", dir + "/zero");
  fs::create_symlink(dir + "/nowhere", dir + "/dangling");
  write(dir + "/file", "x");
  struct Case {
    std::string path;
    ReadFailure want;
    std::string message;
  } cases[] = {
      {dir + "/missing", ReadFailure::NotFound, "open " + dir + "/missing: No such file or directory"},
      {dir + "/dangling", ReadFailure::NotFound, "open " + dir + "/dangling: No such file or directory"},
      {dir + "/file/below", ReadFailure::NotFound, "open " + dir + "/file/below: Not a directory"},
      {dir + "/fifo", ReadFailure::NotRegular, dir + "/fifo is not a regular file"},
      {dir + "/folder", ReadFailure::NotRegular, dir + "/folder is not a regular file"},
      {dir + "/zero", ReadFailure::NotRegular, dir + "/zero is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ReadFailure why = ReadFailure::None;
    auto text = readRegularFile(c.path, kSmallFileLimit, &why);
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(why, c.want);
    EXPECT_EQ(text.message(), c.message);
  }
}

TEST_F(FileIo, LimitIsInclusiveAndNamedInTheError) {
  write(dir + "/exact", std::string(1024, 'x'));
  write(dir + "/over", std::string(1025, 'x'));
  EXPECT_EQ(readRegularFile(dir + "/exact", 1024).valueOr("").size(), 1024u);
  ReadFailure why = ReadFailure::None;
  auto over = readRegularFile(dir + "/over", 1024, &why);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(why, ReadFailure::TooLarge);
  EXPECT_EQ(over.message(), dir + "/over is larger than 1 KiB");
  // A file that reports size 0 but has content (as /proc files do) is still bounded.
  auto proc = readRegularFile("/proc/self/maps", 16);
  ASSERT_FALSE(proc.ok());
  EXPECT_EQ(proc.message(), "/proc/self/maps is larger than 16 bytes");
  EXPECT_EQ(formatByteSize(kSmallFileLimit), "1 MiB");
  EXPECT_EQ(formatByteSize(kLargeFileLimit), "16 MiB");
}

TEST_F(FileIo, AtomicWriteReplacesWholeAndKeepsMode) {
  std::string path = dir + "/data.json";
  write(path, std::string(5000, 'x'));
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  ASSERT_TRUE(writeFileAtomically(path, "short", 0644).ok());
  EXPECT_EQ(read(path), "short");
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(entries(), std::vector<std::string>{"data.json"});

  mode_t old = ::umask(022);
  ASSERT_TRUE(writeFileAtomically(dir + "/new", "n", 0644).ok());
  ::umask(old);
  ASSERT_EQ(::stat((dir + "/new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(FileIo, AtomicWriteThroughALinkKeepsTheLink) {
  write(dir + "/real", "old");
  fs::create_symlink(dir + "/real", dir + "/link");
  ASSERT_TRUE(writeFileAtomically(dir + "/link", "new", 0644).ok());
  EXPECT_TRUE(fs::is_symlink(dir + "/link"));
  EXPECT_EQ(read(dir + "/real"), "new");
}

TEST_F(FileIo, FailedAtomicWriteLeavesNothingBehind) {
  fs::create_directories(dir + "/target/inside");  // rename over a non-empty folder fails
  Status st = writeFileAtomically(dir + "/target", "x", 0644);
  ASSERT_FALSE(st.ok());
  EXPECT_NE(st.message().find("rename "), std::string::npos) << st.message();
  EXPECT_EQ(entries(), std::vector<std::string>{"target"});
  EXPECT_FALSE(writeFileAtomically(dir + "/missing/dir/file", "x", 0644).ok());
}

TEST_F(FileIo, CopiesAsideNeverOverwriteEachOther) {
  std::string path = dir + "/settings.json";
  auto first = keepCopyAside(path, "one");
  auto second = keepCopyAside(path, "two");
  ASSERT_TRUE(first.ok()) << first.message();
  ASSERT_TRUE(second.ok()) << second.message();
  EXPECT_NE(*first, *second);
  EXPECT_EQ(first->rfind(path + ".bad-", 0), 0u) << *first;
  EXPECT_EQ(read(*first), "one");
  EXPECT_EQ(read(*second), "two");
  struct stat st;
  ASSERT_EQ(::stat(first->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(FileIo, MakeDirectoriesCreatesParents) {
  ASSERT_TRUE(makeDirectories(dir + "/a/b/c", 0755).ok());
  EXPECT_TRUE(fs::is_directory(dir + "/a/b/c"));
  write(dir + "/plain", "x");
  EXPECT_FALSE(makeDirectories(dir + "/plain", 0755).ok());
}

}  // namespace
}  // namespace calventa
