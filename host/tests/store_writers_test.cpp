// The store counts as writing exactly while another process has a SQLite write transaction
// open on one of its WAL databases, and looking does not get in that writer's way.
#include "shell/store_writers.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "store_tmpdir.hpp"

namespace ulma {
namespace {

// A python3 child with its own SQLite: one line on stdin moves it to the next step, and it
// prints each step's name once it is there.
constexpr const char* kWriter = R"py(
import sqlite3, sys
db = sqlite3.connect(sys.argv[1], isolation_level=None)
db.execute('PRAGMA journal_mode=WAL')
db.execute('CREATE TABLE IF NOT EXISTS t (v TEXT)')
print('open', flush=True); sys.stdin.readline()
db.execute('BEGIN'); db.execute('SELECT * FROM t').fetchall()
print('reading', flush=True); sys.stdin.readline()
db.execute("INSERT INTO t VALUES ('x')")
print('writing', flush=True); sys.stdin.readline()
db.execute('COMMIT')
print('committed', flush=True); sys.stdin.readline()
)py";

class Writer {
 public:
  explicit Writer(const std::string& db) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::execl("/usr/bin/python3", "python3", "-c", kWriter, db.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = ::fdopen(in[1], "w");
    from_ = ::fdopen(out[0], "r");
  }
  ~Writer() {
    if (to_) std::fclose(to_);
    if (from_) std::fclose(from_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  std::string step() {
    char line[64] = {};
    if (!from_ || !std::fgets(line, sizeof line, from_)) return "";
    std::string s(line);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  void next() {
    std::fputs("\n", to_);
    std::fflush(to_);
  }

 private:
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};

TEST(StoreWriters, WritingOnlyWhileATransactionIsOpen) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir / "localstorage");
  EXPECT_FALSE(store_writing(dir.path()));
  EXPECT_FALSE(store_writing(dir / "missing"));

  Writer w((dir / "localstorage" / "page.localstorage").string());
  ASSERT_EQ(w.step(), "open");
  EXPECT_FALSE(store_writing(dir.path()));
  w.next();
  ASSERT_EQ(w.step(), "reading");  // a reader's transaction is no write in flight
  EXPECT_FALSE(store_writing(dir.path()));
  w.next();
  ASSERT_EQ(w.step(), "writing");
  EXPECT_TRUE(store_writing(dir.path()));
  EXPECT_TRUE(store_writing(dir.path()));  // looking twice changes nothing
  w.next();
  ASSERT_EQ(w.step(), "committed");  // the writer was never held up by the looking
  EXPECT_FALSE(store_writing(dir.path()));
  w.next();
}

}  // namespace
}  // namespace ulma
