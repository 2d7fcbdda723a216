// The command line taken apart, and the words for a refused link.
#include <gtest/gtest.h>

#include "arguments.h"
#include "link_problem.h"

namespace {

std::string usageError(const QStringList& arguments) {
  const auto parsed = parseArguments(arguments);
  const auto* error = std::get_if<UsageError>(&parsed);
  return error ? error->message.toStdString() : "(accepted)";
}

TEST(CliArguments, OptionsMayStandAnywhereAndReachTheirCommand) {
  const auto parsed = parseArguments({"connect", "--json", "--no-wait"});
  ASSERT_TRUE(std::holds_alternative<Invocation>(parsed));
  const Invocation& a = std::get<Invocation>(parsed);
  EXPECT_EQ(a.command, "connect");
  EXPECT_TRUE(a.json);
  EXPECT_TRUE(a.noWait);

  const Invocation b = std::get<Invocation>(parseArguments({"--json", "import", "-"}));
  EXPECT_EQ(b.command, "import");
  EXPECT_EQ(b.arguments, QStringList{"-"});
  // After "--" a link that begins with a dash is still the link.
  const Invocation c = std::get<Invocation>(parseArguments({"import", "--", "-x"}));
  EXPECT_EQ(c.arguments, QStringList{"-x"});
  // Help wins over a missing argument, so "import --help" explains import.
  const Invocation d = std::get<Invocation>(parseArguments({"import", "--help"}));
  EXPECT_TRUE(d.help);
  EXPECT_EQ(d.command, "import");
}

TEST(CliArguments, BadCommandLinesAreRefusedWithTheReason) {
  const std::pair<QStringList, std::string> cases[] = {
      {{}, "no command given"},
      {{"frobnicate"}, "unknown command: frobnicate"},
      {{"Status"}, "unknown command: Status"},
      {{"status", "--fast"}, "unknown option: --fast"},
      {{"disconnect", "--no-wait"}, "unknown option: --no-wait"},
      {{"--no-wait"}, "unknown option: --no-wait"},
      {{"import"}, "missing argument: ostrivelctl import LINK | import -"},
      {{"import", "a", "b"}, "unexpected argument: b"},
      {{"status", "now"}, "unexpected argument: now"},
      {{"frobnicate", "--help"}, "unknown command: frobnicate"},
  };
  for (const auto& [arguments, expected] : cases) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    EXPECT_EQ(usageError(arguments), expected);
  }
  const auto parsed = parseArguments({"--json", "nope"});
  EXPECT_TRUE(std::get<UsageError>(parsed).json) << "a JSON reader gets the usage error as JSON too";
}

TEST(CliArguments, ARefusedLinkIsToldWhatItLacks) {
  const std::pair<QString, std::string> cases[] = {
      {"https://example.com", "Invalid VLESS link: it does not begin with vless://"},
      {"VLESS://u@h:443?pbk=k", "Invalid VLESS link: it does not begin with vless://"},
      {"vless://u@h?pbk=k", "Invalid VLESS link"},
      {"vless://u@h:443/?pbk=k", "Invalid VLESS link"},
      {"vless://u@h:443?pbk=k#%zz", "Invalid VLESS link"},
      {"vless://u@h:443?sni=a", "Invalid VLESS link: it lacks the server's public key (pbk)"},
      {"vless://@h:0?pbk=k",
       "Invalid VLESS link: it lacks the user id before \"@\", a port above 0"},
      {"vless://u@:443?pbk=k", "Invalid VLESS link: it lacks the server address"},
  };
  for (const auto& [link, expected] : cases) {
    SCOPED_TRACE(link.toStdString());
    EXPECT_EQ(linkProblem(link).toStdString(), expected);
  }
}

}  // namespace
