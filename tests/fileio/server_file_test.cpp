/*
 * Runs the server-backed record, and the game store on top of it, against a local HTTP server
 * whose replies come from a save service in memory. Calling save, load or clear only starts a
 * request; its outcome arrives while the test polls the web client, which is what pumpUntil does.
 * The service's mode turns replies into failures, and a Notices object gathers the resulting
 * events in order. Request timeouts follow a clock moved by hand, while a separate wall-clock
 * limit ends a test that is stuck.
 */
#include "player/fileio/server_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/clock.h"
#include "platform/trace.h"
#include "platform/web.h"
#include "platform_io/test_http_server.h"
#include "player/events/fileio_event.h"
#include "player/events/model_event.h"
#include "player/fileio/game_cache.h"

namespace vintrel::fileio {
namespace {

using events::FileIOEvent;
using events::ModelEvent;
using testing::TestHttpServer;
using utils::Value;
using Response = TestHttpServer::Response;
using Seen = std::vector<std::string>;

// Decodes one application/x-www-form-urlencoded body.
std::map<std::string, std::string> formFields(const std::string& body) {
  std::map<std::string, std::string> out;
  // A plus sign becomes a space and %XX becomes one byte, so %C3%B1 yields the two UTF-8 bytes of
  // ñ. An escape cut off at the end of the text is kept as it stands.
  auto decode = [](const std::string& s) {
    std::string r;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '+') r += ' ';
      else if (s[i] == '%' && i + 2 < s.size()) {
        r += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else r += s[i];
    }
    return r;
  };
  std::size_t pos = 0;
  // In "method=w&file=x" the first pair ends at the & at index 8, and the next starts at 9. An
  // empty body passes through once and adds nothing.
  while (pos <= body.size()) {
    std::size_t amp = body.find('&', pos);
    std::string pair = body.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
    std::size_t eq = pair.find('=');
    // Pairs are split before they are decoded, so an escaped & or = inside the data cannot break
    // them apart. A piece without = is skipped, and a repeated name keeps its last value.
    if (eq != std::string::npos) out[decode(pair.substr(0, eq))] = decode(pair.substr(eq + 1));
    if (amp == std::string::npos) break;
    pos = amp + 1;
  }
  return out;
}

// A save service that keeps its records in memory, as the player expects of the real one.
class FakeService {
 public:
  // What the next reply looks like; Normal serves the records.
  enum class Mode { Normal, ServerError, NotJson, Hang };
  Mode mode = Mode::Normal;

  static Response reply(int status, std::string body) {
    Response r;
    r.status = status;
    r.body = std::move(body);
    return r;
  }

