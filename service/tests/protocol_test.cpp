// Decoding of request lines and encoding of responses and events.
#include "protocol.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ostrivel {
namespace {

struct DecodeCase {
  std::string line;
  Request want;
  std::string config;  // the decoded configuration as compact JSON; "null" when none
};

TEST(DecodeRequest, FillsFieldsMatchingKeysWithoutRegardToCase) {
  const std::vector<DecodeCase> table = {
      {R"({"type":"ping","id":"1"})", {.Type = "ping", .ID = "1"}, "null"},
      {R"({"TYPE":"ping","Id":"4"})", {.Type = "ping", .ID = "4"}, "null"},
      {R"({"Server_IP":"1.2.3.4","GATEWAY":"5.6.7.8","tYpE":"connect"})",
       {.Type = "connect", .ServerIP = "1.2.3.4", .Gateway = "5.6.7.8"},
       "null"},
      {R"({"type":"connect","config":{"b":1,"a":[true,null]}})",
       {.Type = "connect"},
       R"({"a":[true,null],"b":1})"},
      {R"({"Config":{}})", {}, "{}"},
      {R"({"type":null,"id":null,"config":null,"server_ip":null,"gateway":null})", {}, "null"},
      {R"({"unknown":5,"nested":{"type":"x"},"type":"status"})", {.Type = "status"}, "null"},
      {"null", {}, "null"},
      {"{}", {}, "null"},
      {R"({"id":"first","ID":"second"})", {.ID = "second"}, "null"},
      {R"({"id":"kept","Id":null})", {.ID = "kept"}, "null"},
      {"  {\"type\" : \"ping\" }  ", {.Type = "ping"}, "null"},
      {R"({"type":"connect","protect":true})", {.Type = "connect", .Protect = true}, "null"},
      {R"({"PROTECT":false,"type":"connect"})", {.Type = "connect"}, "null"},
      {R"({"protect":null})", {}, "null"},
      {R"({"protect":true,"Protect":false})", {}, "null"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.line);
    Request got;
    EXPECT_EQ(decodeRequest(c.line, got), std::nullopt);
    EXPECT_EQ(got.Type, c.want.Type);
    EXPECT_EQ(got.ID, c.want.ID);
    EXPECT_EQ(got.ServerIP, c.want.ServerIP);
    EXPECT_EQ(got.Gateway, c.want.Gateway);
    EXPECT_EQ(got.Protect, c.want.Protect);
    EXPECT_EQ(got.Config.dump(), c.config);
  }
}

struct FailCase {
  std::string line;
  std::string id;           // as far as decoded
  std::string description;  // a part of the error text
};

TEST(DecodeRequest, FailsOnWrongJsonTypesKeepingTheId) {
  const std::vector<FailCase> table = {
      {"", "", "parse error"},
      {"   ", "", "parse error"},
      {"{bad}", "", "parse error"},
      {R"({"type":"ping"} x)", "", "parse error"},
      {R"({"type":"ping",})", "", "parse error"},
      {"[1]", "", "must be an object, not array"},
      {"\"ping\"", "", "must be an object, not string"},
      {"42", "", "must be an object, not number"},
      {R"({"id":7})", "", "id must be a string, not number"},
      {R"({"type":1,"id":"a"})", "a", "type must be a string, not number"},
      {R"({"id":"b","config":"x"})", "b", "config must be an object, not string"},
      {R"({"config":[],"ID":"c"})", "c", "config must be an object, not array"},
      {R"({"id":"d","server_ip":{}})", "d", "server_ip must be a string, not object"},
      {R"({"gateway":false,"id":"e","type":2})", "e", "gateway must be a string, not boolean"},
      {R"({"id":"f","protect":"true"})", "f", "protect must be a boolean, not string"},
      {R"({"protect":1,"id":"g"})", "g", "protect must be a boolean, not number"},
      {R"({"protect":{},"id":"h"})", "h", "protect must be a boolean, not object"},
      {"{\"type\":\"\xc3\x28\"}", "", "UTF-8"},
      {std::string(kMaxRequestDepth + 1, '[') + std::string(kMaxRequestDepth + 1, ']'), "",
       "nested deeper than 64 levels"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.line.substr(0, 60));
    Request got;
    const Status err = decodeRequest(c.line, got);
    ASSERT_TRUE(err);
    EXPECT_EQ(got.ID, c.id);
    EXPECT_NE(err->text().find(c.description), std::string::npos) << err->text();
  }
}

TEST(DecodeRequest, NumbersBeyondADoubleFailWhereverTheyStand) {
  const std::string digits400(400, '9');
  const std::vector<std::string> tooLarge = {"1e400", "-1e400", digits400, "-" + digits400};
  const std::vector<std::string> placements = {"%", R"({"id":%})", R"({"type":"ping","other":%,"id":"a"})",
                                               R"({"config":{"outbounds":[{"port":%}]}})"};
  for (const auto& number : tooLarge) {
    for (const auto& placement : placements) {
      std::string line = placement;
      line.replace(line.find('%'), 1, number);
      SCOPED_TRACE(line.substr(0, 60));
      Request got;
      Status err;
      ASSERT_NO_THROW(err = decodeRequest(line, got));
      ASSERT_TRUE(err);
      EXPECT_EQ(err->text().rfind("number overflow parsing '", 0), 0u) << err->text();
    }
  }
  // Within the range, or rounded to zero: decoded as numbers.
  for (const std::string number : {"1e308", "1e-400", "18446744073709551616", "-9223372036854775809"}) {
    SCOPED_TRACE(number);
    Request got;
    EXPECT_EQ(decodeRequest(R"({"type":"ping","config":{"n":)" + number + "}}", got), std::nullopt);
    EXPECT_TRUE(got.Config["n"].is_number());
  }
}

TEST(DecodeRequest, DepthCountIgnoresBracketsInsideStrings) {
  const std::string brackets(5000, '[');
  Request got;
  EXPECT_EQ(decodeRequest(R"({"id":")" + brackets + R"(\"[","type":"ping"})", got), std::nullopt);
  EXPECT_EQ(got.ID, brackets + "\"[");
  // The request object and its configuration count as levels too.
  const std::string deepest = std::string(kMaxRequestDepth - 2, '[') + std::string(kMaxRequestDepth - 2, ']');
  EXPECT_EQ(decodeRequest(R"({"config":{"a":)" + deepest + "}}", got), std::nullopt);
  EXPECT_TRUE(decodeRequest(R"({"config":{"a":[)" + deepest + "]}}", got));
}

// `count` items made by `item(i)`, joined by commas.
std::string items(size_t count, const std::function<std::string(size_t)>& item) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += (i == 0 ? "" : ",") + item(i);
  return out;
}

