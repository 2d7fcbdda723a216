// The state file that lets a restarted daemon take down what a killed one left.
#include "tunnel_journal.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace ostrivel {
namespace {

namespace fs = std::filesystem;

class TunnelJournalTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "ostrivel-journal-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  TunnelLeftovers onDisk() const {
    std::ifstream in(path());
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    TunnelLeftovers leftovers;
    const Status err = parseLeftovers(text, leftovers);
    EXPECT_EQ(err, std::nullopt) << err->text() << ": " << text;
    return leftovers;
  }
  std::string path() const { return (dir_ / "ostrivel-daemon.state").string(); }

  fs::path dir_;
};

TEST_F(TunnelJournalTest, HoldsWhatEachBringUpAddedUntilItIsTakenDown) {
  TunnelJournal journal(path());
  journal.programStarted(1, "xray", 4242);
  EXPECT_EQ(onDisk(), (TunnelLeftovers{{}, {{"xray", 4242}}}));
  struct stat st {};
  ASSERT_EQ(::stat(path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A second bring-up beside the first (one that began after a disconnect of the first).
  journal.routesBegun(1, {"203.0.113.7"});
  journal.routesBegun(2, {"203.0.113.7", "0.0.0.0/1"});
  journal.programStarted(2, "tun2socks", 4343);
  EXPECT_EQ(onDisk(), (TunnelLeftovers{{"203.0.113.7", "0.0.0.0/1"}, {{"xray", 4242}, {"tun2socks", 4343}}}));

  // Taking one down keeps what the other still has out there, shared routes included.
  journal.forget(1);
  EXPECT_EQ(onDisk(), (TunnelLeftovers{{"203.0.113.7", "0.0.0.0/1"}, {{"tun2socks", 4343}}}));
  journal.forget(2);
  EXPECT_FALSE(fs::exists(path()));
}

TEST_F(TunnelJournalTest, ReplacesALinkInsteadOfWritingThroughIt) {
  const fs::path target = dir_ / "target";
  std::ofstream(target) << "keep";
  fs::create_symlink(target, path());
  TunnelJournal journal(path());
  journal.routesBegun(1, {"8.8.8.8"});
  EXPECT_FALSE(fs::is_symlink(path()));
  EXPECT_EQ(onDisk().routes, std::vector<std::string>{"8.8.8.8"});
  std::ifstream in(target);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "keep");
}

TEST_F(TunnelJournalTest, AFileThatCannotBeWrittenStopsNothing) {
  TunnelJournal journal((dir_ / "missing" / "ostrivel-daemon.state").string());
  journal.routesBegun(1, {"8.8.8.8"});
  journal.programStarted(1, "xray", 4242);
  journal.forget(1);
  EXPECT_TRUE(fs::is_empty(dir_));
}

struct ParseCase {
  const char* name;
  std::string text;
  bool damaged;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseLeftovers : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseLeftovers, AcceptsOnlyWhatABringUpWrites) {
  TunnelLeftovers leftovers{{"kept"}, {}};
  const Status err = parseLeftovers(GetParam().text, leftovers);
  EXPECT_EQ(err.has_value(), GetParam().damaged) << (err ? err->text() : "accepted");
  if (err) {
    EXPECT_EQ(leftovers.routes, std::vector<std::string>{"kept"});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseLeftovers,
    testing::Values(
        ParseCase{"written", formatLeftovers({{"203.0.113.7", "128.0.0.0/1"}, {{"xray", 77}}}), false},
        ParseCase{"empty object", "{}", false}, ParseCase{"empty text", "", true},
        ParseCase{"cut short", R"({"routes":["8.8.8.8")", true}, ParseCase{"not an object", "[]", true},
        ParseCase{"unknown key", R"({"routes":[],"exec":"sh"})", true},
        ParseCase{"routes not a list", R"({"routes":"8.8.8.8"})", true},
        ParseCase{"route with an option", R"({"routes":["-net"]})", true},
        ParseCase{"route with more words", R"({"routes":["8.8.8.8 192.168.1.1"]})", true},
        ParseCase{"other net", R"({"routes":["0.0.0.0/0"]})", true},
        ParseCase{"other program", R"({"programs":[{"name":"launchd","pid":77}]})", true},
        ParseCase{"program path", R"({"programs":[{"name":"../xray","pid":77}]})", true},
        ParseCase{"pid 1", R"({"programs":[{"name":"xray","pid":1}]})", true},
        ParseCase{"pid 0", R"({"programs":[{"name":"xray","pid":0}]})", true},
        ParseCase{"negative pid", R"({"programs":[{"name":"xray","pid":-1}]})", true},
        ParseCase{"pid beyond pid_t", R"({"programs":[{"name":"xray","pid":4294967296}]})", true},
        ParseCase{"pid out of any range", R"({"programs":[{"name":"xray","pid":1e400}]})", true},
        ParseCase{"pid as text", R"({"programs":[{"name":"xray","pid":"77"}]})", true},
        ParseCase{"program with more keys", R"({"programs":[{"name":"xray","pid":77,"signal":9}]})", true}));

}  // namespace
}  // namespace ostrivel
