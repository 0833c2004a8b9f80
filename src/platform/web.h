#pragma once
// Web requests and the system browser.
//
// WebClient sends form posts and gets without blocking; the frame loop calls poll() once per
// frame (in its replies phase), and answers are delivered from there, never from inside post()
// or get(). Transport rules: http and https only; https for every host but the loopback
// addresses (127.0.0.1, localhost, ::1) unless plain http is allowed by setting; certificates
// verified; no redirects followed (a 3xx reply is delivered as it is); no credentials sent
// (addresses holding a user name or password are refused, netrc and cookies are never used);
// replies capped in size; each request times out on the Clock the client is given: the running
// program gives it the monotonic wall clock in every run (the frames of a headless run follow a
// manual clock that runs far ahead of the network), tests a ManualClock that steps timeouts.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/clock.h"

namespace vintrel::platform {

struct WebReply {
  long status = 0;    // HTTP status of the reply; 0 when none arrived
  std::string body;   // the reply's body (empty when none arrived)
  std::string error;  // why no reply arrived: "refused", "timeout", "reply too large" or the transport's text

  bool arrived() const { return error.empty(); }
  // A reply arrived with a 2xx status.
  bool ok() const { return arrived() && status >= 200 && status < 300; }
};

using WebCallback = std::function<void(const WebReply&)>;
using FormFields = std::vector<std::pair<std::string, std::string>>;

struct WebSettings {
  bool allowPlainHttp = false;           // plain http also to hosts other than loopback
  std::size_t maxReplyBytes = 1u << 20;  // bodies above this fail with "reply too large"
  double timeoutMs = 30000;              // on the client's Clock, from the request's start; 0: none
  std::string userAgent = "Vintrel";
};

// application/x-www-form-urlencoded: "a=1&b=x+y", in the given order; letters, digits and
// "*-._" stand as they are, a space becomes "+", every other byte "%XX".
std::string formEncode(const FormFields& fields);

// The address in normalised form when a request may go there: an absolute http or https address
// without user name or password, and https unless the host is loopback or plain http is allowed.
// nullopt otherwise (no trace line; `reason`, when given, receives why).
std::optional<std::string> checkWebAddress(std::string_view url, bool allowPlainHttp, std::string* reason = nullptr);

class WebClient {
 public:
  using RequestId = std::uint64_t;

  // The clock must outlive the client.
  explicit WebClient(const Clock& clock, WebSettings settings = {});
  ~WebClient();  // drops every pending request; no callback runs afterwards
  WebClient(const WebClient&) = delete;
  WebClient& operator=(const WebClient&) = delete;

  // Starts a request; an empty callback makes it fire-and-forget. A refused address writes a
  // trace line at once and answers with error "refused" on the next poll(). Never 0.
  RequestId get(std::string_view url, WebCallback callback = {});
  // A get with the fields form-encoded in the query (added to any query the address has).
  RequestId get(std::string_view url, const FormFields& query, WebCallback callback = {});
  // A post with the fields form-encoded as the body.
  RequestId post(std::string_view url, const FormFields& fields, WebCallback callback = {});

  // Drops a pending request without calling its callback; false when it is not pending.
  bool cancel(RequestId id);

  // Moves the transfers on, aborts those past their timeout and calls the callbacks of finished
  // requests, in the order they finished. Callbacks may start, cancel or destroy anything,
  // including this client. A poll() from inside a callback does nothing.
  void poll();

  // Blocks for at most maxMs until a transfer has network activity (tests, and loops that have
  // nothing else to do). Returns at once when nothing is pending.
  void waitForActivity(int maxMs);

  std::size_t pending() const;
  const WebSettings& settings() const;
  void setSettings(WebSettings settings);  // applies to requests started afterwards

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Opens an http or https address in the system browser: the browser program (default
// "xdg-open") is started without a shell, with the address as its one argument. Any other
// address is refused with a trace line. False when refused or the program cannot start.
bool openInBrowser(std::string_view url);
// The program openInBrowser starts, looked up on PATH when it holds no "/" (a setting; tests).
void setBrowserProgram(std::string program);
// Waits for every browser program started so far to exit (tests); finished ones are otherwise
// collected on each later openInBrowser call.
void waitForBrowserLaunches();

}  // namespace vintrel::platform
