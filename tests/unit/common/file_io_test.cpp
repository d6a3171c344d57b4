// The bounded reader and the atomic writer, as every system sees them.
#include "common/file_io.h"

#include "file_io_fixture.h"

namespace calventa {
namespace {

TEST_F(FileIo, ReadsARegularFileWhole) {
  write(dir + "/a", "hello\n");
  ReadFailure why = ReadFailure::Unreadable;
  auto text = readRegularFile(dir + "/a", kSmallFileLimit, &why);
  ASSERT_TRUE(text.ok()) << text.message();
  EXPECT_EQ(*text, "hello\n");
  EXPECT_EQ(why, ReadFailure::None);
}

TEST_F(FileIo, MissingFilesAndFoldersAreErrorsOfTheirKind) {
  fs::create_directory(dir + "/folder");
  struct Case {
    std::string path;
    ReadFailure want;
    std::string messageStart;
  } cases[] = {
      {dir + "/missing", ReadFailure::NotFound, "open " + dir + "/missing: "},
      {dir + "/folder", ReadFailure::NotRegular, dir + "/folder is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ReadFailure why = ReadFailure::None;
    auto text = readRegularFile(c.path, kSmallFileLimit, &why);
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(why, c.want);
    EXPECT_EQ(text.message().rfind(c.messageStart, 0), 0u) << text.message();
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
  EXPECT_EQ(formatByteSize(kSmallFileLimit), "1 MiB");
  EXPECT_EQ(formatByteSize(kLargeFileLimit), "16 MiB");
}

TEST_F(FileIo, AtomicWriteReplacesWhole) {
  std::string path = dir + "/data.json";
  write(path, std::string(5000, 'x'));
  ASSERT_TRUE(writeFileAtomically(path, "short", 0644).ok());
  EXPECT_EQ(read(path), "short");
  EXPECT_EQ(entries(), std::vector<std::string>{"data.json"});
  ASSERT_TRUE(writeFileAtomically(dir + "/new", "n", 0644).ok());
  EXPECT_EQ(read(dir + "/new"), "n");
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
}

TEST_F(FileIo, MakeDirectoriesCreatesParents) {
  ASSERT_TRUE(makeDirectories(dir + "/a/b/c", 0755).ok());
  EXPECT_TRUE(fs::is_directory(dir + "/a/b/c"));
  write(dir + "/plain", "x");
  EXPECT_FALSE(makeDirectories(dir + "/plain", 0755).ok());
}

}  // namespace
}  // namespace calventa
