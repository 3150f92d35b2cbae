// The dispatcher as a pure function: (command, JSON) -> the kind of answer and its text.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <thread>

#include "host_fixture.hpp"
#include "lib.hpp"

namespace ulma {
namespace {

using testing::RefusingDialogs;
using testing::RefusingReveal;
using testing::TempHome;

// Each test gets its own object of this fixture, so a launch document set or a folder made in one
// test never reaches the next. No worker is given to ctx_, which is why run() can expect its
// answer before dispatch() returns.
class Dispatch : public ::testing::Test {
 protected:
  // Parses the arguments, dispatches them and hands back the one reply. The callback writes to
  // locals by reference, so it must not be called after this function has returned.
  Outcome run(std::string_view name, const std::string& json) {
    std::optional<Outcome> got;
    int replies = 0;
    dispatch(ctx_, name, Json::parse(json), [&](Outcome o) {
      ++replies;
      got.emplace(std::move(o));
    });
    // Counted rather than only stored, because a second reply would otherwise just replace the
    // first unseen.
    EXPECT_EQ(replies, 1) << name;
    return got ? std::move(*got) : Outcome::refusal("no reply");
  }
  TempHome home_;
  // Built from home_, so it has to stay below it: members are initialised in the order they are
  // declared.
  Environment env_ = home_.env();
  UlmaState state_;
  RefusingDialogs dialogs_;
  RefusingReveal reveal_;
  // Comes after everything it is built from. It works on state_ itself, so a set_launch() made by
  // a test shows in the next run().
  HostContext ctx_{state_, env_, dialogs_, reveal_};
};

// Arguments that must be refused by the shell before any body runs, naming the key.
struct Refusal {
  const char* command;
  const char* args;
  const char* key;  // nullptr: "Command … not found"
};

TEST_F(Dispatch, RefusesWithTheShellsOwnText) {
  // Command names and folder names match to the letter, so a capital or a trailing space is enough
  // for a refusal. A fault inside target is reported under "target", not under the inner key. The
  // array form of target is read by position as dir, name, path, overwrite: a fifth element is
  // refused, and so is null in fourth place, since overwrite may be left out but not be null. With
  // {"limit":3} alone, the missing dir is what gets named.
  const Refusal cases[] = {
      {"nope", "{}", nullptr},
      {"Get_launch_document", "{}", nullptr},
      {"get_launch_document ", "{}", nullptr},
      {"read_text_document", "{}", "path"},
      {"read_text_document", R"({"path":null})", "path"},
      {"read_text_document", R"({"path":7})", "path"},
      {"read_binary_document", R"({"path":["/a"]})", "path"},
      {"read_text_document", R"({"path":"/a","limit":-4})", "limit"},
      {"read_binary_document", R"({"path":"/a","limit":"4"})", "limit"},
      {"reveal_in_file_manager", R"({})", "path"},
      {"list_recent_documents", R"({"dir":"Sessions"})", "dir"},
      {"list_recent_documents", R"({"dir":"roomprints"})", "dir"},
      {"list_recent_documents", R"({"limit":3})", "dir"},
      {"list_recent_documents", R"({"dir":"exports","limit":-1})", "limit"},
      {"list_recent_documents", R"({"dir":"exports","limit":2.5})", "limit"},
      {"list_recent_documents", R"({"dir":"exports","limit":-3.0})", "limit"},  // never made unsigned
      {"list_recent_documents", R"({"dir":"exports","limit":"3"})", "limit"},
      {"save_text_document", R"({"contents":"x"})", "target"},
      {"save_text_document", R"({"target":{"dir":"sessions","name":"a"}})", "contents"},
      {"save_text_document", R"({"target":{"dir":"Sessions"},"contents":""})", "target"},
      {"save_text_document", R"({"target":{"overwrite":null},"contents":""})", "target"},
      {"save_text_document", R"({"target":{"overwrite":"yes"},"contents":""})", "target"},
      {"save_text_document", R"({"target":{"name":5},"contents":""})", "target"},
      {"save_text_document", R"({"target":"sessions/a","contents":""})", "target"},
      {"save_text_document", R"({"target":["sessions","a"],"contents":""})", "target"},
      {"save_text_document", R"({"target":["sessions","a",null,true,1],"contents":""})", "target"},
      {"save_text_document", R"({"target":["sessions","a",null,null],"contents":""})", "target"},
      {"save_binary_document", R"({"target":{"path":"/x"},"contents":12})", "contents"},
      {"open_file_dialog", R"({"filters":[{"name":"x"}]})", "filters"},
      {"open_file_dialog", R"({"filters":[{"name":"x","extensions":"ulma"}]})", "filters"},
      {"open_file_dialog", R"({"filters":{"name":"x","extensions":[]}})", "filters"},
      {"open_file_dialog", R"({"multiple":"yes"})", "multiple"},
      {"save_file_dialog", R"({"defaultName":3})", "defaultName"},
      {"save_file_dialog", R"({"filters":[["a"]]})", "filters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    Outcome o = run(c.command, c.args);
    ASSERT_TRUE(o.is_refusal());
    if (!c.key) {
      EXPECT_EQ(o.refusal_text(), "Command " + std::string(c.command) + " not found");
    } else {
      const std::string prefix = "invalid args `" + std::string(c.key) + "` for command `" +
                                 c.command + "`: ";
      // Only the start of the text is fixed here. For limit -4 it is "invalid args `limit` for
      // command `read_text_document`: ", and the size check below asks for some reason after it
      // without fixing the words.
      EXPECT_TRUE(o.refusal_text().starts_with(prefix)) << o.refusal_text();
      EXPECT_GT(o.refusal_text().size(), prefix.size());
    }
  }
}

// Arguments that decode (extra keys, nulls for optional values, the array forms), so the body
// runs and answers with a value or its own error, never the shell's refusal.
TEST_F(Dispatch, DecodesWhatThePageMaySend) {
  // These mark the near side of the refusals above: 3.0 is taken as a whole number where 2.5 is
  // not, a null limit counts as none given, and a target array may stop after three elements,
  // leaving overwrite out. Rows whose body then fails, such as the file under /nowhere, still
  // pass, because an error is not a refusal.
  const std::pair<const char*, const char*> cases[] = {
      {"save_text_document",
       R"({"target":{"dir":"sessions","name":"a.ulma","extra":1},"contents":"x","more":true})"},
      {"save_text_document", R"({"target":{"dir":null,"name":null,"path":null},"contents":""})"},
      {"save_text_document", R"({"target":["sessions","b.ulma",null,true],"contents":""})"},
      {"save_text_document", R"({"target":[null,null,"/tmp/x.ulma"],"contents":""})"},
      {"save_binary_document", R"({"target":{"dir":"exports","name":"m.wav"},"contents":""})"},
      {"list_recent_documents", R"({"dir":"recovery"})"},
      {"list_recent_documents", R"({"dir":"roomPrints","limit":null})"},
      {"list_recent_documents", R"({"dir":"exports","limit":0})"},
      {"list_recent_documents", R"({"dir":"exports","limit":3.0})"},
      {"read_text_document", R"({"path":"/nowhere/x.ulma","state":1,"app":2})"},
      {"get_ulma_directories", R"({"anything":1})"},
  };
  for (const auto& [command, args] : cases) {
    SCOPED_TRACE(std::string(command) + " " + args);
    Outcome o = run(command, args);
    // The streamed text is evaluated only when the check fails, so refusal_text() is asked for
    // only on a real refusal.
    EXPECT_FALSE(o.is_refusal()) << o.refusal_text();
  }
}

TEST_F(Dispatch, BytesBesideTheArgumentsGoOnlyToTheBinarySave) {
  // Without MFD_ALLOW_SEALING the file starts out sealed against further seals, and F_ADD_SEALS
  // below would fail.
  const int fd = memfd_create("dispatch-bytes", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "abc", 3), 3);
  // The seals fix both the length and the contents, so the three bytes have to be written before
  // this step; a write after it fails.
  ASSERT_EQ(::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE), 0);
  // The counterpart of run() for dispatch_bytes(), passing the descriptor and its length of 3
  // beside the JSON. One descriptor serves every call in this test, so a refusal that closed it
  // would break the save at the end.
  const auto run_bytes = [&](std::string_view name, const std::string& json) {
    std::optional<Outcome> got;
    int replies = 0;
    dispatch_bytes(ctx_, name, Json::parse(json), fd, 3, [&](Outcome o) {
      ++replies;
      got.emplace(std::move(o));
    });
    EXPECT_EQ(replies, 1) << name;
    return got ? std::move(*got) : Outcome::refusal("no reply");
  };
  // Each row holds the call in its first pair and the complete refusal text at the start of its
  // second. The last row has neither target nor contents and is refused for target alone, because
  // here the bytes take the place of contents.
  const std::pair<const char*, const char*> refused[][2] = {
      {{"nope", "{}"}, {"Command nope not found", nullptr}},
      {{"save_text_document", R"({"target":{"dir":"exports","name":"a"}})"},
       {"invalid args for command `save_text_document`: only save_binary_document takes bytes",
        nullptr}},
      {{"save_binary_document", R"({"target":{"dir":"exports","name":"a"},"contents":"YWJj"})"},
       {"invalid args `contents` for command `save_binary_document`: given both as text and as "
        "bytes",
        nullptr}},
      {{"save_binary_document", "{}"},
       {"invalid args `target` for command `save_binary_document`: missing required key target",
        nullptr}},
  };
  for (const auto& c : refused) {
    Outcome o = run_bytes(c[0].first, c[0].second);
    ASSERT_TRUE(o.is_refusal()) << c[0].first;
    EXPECT_EQ(o.refusal_text(), c[1].first);
  }
  // The same target as in the refused rows but without a contents key, so the bytes are the only
  // source and the save goes through.
  Outcome saved =
      run_bytes("save_binary_document", R"({"target":{"dir":"exports","name":"a.bin"}})");
  ASSERT_TRUE(saved.is_value());
  EXPECT_EQ(saved.json()["name"], "a.bin");
  ::close(fd);
}

TEST_F(Dispatch, DialogFailuresArriveAsErrorRecords) {
  for (const char* c : {"open_file_dialog", "save_file_dialog"}) {
    // The filters are well formed, so decoding succeeds and the answer comes from RefusingDialogs.
    // It must arrive as an error with a code, which the page can tell from a shell refusal.
    Outcome o = run(c, R"({"filters":[{"name":"ULMA room","extensions":["room"]}]})");
    ASSERT_TRUE(o.is_error()) << c;
    EXPECT_FALSE(o.err().code.empty());
  }
}

TEST_F(Dispatch, LaunchDocumentIsAnsweredOnce) {
  // Set on the state directly, without a launch scan, so no such file has to exist.
  state_.set_launch("/home/u/a field.ulma");
  Outcome first = run("get_launch_document", "{}");
  ASSERT_TRUE(first.is_value());
  EXPECT_EQ(first.json(), Json("/home/u/a field.ulma"));
  // The first answer takes the document out of the state. Asking again gives null as an ordinary
  // value, not an error, so a page that loads twice does not open the document twice.
  Outcome second = run("get_launch_document", "{}");
  ASSERT_TRUE(second.is_value());
  EXPECT_TRUE(second.json().is_null());
}

TEST_F(Dispatch, DirectoryReportsKeepTheirOrder) {
  Outcome o = run("get_ulma_directories", "{}");
  ASSERT_TRUE(o.is_value());
  // Compared as dumped text, so the order of the keys counts as well as their values. The keys are
  // the names used in commands and differ from the folder names: roomPrints stands for "Room
  // Prints".
  EXPECT_EQ(o.json().dump(),
            Json({{"root", home_.root().string()},
                  {"sessions", (home_.root() / "Sessions").string()},
                  {"banks", (home_.root() / "Banks").string()},
                  {"roomPrints", (home_.root() / "Room Prints").string()},
                  {"recordings", (home_.root() / "Recordings").string()},
                  {"exports", (home_.root() / "Exports").string()},
                  {"recovery", (home_.root() / "Recovery").string()}})
                .dump());
  EXPECT_FALSE(std::filesystem::exists(home_.root()));  // reporting creates nothing
  Outcome made = run("ensure_ulma_directories", "{}");
  ASSERT_TRUE(made.is_value());
  // Making the folders answers with the same record as reporting them, so a caller can use either
  // result.
  EXPECT_EQ(made.json(), o.json());
  EXPECT_TRUE(std::filesystem::is_directory(home_.root() / "Room Prints"));
}

TEST_F(Dispatch, ErrorRecordsAreTwoStrings) {
  // The root lies at Documents/ULMA, so a plain file named Documents blocks every folder below it,
  // whatever rights the test runs with.
  home_.write(home_.path() / "Documents", "a file where the folder should be");
  Outcome o = run("ensure_ulma_directories", "{}");
  ASSERT_TRUE(o.is_error());
  const Json j = o.err().to_json();
  EXPECT_EQ(j.size(), 2u);
  // With exactly two entries and code as the first, message is the only other key the record can
  // hold.
  EXPECT_EQ(j.begin().key(), "code");
  EXPECT_EQ(j["code"], "io");
  // 17 is EEXIST on Linux: the name to be made as a folder is already taken by the file.
  EXPECT_TRUE(j["message"].get<std::string>().ends_with("(os error 17)")) << j.dump();
}


// A worker the test runs by hand, on a thread of its own as the window's does.
class HeldWorker final : public Worker {
 public:
  // Only queues the job. Neither the work nor its reply runs until finish_all(), which lets a test
  // look at the state in between.
  void run(std::function<Outcome()> work, Reply done) override { jobs.push_back({std::move(work), std::move(done)}); }
  // Runs the jobs one after another in the order they were queued, each work on a fresh thread and
  // each reply on the calling thread. A reply must not queue another job here, since growing the
  // vector would invalidate the loop over it.
  void finish_all() {
    for (auto& job : jobs) {
      Outcome o = Outcome::value(nullptr);
      // The join comes before o is read, so the two threads never touch it at once. An exception
      // that left the work would end the process, as nothing on that thread catches it.
      std::thread([&]() { o = job.first(); }).join();
      job.second(std::move(o));
    }
    jobs.clear();
  }
  std::vector<std::pair<std::function<Outcome()>, Reply>> jobs;
};

TEST_F(Dispatch, ReadsRunOnTheWorkerWhileEverythingElseAnswersAtOnce) {
  home_.write(home_.root() / "Sessions" / "a.ulma", "text");
  HeldWorker worker;
  // Same services as the fixture's context, plus the worker; that pointer is what moves the reads
  // off the calling thread.
  HostContext ctx{state_, env_, dialogs_, reveal_, &worker};
  const std::string path = (home_.root() / "Sessions" / "a.ulma").string();
  std::vector<Outcome> answers;
  // Collects the answers in order of arrival, which here differs from the order of the calls.
  const auto keep = [&](Outcome o) { answers.push_back(std::move(o)); };
  dispatch(ctx, "read_text_document", Json{{"path", path}}, keep);
  // The file holds four bytes, so a limit of 2 makes this read fail, but only once the worker runs
  // it.
  dispatch(ctx, "read_binary_document", Json{{"path", path}, {"limit", 2u}}, keep);
  dispatch(ctx, "read_text_document", Json{{"path", 7}}, keep);  // refused before any work
  dispatch(ctx, "get_launch_document", Json::object(), keep);
  // Of four calls, the third (refused) and the fourth (launch document) have answered; the two
  // reads are still waiting.
  ASSERT_EQ(answers.size(), 2u) << (answers[0].is_refusal() ? answers[0].refusal_text() : "");
  EXPECT_TRUE(answers[0].is_refusal());
  EXPECT_TRUE(answers[1].is_value());
  // The refused read must not have been queued, or there would be three jobs.
  ASSERT_EQ(worker.jobs.size(), 2u);
  worker.finish_all();
  ASSERT_EQ(answers.size(), 4u);
  // The reads answer after the other two, in the order they were queued: the text first, then the
  // one over its limit.
  EXPECT_EQ(answers[2].json(), "text");
  EXPECT_EQ(answers[3].err().code, "too-large");
}

// The argument text as it arrives from the page, read once at the edge.
TEST(Arguments, TextThatIsNotOneJsonObjectWithUniqueKeysIsRefused) {
  struct Case {
    const char* text;
    const char* refusal;  // nullptr: read
  };
  // A repeated key is blamed on the top-level argument it lies in, however deep: k given twice
  // inside x[0] is reported as `x`. Keys need to be unique only within one object, so k in two
  // neighbouring elements is fine. Even x, which the command has no use for, is checked. Text
  // after a complete object makes the whole not JSON.
  const Case cases[] = {
      {"{nope", "invalid args for command `save_text_document`: the arguments are not JSON"},
      {"", "invalid args for command `save_text_document`: the arguments are not JSON"},
      {R"({"target":{}} trailing)", "invalid args for command `save_text_document`: the arguments are not JSON"},
      {"[1,2]", "invalid args for command `save_text_document`: expected an object of arguments, found an array"},
      {"\"text\"", "invalid args for command `save_text_document`: expected an object of arguments, found a string"},
      {R"({"target":{"dir":"sessions","dir":"exports","name":"a"},"contents":""})",
       "invalid args `target` for command `save_text_document`: the key dir is given twice"},
      {R"({"target":{"path":"/a","name":"b","path":"/c"},"contents":""})",
       "invalid args `target` for command `save_text_document`: the key path is given twice"},
      {R"({"contents":"a","target":{},"contents":"b"})",
       "invalid args `contents` for command `save_text_document`: the key contents is given twice"},
      {R"({"target":{"dir":"sessions","name":"a"},"contents":"","x":[{"k":1,"k":2}]})",
       "invalid args `x` for command `save_text_document`: the key k is given twice"},
      {"null", nullptr},
      {R"({"target":{"dir":"sessions","name":"a"},"contents":"","x":[{"k":1},{"k":2}]})", nullptr},
  };
  for (const Case& c : cases) {
    const ParsedArguments got = parse_arguments("save_text_document", c.text);
    if (c.refusal) {
      EXPECT_FALSE(got.args.has_value()) << c.text;
      EXPECT_EQ(got.refusal, c.refusal) << c.text;
    } else {
      ASSERT_TRUE(got.args.has_value()) << c.text << ": " << got.refusal;
      // A bare null is read too, and must come out as an object, so that the code after it can
      // look up keys without a special case.
      EXPECT_TRUE(got.args->is_object()) << c.text;
    }
  }
}

// Services that fail by throwing, as a library fault or exhausted memory would.
class ThrowingDialogs final : public DialogService {
 public:
  // Throws without ever calling its OpenDone, so the only possible answer is one the dispatcher
  // makes from the exception.
  void open_files(const std::vector<DialogFilter>&, bool, const std::filesystem::path&, OpenDone) override {
    throw std::runtime_error("the chooser could not be made");
  }
  void save_file(const std::vector<DialogFilter>&, const std::string&, const std::filesystem::path&,
                 SaveDone done) override {
    // Keeps the callback and returns, as a real dialog would while the user is still choosing; the
    // test calls it after dispatch() is over.
    later = std::move(done);
  }
  SaveDone later;
};

class ThrowingReveal final : public RevealService {
 public:
  Status show_item(const std::filesystem::path&) override { throw std::bad_alloc(); }
};

TEST(Arguments, ACommandThatThrowsStillAnswersWithItsFailureCode) {
  TempHome home;
  home.write(home.root() / "Sessions" / "a.ulma", "x");
  const Environment env = home.env();
  UlmaState state;
  ThrowingDialogs dialogs;
  ThrowingReveal reveal;
  HostContext ctx{state, env, dialogs, reveal};
  std::vector<Outcome> answers;
  const auto keep = [&](Outcome o) { answers.push_back(std::move(o)); };
  dispatch(ctx, "open_file_dialog", Json::object(), keep);
  // Names an existing file under the root, so that the command gets as far as the service that
  // throws.
  dispatch(ctx, "reveal_in_file_manager", Json{{"path", (home.root() / "Sessions" / "a.ulma").string()}}, keep);
  ASSERT_EQ(answers.size(), 2u);
  ASSERT_TRUE(answers[0].is_error());
  // The code belongs to the command and the message is the exception's own what().
  EXPECT_EQ(answers[0].err(), UlmaError::make("dialog-failed", "the chooser could not be made"));
  ASSERT_TRUE(answers[1].is_error());
  EXPECT_EQ(answers[1].err().code, "reveal-failed");
  // The what() of bad_alloc is left to the standard library, so only its presence can be checked.
  EXPECT_FALSE(answers[1].err().message.empty());

  // A dialog that answers with a reply the page can no longer take: the dispatcher settles once.
  dispatch(ctx, "save_file_dialog", Json::object(), [&](Outcome o) {
    // Stored before the throw, so that each call of this callback leaves a trace to count.
    answers.push_back(std::move(o));
    throw std::runtime_error("the reply failed");
  });
  ASSERT_TRUE(dialogs.later);
  // The exception from the reply must stop inside the dispatcher and not come out into the dialog
  // that called back.
  EXPECT_NO_THROW(dialogs.later(std::optional<SaveChoice>(SaveChoice{home.path() / "s.ulma", false})));
  // Two answers from before plus one. Had the dispatcher treated the failed reply as a failed
  // command and answered again, there would be four.
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_TRUE(answers[2].is_value());
}

}  // namespace
}  // namespace ulma