  Response handle(const TestHttpServer::Request& req) {
    // The same lock guards record(), so a test can look into the map while the server is handling
    // a request on another thread.
    std::lock_guard lock(mutex_);
    // The failure modes answer before the form is read, so a request that fails this way changes
    // no record.
    if (mode == Mode::ServerError) return reply(500, "oops");
    if (mode == Mode::NotJson) return reply(200, "<html>maintenance</html>");
    if (mode == Mode::Hang) {
      Response r;
      r.hang = true;
      return r;
    }
    auto fields = formFields(req.body);
    const std::string file = fields["file"];
    if (fields["method"] == "w") records_[file] = fields["data"];
    if (fields["method"] == "d") records_.erase(file);
    if (fields["method"] == "r") {
      auto it = records_.find(file);
      // An unknown record gets status 200 with an empty body, not an error. The player has to read
      // that as an empty object.
      return reply(200, it == records_.end() ? "" : it->second);
    }
    return reply(200, "ok");
  }
  // Returns no value for a missing record, which keeps it apart from a record stored with empty
  // text.
  std::optional<std::string> record(const std::string& file) {
    std::lock_guard lock(mutex_);
    auto it = records_.find(file);
    if (it == records_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::string> records_;
};

class ServerFileTest : public ::testing::Test {
 protected:
  FakeService service;
  // The handler uses service, so service is declared first: members are destroyed in reverse
  // order, and the server goes before the object it calls.
  TestHttpServer server{[this](const TestHttpServer::Request& r) { return service.handle(r); }};
  platform::ManualClock clock;
  std::shared_ptr<platform::WebClient> web;
  FileIOEnvironment env;

  void SetUp() override {
    platform::WebSettings settings;
    // The timeout test steps its clock to exactly this limit, so the two have to change together.
    settings.timeoutMs = 5000;
    web = std::make_shared<platform::WebClient>(clock, settings);
    env.web = web;
    env.baseUrl = server.url("/game/");
  }

  std::shared_ptr<ServerFile> make(const std::string& uri) { return std::make_shared<ServerFile>(uri, env); }

  // Pumps the client until done() holds; the wall-clock bound only guards against a hang.
  template <class Pred>
  bool pumpUntil(Pred done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition is tested before the first poll, so one that already holds returns without any
    // network work. Testing it again after the poll saves a wait of up to 20 ms.
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      web->poll();
      if (done()) break;
      web->waitForActivity(20);
    }
    return true;
  }
};

// Takes any dispatcher, so it can watch a single record or the whole game store. The list is not
// emptied between steps, which is why the tests wait for it to reach a certain size. The handlers
// capture this, so the object must not move while events can arrive.
struct Notices {
  Seen seen;
  platform::SubscriptionSet subs;
  explicit Notices(platform::EventDispatcher& d) {
    for (const char* type : {FileIOEvent::LOAD_COMPLETE, FileIOEvent::SAVE_COMPLETE, FileIOEvent::CLEAR_COMPLETE,
                             FileIOEvent::IO_ERROR, ModelEvent::CACHE_READY, ModelEvent::SAVE_GAME_COMPLETE,
                             ModelEvent::CACHE_REFRESH, ModelEvent::LOAD_GAME_COMPLETE})
      subs += d.subscribe(type, [this](platform::Event& e) {
        auto* fe = e.as<FileIOEvent>();
        seen.push_back(fe && !fe->operation().empty() ? e.type() + ":" + fe->operation() : e.type());
      });
  }
};

TEST_F(ServerFileTest, PostsTheFormAndReadsTheReplyLater) {
  auto record = make("vintrel-game-save1");
  EXPECT_EQ(record->address(), server.url("/game/save/fileio.php"));
  Notices notices(*record);
  record->data()->set("k", "ñ");
  record->save();
  EXPECT_TRUE(notices.seen.empty());  // the reply comes later
  ASSERT_TRUE(pumpUntil([&] { return !notices.seen.empty(); }));
  EXPECT_EQ(notices.seen, Seen{"fileIOSave"});
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/game/save/fileio.php");
  auto fields = formFields(requests[0].body);
  EXPECT_EQ(fields["method"], "w");
  EXPECT_EQ(fields["file"], "vintrel-game-save1");
  // Both sides are parsed before they are compared, so spacing or escapes in the posted JSON do
  // not matter.
  EXPECT_EQ(nlohmann::json::parse(fields["data"]), nlohmann::json::parse(R"({"k":"ñ"})"));
  // The request must carry no credentials, neither an authorization header nor a cookie.
  EXPECT_EQ(requests[0].headers.count("authorization"), 0u);
  EXPECT_EQ(requests[0].headers.count("cookie"), 0u);

  // A second record starts without the value, so what it holds after the load came from the
  // service.
  auto reader = make("vintrel-game-save1");
  Notices readerNotices(*reader);
  reader->load();
  ASSERT_TRUE(pumpUntil([&] { return !readerNotices.seen.empty(); }));
  EXPECT_EQ(readerNotices.seen, Seen{"fileIOLoad"});
  EXPECT_EQ(reader->data()->get("k"), Value("ñ"));

  reader->clear();
  // The load notice is still in the list, so the clear is finished when there are two entries.
  ASSERT_TRUE(pumpUntil([&] { return readerNotices.seen.size() == 2; }));
  EXPECT_EQ(readerNotices.seen.back(), "fileIOClear");
  EXPECT_FALSE(service.record("vintrel-game-save1"));
  // A record never written reads as an empty object.
  reader->load();
  ASSERT_TRUE(pumpUntil([&] { return readerNotices.seen.size() == 3; }));
  EXPECT_EQ(readerNotices.seen.back(), "fileIOLoad");
  EXPECT_TRUE(reader->data()->empty());
}

TEST_F(ServerFileTest, FailuresLeaveTheDataAsTheyWere) {
  platform::TraceCapture trace;
  struct Case {
    FakeService::Mode mode;
    const char* what;
  };
  for (const Case& c : {Case{FakeService::Mode::ServerError, "server error"}, Case{FakeService::Mode::NotJson, "non-JSON reply"}}) {
    service.mode = c.mode;
    auto record = make("vintrel-game");
    // A value that exists only in memory shows whether a failed load touched the data.
    record->data()->set("mine", 1);
    Notices notices(*record);
    record->load();
    ASSERT_TRUE(pumpUntil([&] { return !notices.seen.empty(); })) << c.what;
    EXPECT_EQ(notices.seen, Seen{"fileIOError:load"}) << c.what;
    EXPECT_EQ(record->data()->get("mine"), Value(1)) << c.what;
    EXPECT_TRUE(trace.contains("FileIO error.")) << c.what;
    // Emptied so that the next case has to produce its own error message and cannot pass on this
    // one.
    trace.clear();
  }
  // A server error on a save is a failure too; any body of a 2xx reply is a success.
  service.mode = FakeService::Mode::ServerError;
  auto record = make("vintrel-game");
  Notices notices(*record);
  record->save();
  ASSERT_TRUE(pumpUntil([&] { return !notices.seen.empty(); }));
  EXPECT_EQ(notices.seen, Seen{"fileIOError:save"});
  service.mode = FakeService::Mode::NotJson;
  record->save();
  ASSERT_TRUE(pumpUntil([&] { return notices.seen.size() == 2; }));
  EXPECT_EQ(notices.seen.back(), "fileIOSave");
}

TEST_F(ServerFileTest, ATimeoutOnTheClockIsAFailure) {
  platform::TraceCapture trace;
  service.mode = FakeService::Mode::Hang;
  auto record = make("vintrel-game");
  record->data()->set("mine", 1);
  Notices notices(*record);
  record->load();
  // The request must have reached the server before the clock moves, so that the timeout hits a
  // request that is really waiting for its reply.
  ASSERT_TRUE(pumpUntil([&] { return server.requestCount() == 1; }));
  web->poll();
  EXPECT_TRUE(notices.seen.empty());
  // 4,999 ms is one short of the 5,000 ms limit and must report nothing. The single millisecond
  // added next reaches the limit.
  clock.advance(4999);
  web->poll();
  EXPECT_TRUE(notices.seen.empty());
  clock.advance(1);
  web->poll();
  EXPECT_EQ(notices.seen, Seen{"fileIOError:load"});
  EXPECT_EQ(record->data()->get("mine"), Value(1));
  EXPECT_TRUE(trace.contains("FileIO error."));
}

TEST_F(ServerFileTest, RefusedAddressesAndARecordDroppedInFlight) {
  platform::TraceCapture trace;
  env.baseUrl = "http://example.com/";  // plain http away from loopback
  auto refused = make("vintrel-game");
  Notices notices(*refused);
  refused->load();
  ASSERT_TRUE(pumpUntil([&] { return !notices.seen.empty(); }));
  EXPECT_EQ(notices.seen, Seen{"fileIOError:load"});

  env.baseUrl = "";  // no base address for the relative service path
  auto noAddress = make("vintrel-game");
  Notices n2(*noAddress);
  noAddress->save();
  // Without an address no request can be sent, so the error comes during the save call itself and
  // no pumping is needed.
  EXPECT_EQ(n2.seen, Seen{"fileIOError:save"});

  env.baseUrl = server.url("/");
  auto dropped = make("vintrel-game");
  dropped->load();
  // The record goes away while its request is still open. The client must still finish the request
  // and end with nothing pending, although no record is left to receive the reply.
  dropped.reset();
  ASSERT_TRUE(pumpUntil([&] { return web->pending() == 0; }));
}

TEST_F(ServerFileTest, TheGameStoreOverTheWebService) {
  auto factory = std::make_shared<FileIOFactory>(env, FileIOMethod::SERVER);
  GameCache cache(factory);
  Notices notices(cache);
  cache.load("game");
  ASSERT_TRUE(pumpUntil([&] { return cache.isReady(); }));
  EXPECT_EQ(notices.seen, Seen{"cacheReady"});
  // Loading from an empty service also writes a first settings record. That write is a request of
  // its own, so being ready does not mean it has arrived, and it is awaited separately.
  ASSERT_TRUE(pumpUntil([&] { return service.record("vintrel-game").has_value(); }));
  EXPECT_EQ(nlohmann::json::parse(*service.record("vintrel-game"))["gq"], "best");

  cache.getSessionVars().setValue("v", "1");
  cache.saveData(2, "Dos");
  // The save took its copy when it was called.
  cache.getSessionVars().setValue("v", "2");
  // The notice alone is not enough: the auto-save checked below is also written, so the store's
  // own operations and the client's open requests must both be finished first.
  ASSERT_TRUE(pumpUntil([&] { return notices.seen.size() == 2 && cache.pendingOperations() == 0 && web->pending() == 0; }));
  EXPECT_EQ(notices.seen.back(), "saveGame");
  EXPECT_EQ(nlohmann::json::parse(*service.record("vintrel-game-save2"))["_vars"]["v"], "1");
  EXPECT_TRUE(cache.hasAutoSave());

  cache.loadData(2);
  // The load saves the settings record too; let that finish.
  ASSERT_TRUE(pumpUntil([&] { return notices.seen.size() == 4 && web->pending() == 0; }));
  EXPECT_EQ(notices.seen, (Seen{"cacheReady", "saveGame", "cacheRefresh", "loadGame"}));
  // The session held "2" just before the load, so "1" shows that the saved copy replaced it.
  EXPECT_EQ(cache.getSessionVars().getValue("v"), Value("1"));

  platform::TraceCapture trace;
  service.mode = FakeService::Mode::ServerError;
  // This differs from the saved "1", so the last check can tell an untouched session from one that
  // was reloaded.
  cache.getSessionVars().setValue("v", "3");
  cache.loadData(2);
  ASSERT_TRUE(pumpUntil([&] { return notices.seen.size() == 5; }));
  EXPECT_EQ(notices.seen.back(), "fileIOError:load");
  EXPECT_EQ(cache.getSessionVars().getValue("v"), Value("3"));
}

}  // namespace
}  // namespace vintrel::fileio
