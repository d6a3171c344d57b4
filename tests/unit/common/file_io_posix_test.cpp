// The reader and writer where POSIX gives more to get wrong: links, FIFOs,
// devices, /proc files and permission bits.
#include <sys/stat.h>
#include <unistd.h>

#include "common/file_io.h"
#include "file_io_fixture.h"

namespace calventa {
namespace {

TEST_F(FileIo, ReadsThroughALink) {
  write(dir + "/a", "hello\n");
  // As a user's dotfiles often are.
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

TEST_F(FileIo, AFileReportingSizeZeroIsStillBounded) {
  // As /proc files do.
  auto proc = readRegularFile("/proc/self/maps", 16);
  ASSERT_FALSE(proc.ok());
  EXPECT_EQ(proc.message(), "/proc/self/maps is larger than 16 bytes");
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

TEST_F(FileIo, CopiesAsideArePrivate) {
  auto first = keepCopyAside(dir + "/settings.json", "one");
  ASSERT_TRUE(first.ok()) << first.message();
  struct stat st;
  ASSERT_EQ(::stat(first->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace calventa
