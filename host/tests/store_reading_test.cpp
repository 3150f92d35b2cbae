/*
 * Checks that reading a file gives back its exact bytes, and that whatever must not be read is
 * refused with a fixed code and message. Two readers are covered, one for raw bytes and one for
 * text, which also demands valid UTF-8. Most refusals concern size, with a limit that a test may
 * pass in or leave at its default. The rest are system errors, folders and pipes, and for pipes a
 * helper makes sure that the suite cannot hang.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>
#include <string>

#include "../store/reading.hpp"
#include "store_tmpdir.hpp"

namespace ulma::store {
namespace {

using ulma::testing::spit;
using ulma::testing::TempDir;
namespace fs = std::filesystem;

// A file of exactly the limit is read, and one byte more is refused, by the text reader as well.
TEST(ReadCapped, TheLimitIsInclusive) {
  TempDir tmp;
  constexpr std::uint64_t kLimit = 1048576;  // injected: the boundary without a 512 MiB buffer
  spit(tmp / "exact.bin", std::string(kLimit, 'a'));
  spit(tmp / "over.bin", std::string(kLimit + 1, 'a'));
  Result<std::vector<std::uint8_t>> exact = read_capped(tmp / "exact.bin", kLimit);
  ASSERT_TRUE(exact.ok());
  EXPECT_EQ(exact.value().size(), kLimit);
  Result<std::vector<std::uint8_t>> over = read_capped(tmp / "over.bin", kLimit);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().code, "too-large");
  // The size is rounded up to the next tenth: one byte over 1 MB shows as 1.1 MB. Rounding to the
  // nearest would say that a 1 MB file breaks a 1 MB limit.
  EXPECT_EQ(over.error().message, "file is 1.1 MB; a document may be at most 1 MB");
  Result<std::string> text = read_text_capped(tmp / "over.bin", kLimit);
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error().code, "too-large");
}

TEST(ReadCapped, ARealSizedFileOverTheLimitIsRefusedBeforeAnyRead) {
  TempDir tmp;
  const fs::path sparse = tmp / "room.wav";
  spit(sparse, "");
  // Growing the file by its length alone gives it the real size without writing half a gigabyte.
  fs::resize_file(sparse, kReadLimitBytes + 1);  // sparse: takes no disk space
  Result<std::vector<std::uint8_t>> r = read_capped(sparse);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code, "too-large");
  EXPECT_EQ(r.error().message, "file is 512.1 MB; a recording may be at most 512 MB");
  Result<std::string> t = read_text_capped(sparse);
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.error().message, "file is 512.1 MB; a recording may be at most 512 MB");
}

TEST(ReadCapped, TheRefusalSaysTheRealSizeAndTheLimitForTheKindOfDocument) {
  TempDir tmp;
  struct Case {
    const char* name;
    std::uint64_t size;
    const char* message;
  };
  // The kind of document is taken from the extension, whatever its case, and an unknown or absent
  // one is called a document. A whole number of megabytes is shown without a decimal. Three tenths
  // of a megabyte, cut to whole bytes, is rounded up to 0.3.
  const Case cases[] = {
      {"session.ulma", kReadLimitBytes + 1, "file is 512.1 MB; a ULMA document may be at most 512 MB"},
      {"Edition.ULMA", 600ull * 1048576, "file is 600 MB; a ULMA document may be at most 512 MB"},
      {"dusk.room", kReadLimitBytes + 1048576 / 2, "file is 512.5 MB; a room may be at most 512 MB"},
      {"take.flac", 2048ull * 1048576, "file is 2048 MB; a recording may be at most 512 MB"},
      {"notes", kReadLimitBytes + 3 * 1048576 / 10, "file is 512.3 MB; a document may be at most 512 MB"},
  };
  for (const Case& c : cases) {
    const fs::path p = tmp / c.name;
    spit(p, "");
    fs::resize_file(p, c.size);
    Result<std::vector<std::uint8_t>> r = read_capped(p);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().message, c.message) << c.name;
  }
}

TEST(ReadCapped, ReadsBytesAndTextExactlyAsStored) {
  TempDir tmp;
  // Line endings, a byte order mark in mid-text and a NUL must all survive. The NUL is added as a
  // character because a plain literal would end there.
  const std::string stored = std::string("{\"format\":\"ulma.session\"}\r\n\xEF\xBB\xBF") + '\0' + "end";
  spit(tmp / "doc.ulma", stored);
  EXPECT_EQ(read_text_capped(tmp / "doc.ulma").value(), stored);
  const auto bytes = read_capped(tmp / "doc.ulma").value();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), stored);
  spit(tmp / "empty", "");
  EXPECT_TRUE(read_capped(tmp / "empty").value().empty());
}

TEST(ReadCapped, FailuresAreIoWithTheSystemsText) {
  TempDir tmp;
  // The last byte opens a three-byte UTF-8 sequence that never continues, so the text is invalid.
  spit(tmp / "latin1.txt", "caf\xE9");
  Result<std::string> bad = read_text_capped(tmp / "latin1.txt");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().code, "io");
  EXPECT_EQ(bad.error().message, "stream did not contain valid UTF-8");
  EXPECT_TRUE(read_capped(tmp / "latin1.txt").ok());  // the binary read takes any bytes

  Result<std::string> folder = read_text_capped(tmp.path());
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().message, "Is a directory (os error 21)");
  Result<std::vector<std::uint8_t>> missing = read_capped(tmp / "gone");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message, "No such file or directory (os error 2)");
}

// A read of a FIFO must answer at once. Should it block, a writer is opened and closed to free
// the reader, so a failure shows as a failure instead of a hung suite.
// The read runs here; a watchdog thread frees it should it block. (Carrying the answer out of
// another thread through a future makes GCC warn about the variant destroyed in its task.)
template <class Read>
auto read_unblocked(const fs::path& fifo, Read read) {
  // Tells the watchdog that the read has come back.
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  bool blocked = false;
  std::thread watchdog([&] {
    // A read that returns in time ends the watchdog here, so a passing test does not wait the 20
    // seconds.
    if (finished.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return;
    // Opening the pipe for writing lets a blocked open go on, and closing it at once gives the
    // reader an end of file.
    blocked = true;
    ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
  });
  auto answer = read();
  // Must come before the join, or the watchdog would sit out its full time and report a block that
  // never happened.
  done.set_value();
  // The flag is a plain bool written by the other thread, so it may be read only after the join.
  watchdog.join();
  EXPECT_FALSE(blocked) << "the read of a FIFO blocked";
  return answer;
}

// Opening a pipe for reading normally waits until someone opens it for writing, and here nobody
// does. Both readers have to notice the file type without falling into that wait. A folder is
// refused too, but with the system's own message.
TEST(ReadCapped, AnythingButARegularFileIsRefusedWithoutWaiting) {
  TempDir tmp;
  const fs::path fifo = tmp / "pipe.ulma";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Result<std::string> text = read_unblocked(fifo, [&] { return read_text_capped(fifo); });
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error().code, "io");
  EXPECT_EQ(text.error().message, "not a regular file");
  Result<std::vector<std::uint8_t>> bytes = read_unblocked(fifo, [&] { return read_capped(fifo); });
  ASSERT_FALSE(bytes.ok());
  EXPECT_EQ(bytes.error().message, "not a regular file");
  ASSERT_FALSE(read_capped(tmp.path()).ok());
  EXPECT_EQ(read_capped(tmp.path()).error().message, "Is a directory (os error 21)");
}

}  // namespace
}  // namespace ulma::store
