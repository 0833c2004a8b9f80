#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>

#include "platform/clock.h"
#include "platform/json.h"
#include "platform/runtime.h"
#include "platform/trace.h"
#include "platform/web.h"
#include "platform_io/temp_dir.h"
#include "platform_io/test_http_server.h"

using namespace vintrel::platform;
using vintrel::testing::TempDir;
using vintrel::testing::TestHttpServer;

namespace {

using Response = TestHttpServer::Response;

// Pumps the client until `done` holds. The bound is only a guard against a broken client; the
// loopback server answers at once.
template <typename Pred>
bool pumpUntil(WebClient& client, Pred done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    client.poll();
    if (done()) break;
    client.waitForActivity(20);
  }
  return true;
}

// One request's answer, filled by its callback.
struct Answer {
  std::optional<WebReply> reply;
  int calls = 0;
  WebCallback callback() {
    return [this](const WebReply& r) {
      reply = r;
      ++calls;
    };
  }
};

}  // namespace

TEST(Web, FormEncoding) {
  EXPECT_EQ(formEncode({}), "");
  EXPECT_EQ(formEncode({{"method", "w"}, {"file", "vintrel-_ab"}, {"data", "{\"a\":\"x y\"}"}}),
            "method=w&file=vintrel-_ab&data=%7B%22a%22%3A%22x+y%22%7D");
  EXPECT_EQ(formEncode({{"k&=", "a+b/c?d%\xc3\xb1~*-._"}, {"", ""}}), "k%26%3D=a%2Bb%2Fc%3Fd%25%C3%B1%7E*-._&=");
}

TEST(Web, AddressRules) {
  struct Row {
    const char* url;
    bool allowPlainHttp;
    bool allowed;
  };
  const std::vector<Row> rows = {
      {"https://example.com/save/fileio.php", false, true},
      {"HTTPS://Example.com:8443/x?y=1", false, true},
      {"http://127.0.0.1:8080/x", false, true},
      {"http://localhost/x", false, true},
      {"http://LocalHost/x", false, true},
      {"http://[::1]:9/x", false, true},
      {"http://example.com/x", false, false},  // https required away from loopback
      {"http://127.0.0.2/x", false, false},
      {"http://localhost.example.com/x", false, false},
      {"http://example.com/x", true, true},  // unless the setting allows it
      {"ftp://example.com/x", true, false},
      {"file:///etc/passwd", true, false},
      {"javascript:alert(1)", true, false},
      {"save/fileio.php", true, false},  // relative: there is no base address to add
      {"//example.com/x", true, false},
      {"https://user:secret@example.com/x", false, false},  // no credentials
      {"https://user@example.com/x", false, false},
      {"https://example.com/a b", false, false},
      {"", false, false},
  };
  for (const Row& row : rows) {
    std::string reason;
    auto got = checkWebAddress(row.url, row.allowPlainHttp, &reason);
    EXPECT_EQ(got.has_value(), row.allowed) << row.url << " (" << reason << ")";
    if (!row.allowed) {
      EXPECT_FALSE(reason.empty()) << row.url;
    }
  }
  EXPECT_EQ(checkWebAddress("HTTPS://example.com/a", false), "https://example.com/a");
}