TEST(DecodeRequest, RefusesMoreValuesThanTheBoundBeforeDecodingAny) {
  const auto zero = [](size_t) { return std::string("0"); };
  const auto key = [](size_t i) { return "\"k" + std::to_string(i) + "\":0"; };
  struct Case {
    std::string line;
    bool accepted;
  };
  // The request object and the configuration are values too; keys are not.
  const std::vector<Case> table = {
      {R"({"id":"x","config":{"a":[)" + items(kMaxRequestValues - 4, zero) + "]}}", true},
      {R"({"id":"x","config":{"a":[)" + items(kMaxRequestValues - 3, zero) + "]}}", false},
      {R"({"id":"x","config":{)" + items(kMaxRequestValues - 3, key) + "}}", true},
      {R"({"id":"x","config":{)" + items(kMaxRequestValues - 2, key) + "}}", false},
      {"[" + items(kMaxRequestValues, [](size_t) { return std::string("{}"); }) + "]", false},
      {R"({"id":"x","pad":")" + std::string(100'000, ',') + R"("})", true},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.line.substr(0, 40) + "... " + std::to_string(c.line.size()) + " bytes");
    Request got;
    const Status err = decodeRequest(c.line, got);
    if (c.accepted) {
      EXPECT_EQ(err, std::nullopt);
      EXPECT_EQ(got.ID, "x");
    } else {
      ASSERT_TRUE(err);
      EXPECT_EQ(err->text(), "more than 4096 values");
      EXPECT_EQ(got.ID, "");  // refused before anything was decoded
    }
  }
}