TEST(Web, PostAndGetSendFormsAndDeliverReplies) {
  TestHttpServer server([](const TestHttpServer::Request& req) {
    Response r;
    r.body = req.method == "POST" ? R"({"slots":["Autoguardado"]})" : "got " + req.target;
    r.headers.push_back({"Content-Type", "application/json"});
    return r;
  });
  ManualClock clock;
  WebClient client(clock);

  Answer post, get;
  client.post(server.url("/save/fileio.php"), {{"method", "r"}, {"file", "vintrel-_g"}}, post.callback());
  client.get(server.url("/ping?x=1#frag"), {{"a", "b c"}}, get.callback());
  EXPECT_EQ(post.calls + get.calls, 0);  // never answered inside the call
  ASSERT_TRUE(pumpUntil(client, [&] { return post.reply && get.reply; }));
  EXPECT_EQ(client.pending(), 0u);

  EXPECT_TRUE(post.reply->ok());
  EXPECT_EQ(post.reply->status, 200);
  auto data = parseJson(post.reply->body);
  ASSERT_TRUE(data);
  EXPECT_EQ((*data)["slots"][0], "Autoguardado");
  EXPECT_EQ(get.reply->body, "got /ping?x=1&a=b+c");

  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 2u);
  const auto& p = reqs[0].method == "POST" ? reqs[0] : reqs[1];
  EXPECT_EQ(p.target, "/save/fileio.php");
  EXPECT_EQ(p.body, "method=r&file=vintrel-_g");
  EXPECT_EQ(p.headers.at("content-type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(p.headers.count("authorization"), 0u);
  EXPECT_EQ(p.headers.count("cookie"), 0u);
  EXPECT_EQ(p.headers.count("expect"), 0u);
  EXPECT_EQ(post.calls, 1);
  EXPECT_EQ(get.calls, 1);
}

TEST(Web, ErrorStatusRedirectAndNonJsonRepliesReachTheCaller) {
  TestHttpServer server([&](const TestHttpServer::Request& req) {
    Response r;
    if (req.target == "/fail") {
      r.status = 500;
      r.body = "boom";
    } else if (req.target == "/moved") {
      r.status = 302;
      r.headers.push_back({"Location", "/elsewhere"});
    } else {
      r.body = "<html>not json</html>";
    }
    return r;
  });
  ManualClock clock;
  WebClient client(clock);
  Answer fail, moved, html;
  client.get(server.url("/fail"), fail.callback());
  client.get(server.url("/moved"), moved.callback());
  client.post(server.url("/html"), {{"method", "r"}}, html.callback());
  ASSERT_TRUE(pumpUntil(client, [&] { return fail.reply && moved.reply && html.reply; }));

  EXPECT_TRUE(fail.reply->arrived());
  EXPECT_FALSE(fail.reply->ok());
  EXPECT_EQ(fail.reply->status, 500);
  EXPECT_EQ(fail.reply->body, "boom");

  // The redirect is delivered, not followed.
  EXPECT_EQ(moved.reply->status, 302);
  EXPECT_FALSE(moved.reply->ok());
  EXPECT_EQ(server.requestCount(), 3u);

  EXPECT_TRUE(html.reply->ok());
  TraceCapture capture;
  EXPECT_FALSE(parseJson(html.reply->body));
  EXPECT_TRUE(capture.containsSubstring("JSON refused"));
}

TEST(Web, OversizedRepliesFail) {
  struct Row {
    std::size_t cap;
    std::size_t bodySize;
    bool sendLength;
  };
  // Known length (refused up front) and a body that only ends with the connection.
  for (const Row& row : {Row{1024, 5000, true}, Row{1024, 5000, false}, Row{1u << 20, (1u << 20) + 512 * 1024, false}}) {
    TestHttpServer server([&](const TestHttpServer::Request&) {
      Response r;
      r.body.assign(row.bodySize, 'x');
      r.sendLength = row.sendLength;
      return r;
    });
    ManualClock clock;
    WebSettings settings;
    settings.maxReplyBytes = row.cap;
    WebClient client(clock, settings);
    Answer a;
    client.get(server.url("/big"), a.callback());
    ASSERT_TRUE(pumpUntil(client, [&] { return a.reply.has_value(); }));
    EXPECT_EQ(a.reply->error, "reply too large") << row.bodySize;
    EXPECT_TRUE(a.reply->body.empty());
    EXPECT_FALSE(a.reply->ok());
  }
  // Just under the cap passes.
  TestHttpServer server([](const TestHttpServer::Request&) {
    Response r;
    r.body.assign(1024, 'y');
    r.sendLength = false;
    return r;
  });
  ManualClock clock;
  WebSettings settings;
  settings.maxReplyBytes = 1024;
  WebClient client(clock, settings);
  Answer a;
  client.get(server.url("/fits"), a.callback());
  ASSERT_TRUE(pumpUntil(client, [&] { return a.reply.has_value(); }));
  EXPECT_TRUE(a.reply->ok());
  EXPECT_EQ(a.reply->body.size(), 1024u);
}

TEST(Web, TimeoutIsMeasuredOnTheClock) {
  TestHttpServer server([](const TestHttpServer::Request&) {
    Response r;
    r.hang = true;
    return r;
  });
  ManualClock clock(1000);
  WebSettings settings;
  settings.timeoutMs = 5000;
  WebClient client(clock, settings);
  Answer a;
  client.post(server.url("/never"), {{"method", "w"}}, a.callback());
  // The request reaches the server, which never answers.
  ASSERT_TRUE(pumpUntil(client, [&] { return server.requestCount() == 1; }));
  client.poll();
  clock.advance(4999);
  client.poll();
  EXPECT_FALSE(a.reply);
  EXPECT_EQ(client.pending(), 1u);
  clock.advance(1);
  client.poll();
  ASSERT_TRUE(a.reply);
  EXPECT_EQ(a.reply->error, "timeout");
  EXPECT_FALSE(a.reply->arrived());
  EXPECT_EQ(client.pending(), 0u);
  client.poll();
  EXPECT_EQ(a.calls, 1);
}

TEST(Web, AHeadlessRunTimesRequestsOutInRealTimeNotByItsFrames) {
  TestHttpServer server([](const TestHttpServer::Request&) {
    Response r;
    r.hang = true;
    return r;
  });
  RuntimeConfig config;
  config.headless = true;
  Runtime runtime(config);
  WebSettings settings = runtime.web().settings();
  settings.timeoutMs = 30000;
  runtime.web().setSettings(settings);
  Answer a;
  runtime.web().get(server.url("/slow"), a.callback());
  ASSERT_TRUE(pumpUntil(runtime.web(), [&] { return server.requestCount() == 1; }));
  // Two minutes of frames on the manual clock pass in far less real time: still waiting.
  for (int i = 0; i < 40 * 120; ++i) runtime.step();
  EXPECT_GE(runtime.clock().nowMs(), 120000.0);
  EXPECT_FALSE(a.reply);
  EXPECT_EQ(runtime.web().pending(), 1u);
}

TEST(Web, RefusedAddressesAnswerOnTheNextPoll) {
  ManualClock clock;
  WebClient client(clock);
  Answer plain, scheme;
  TraceCapture capture;
  auto id = client.get("http://example.com/save/fileio.php", plain.callback());
  client.post("file:///etc/passwd", {{"a", "b"}}, scheme.callback());
  EXPECT_NE(id, 0u);
  EXPECT_TRUE(capture.containsSubstring("Web request refused: plain http is only allowed to loopback addresses"));
  EXPECT_TRUE(capture.containsSubstring("Web request refused: only http and https"));
  EXPECT_FALSE(plain.reply);
  EXPECT_EQ(client.pending(), 2u);
  client.poll();
  ASSERT_TRUE(plain.reply && scheme.reply);
  EXPECT_EQ(plain.reply->error, "refused");
  EXPECT_EQ(scheme.reply->error, "refused");
  EXPECT_EQ(client.pending(), 0u);
}

TEST(Web, FireAndForgetCancelAndDestroyFromACallback) {
  TestHttpServer server([](const TestHttpServer::Request& req) {
    Response r;
    r.hang = req.target == "/hang";
    return r;
  });
  ManualClock clock;
  auto client = std::make_unique<WebClient>(clock);

  // No callback: the request still goes out and is cleaned up.
  client->get(server.url("/ping"), {{"v", "1"}});
  ASSERT_TRUE(pumpUntil(*client, [&] { return client->pending() == 0; }));
  EXPECT_EQ(server.requests().at(0).target, "/ping?v=1");

  // A cancelled request never calls back.
  Answer cancelled;
  auto id = client->get(server.url("/hang"), cancelled.callback());
  ASSERT_TRUE(pumpUntil(*client, [&] { return server.requestCount() == 2; }));
  EXPECT_TRUE(client->cancel(id));
  EXPECT_FALSE(client->cancel(id));
  clock.advance(60000);
  client->poll();
  EXPECT_EQ(cancelled.calls, 0);
  EXPECT_EQ(client->pending(), 0u);

  // A callback that destroys the client: the other answer of the same poll is dropped safely.
  int calls = 0;
  TraceCapture quiet;
  client->get("ftp://a/", [&](const WebReply&) {
    ++calls;
    client.reset();
  });
  client->get("ftp://b/", [&](const WebReply&) { ++calls; });
  client->poll();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(client, nullptr);
}

TEST(Browser, OpensOnlyWebAddressesWithoutAShell) {
  TempDir tmp;
  const auto out = tmp.path() / "args.txt";
  const auto marker = tmp.path() / "pwned";
  const auto script = tmp.path() / "fake-browser";
  {
    std::ofstream s(script);
    s << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << out.string() << "'\n";
  }
  ::chmod(script.c_str(), 0755);
  setBrowserProgram(script.string());

  for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com/", "xml/credits.xml",
                          "-h", "https://example.com/a b"}) {
    TraceCapture capture;
    EXPECT_FALSE(openInBrowser(bad)) << bad;
    EXPECT_TRUE(capture.containsSubstring("Browser address refused")) << bad;
  }
  EXPECT_FALSE(std::filesystem::exists(out));

  const std::string url = "https://example.com/a;b$(touch${IFS}" + marker.string() + ")&c='d'";
  ASSERT_TRUE(openInBrowser(url));
  waitForBrowserLaunches();
  std::ifstream in(out);
  std::string count, arg;
  std::getline(in, count);
  std::getline(in, arg);
  EXPECT_EQ(count, "1");
  EXPECT_EQ(arg, checkWebAddress(url, true).value());
  EXPECT_FALSE(std::filesystem::exists(marker));

  // A program that does not exist is reported, not fatal.
  setBrowserProgram(tmp.path().string() + "/no-such-browser");
  {
    TraceCapture capture;
    EXPECT_FALSE(openInBrowser("https://example.com/"));
    EXPECT_TRUE(capture.containsSubstring("Browser could not be started"));
  }
  setBrowserProgram("xdg-open");
}