TEST(DecodeRequest, LaterKeysWinInTheOrderOfTheLine) {
  Request got;
  EXPECT_EQ(decodeRequest(R"({"type":"a","TYPE":"b","type":"c","config":{"k":1,"k":2},"Config":null})", got),
            std::nullopt);
  EXPECT_EQ(got.Type, "c");
  EXPECT_EQ(got.Config.dump(), R"({"k":2})");
}

TEST(LooksLikeHttp, RequestLinesAndHostOrOriginHeadersButNoRequestOfTheProtocol) {
  const std::vector<std::string> http = {
      "POST / HTTP/1.1",
      "GET /index.html?a=b HTTP/1.0",
      "OPTIONS * HTTP/1.1",
      "PUT http://127.0.0.1:23580/x HTTP/1.1",
      "M-SEARCH * HTTP/1.1",
      "Host: 127.0.0.1:23580",
      "host:127.0.0.1",
      "ORIGIN: null",
      "Origin: https://attacker.example",
  };
  const std::vector<std::string> notHttp = {
      R"({"type":"ping","id":"GET / HTTP/1.1"})",
      R"({"type":"connect","config":{"Host":"x"}})",
      "null",
      "   ",
      "POST / HTTP/2",
      "POST / HTTP/1.",
      "POST  / HTTP/1.1",
      "POST / HTTP/1.1 extra",
      "{} / HTTP/1.1",
      "Hostname: x",
      " Host: x",
      "X-Origin: y",
  };
  for (const auto& line : http) EXPECT_TRUE(looksLikeHttp(line)) << line;
  for (const auto& line : notHttp) EXPECT_FALSE(looksLikeHttp(line)) << line;
}

struct EncodeCase {
  Response response;
  std::string line;
};

TEST(Encode, ResponsesKeepKeyOrderAndLeaveOutEmptyFields) {
  const std::vector<EncodeCase> table = {
      {{.ID = "1", .Success = true}, R"({"type":"response","id":"1","success":true})"},
      {{.Success = true}, R"({"type":"response","success":true})"},
      {{.ID = "2", .Success = true, .VpnState = "disconnected"},
       R"({"type":"response","id":"2","success":true,"vpn_state":"disconnected"})"},
      {{.ID = "3", .Error = "already connected", .VpnState = "disconnected"},
       R"({"type":"response","id":"3","success":false,"error":"already connected","vpn_state":"disconnected"})"},
      {{.ID = "4", .Success = true, .VpnState = "connected", .Duration = 90},
       R"({"type":"response","id":"4","success":true,"vpn_state":"connected","duration":90})"},
      {{.ID = "<&>", .Error = "a \"quoted\"\nline\t\x01"},
       R"({"type":"response","id":"\u003c\u0026\u003e","success":false,"error":"a \"quoted\"\nline\t\u0001"})"},
      {{.ID = "bad\xff\xfe utf8 \xe2\x82", .Success = true},
       "{\"type\":\"response\",\"id\":\"bad\xef\xbf\xbd\xef\xbf\xbd utf8 \xef\xbf\xbd\",\"success\":true}"},
      {{.ID = "\xc3\xa9\xe2\x80\xa8", .Success = true},
       "{\"type\":\"response\",\"id\":\"\xc3\xa9\xe2\x80\xa8\",\"success\":true}"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(encode(c.response), c.line);
  }
}

TEST(Encode, StateEventsKeepKeyOrderAndLeaveOutEmptyFields) {
  StateEvent connecting;
  connecting.VpnState = "connecting";
  EXPECT_EQ(encode(connecting), R"({"type":"stateChanged","vpn_state":"connecting"})");

  StateEvent failed;
  failed.VpnState = "disconnected";
  failed.Reason = "start xray: <bin>/xray & co";
  EXPECT_EQ(
      encode(failed),
      R"({"type":"stateChanged","vpn_state":"disconnected","reason":"start xray: \u003cbin\u003e/xray \u0026 co"})");

  StateEvent timed;
  timed.VpnState = "connected";
  timed.Duration = 3;
  timed.Reason = "r";
  EXPECT_EQ(encode(timed), R"({"type":"stateChanged","vpn_state":"connected","duration":3,"reason":"r"})");
}

}  // namespace
}  // namespace ostrivel
