/*
 * Runs HTTP requests without blocking on a libcurl multi handle, and starts a browser program for
 * web addresses. Both paths first send the address through prepareAddress, which refuses or
 * normalises it. An accepted request lives as a Transfer in a map until poll() finishes it or
 * cancel() drops it; a refused one waits in a queue, so poll() answers both kinds. Callbacks may
 * re-enter or destroy the client, so poll() gathers answers in a local list and checks an alive
 * flag after each one. The browser functions share a program name and a child process list under
 * one mutex.
 */
#include "platform/web.h"

#include <curl/curl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "platform/trace.h"

extern char** environ;

namespace vintrel::platform {

namespace {

// libcurl has to be initialised before its other functions are used. The address check and the
// Impl constructor both come here, so whichever runs first does the work and later calls return at
// once.
void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters from b as a holds.
  // The casts keep bytes above 127 from reaching std::tolower as negative values, which is
  // undefined.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool isLoopbackHost(std::string_view host) {
  return host == "127.0.0.1" || equalsNoCase(host, "localhost") || host == "[::1]" || host == "::1";
}

// One part of a parsed address, or "" when absent.
std::string urlPart(CURLU* h, CURLUPart part) {
  char* v = nullptr;
  std::string out;
  if (curl_url_get(h, part, &v, 0) == CURLUE_OK && v) out = v;
  // curl allocated the string, so curl has to free it; curl_free accepts null, which covers a part
  // that is absent.
  curl_free(v);
  return out;
}

// Checks the address; on success the normalised address, with `extraQuery` appended to its query
// and its fragment dropped when extraQuery is given.
std::optional<std::string> prepareAddress(std::string_view url, bool allowPlainHttp, bool requireLoopbackForHttp,
                                          const std::string* extraQuery, std::string* reason) {
  auto refuse = [&](const char* why) -> std::optional<std::string> {
    if (reason) *reason = why;
    return std::nullopt;
  };
  // The parser gets a C string, which ends at the first NUL. Without this test it would judge just
  // the front of the text and drop the rest unnoticed.
  if (url.find('\0') != std::string_view::npos) return refuse("the address holds a NUL byte");
  globalInit();
  std::unique_ptr<CURLU, void (*)(CURLU*)> h(curl_url(), curl_url_cleanup);
  if (!h) return refuse("out of memory");
  // With flags 0 curl guesses no scheme, so "example.com/a" fails here instead of becoming an http
  // address.
  if (curl_url_set(h.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK)
    return refuse("not an absolute web address");
  std::string scheme = urlPart(h.get(), CURLUPART_SCHEME);
  if (scheme != "http" && scheme != "https") return refuse("only http and https addresses are allowed");
  if (!urlPart(h.get(), CURLUPART_USER).empty() || !urlPart(h.get(), CURLUPART_PASSWORD).empty())
    return refuse("the address holds credentials");
  std::string host = urlPart(h.get(), CURLUPART_HOST);
  if (host.empty()) return refuse("the address names no host");
  // The browser path passes requireLoopbackForHttp as false, which switches this rule off;
  // WebClient passes true and leaves the choice to allowPlainHttp.
  if (scheme == "http" && requireLoopbackForHttp && !allowPlainHttp && !isLoopbackHost(host))
    return refuse("plain http is only allowed to loopback addresses; use https");
  if (extraQuery && !extraQuery->empty()) {
    std::string query = urlPart(h.get(), CURLUPART_QUERY);
    // An address with query "a=1" and an extra "b=2" gives "a=1&b=2". The extra part is already
    // form-encoded, so it is set with flags 0 to avoid encoding it twice.
    query = query.empty() ? *extraQuery : query + "&" + *extraQuery;
    if (curl_url_set(h.get(), CURLUPART_QUERY, query.c_str(), 0) != CURLUE_OK ||
        curl_url_set(h.get(), CURLUPART_FRAGMENT, nullptr, 0) != CURLUE_OK)
      return refuse("the query cannot be added");
  }
  std::string full = urlPart(h.get(), CURLUPART_URL);
  if (full.empty()) return refuse("not an absolute web address");
  return full;
}

}  // namespace

std::string formEncode(const FormFields& fields) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  auto put = [&](std::string_view s) {
    for (char ch : s) {
      // Works on the unsigned byte: a negative char would be invalid for isalnum and would give a
      // negative index into hex below.
      unsigned char c = static_cast<unsigned char>(ch);
      if (std::isalnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
        out += ch;
      } else if (c == ' ') {
        out += '+';
      } else {
        out += '%';
        // The high four bits come first, then the low four: "/" is 0x2F and becomes "%2F". A UTF-8
        // character is written byte by byte, so "é" becomes "%C3%A9".
        out += hex[c >> 4];
        out += hex[c & 15];
      }
    }
  };
  bool first = true;
  for (const auto& [name, value] : fields) {
    if (!first) out += '&';
    first = false;
    put(name);
    out += '=';
    put(value);
  }
  return out;
}

std::optional<std::string> checkWebAddress(std::string_view url, bool allowPlainHttp, std::string* reason) {
  // No extra query is passed, so a fragment in the address stays in the result.
  return prepareAddress(url, allowPlainHttp, true, nullptr, reason);
}

// ---------------------------------------------------------------------------------------------
// WebClient

struct WebClient::Impl {
  // One running request. curl holds raw pointers to this object and to errorText, so it stays at
  // one heap address behind a unique_ptr and must outlive its easy handle. The cap and timeout are
  // copied from the settings at the start, so setSettings does not change a running request.
  struct Transfer {
    RequestId id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    std::size_t cap = 0;
    bool tooLarge = false;
    double startMs = 0;
    double timeoutMs = 0;
    WebCallback callback;
    char errorText[CURL_ERROR_SIZE] = {0};
  };
  // A finished answer with its callback, detached from curl, so delivering it needs neither the
  // Transfer nor its handle.
  struct Ready {
    RequestId id;
    WebCallback callback;
    WebReply reply;
  };

  const Clock& clock;
  WebSettings settings;
  CURLM* multi = nullptr;
  // Starts at 1 and grows, and refused requests draw from the same counter, so an id identifies
  // one request whether it sits in transfers or in refused.
  RequestId nextId = 1;
  std::map<RequestId, std::unique_ptr<Transfer>> transfers;
  std::deque<Ready> refused;  // answered on the next poll
  bool polling = false;
  // While poll() delivers: the finished requests and how many have been delivered, so that a
  // callback can still cancel one that finished in the same poll.
  std::vector<Ready>* delivering = nullptr;
  std::size_t delivered = 0;
  // poll() keeps its own reference to this flag. It can therefore still read the value after a
  // callback has destroyed the Impl.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);

  Impl(const Clock& c, WebSettings s) : clock(c), settings(std::move(s)) {
    globalInit();
    multi = curl_multi_init();
  }

  ~Impl() {
    *alive = false;
    // Easy handles are detached and freed before the multi handle is cleaned up, the order libcurl
    // asks for.
    for (auto& [id, t] : transfers) release(*t);
    transfers.clear();
    if (multi) curl_multi_cleanup(multi);
  }

  // Frees the curl side of a transfer and leaves id, callback and body intact. The pointers are
  // nulled, so a second call does nothing. The easy handle leaves the multi handle before its
  // cleanup, and the header list goes after the handle that refers to it.
  void release(Transfer& t) {
    if (t.easy) {
      if (multi) curl_multi_remove_handle(multi, t.easy);
      curl_easy_cleanup(t.easy);
      t.easy = nullptr;
    }
    if (t.headers) {
      curl_slist_free_all(t.headers);
      t.headers = nullptr;
    }
  }

  static size_t onData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // Checked before appending, so body never grows past cap. With cap 1000 and 900 bytes stored,
    // a block of 100 is kept and one of 101 aborts. The flag lets poll() tell this abort from
    // other write errors.
    if (t->body.size() + n > t->cap) {
      t->tooLarge = true;
      return 0;  // aborts the transfer
    }
    t->body.append(data, n);
    return n;
  }

  // Queues the answer instead of calling cb here, so a caller has the id before its callback can
  // run.
  RequestId refuse(std::string_view url, const std::string& why, WebCallback cb) {
    Trace::warning("Web request refused: " + why + ": " + std::string(url));
    RequestId id = nextId++;
    WebReply r;
    r.error = "refused";
    refused.push_back(Ready{id, std::move(cb), std::move(r)});
    return id;
  }

  RequestId start(std::string_view url, const std::string* query, const std::string* postBody, WebCallback cb) {
    std::string why;
    // `address` holds the normalised text, and that is what curl receives below, so the address
    // checked and the address requested are the same.
    auto address = prepareAddress(url, settings.allowPlainHttp, true, query, &why);
    if (!address) return refuse(url, why, std::move(cb));
    if (!multi) return refuse(url, "the web client could not start", std::move(cb));

    auto t = std::make_unique<Transfer>();
    t->id = nextId++;
    t->cap = settings.maxReplyBytes;
    t->startMs = clock.nowMs();
    t->timeoutMs = settings.timeoutMs;
    t->callback = std::move(cb);
    t->easy = curl_easy_init();
    if (!t->easy) return refuse(url, "the web client could not start", std::move(t->callback));
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, address->c_str());
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
#else
    curl_easy_setopt(e, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS, long(CURLPROTO_HTTPS));
#endif
    // A 3xx answer therefore ends the transfer as an ordinary reply, with its status and body
    // passed to the callback.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_NETRC, long(CURL_NETRC_IGNORED));
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Loopback never goes through a proxy from the environment.
    curl_easy_setopt(e, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(e, CURLOPT_USERAGENT, settings.userAgent.c_str());
    // Lets curl give up early when the server announces a larger size. A reply without a stated
    // length is caught by the count in onData.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(settings.maxReplyBytes));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::onData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
    // An empty "Expect:" removes that header, so a larger post does not pause for a "100 Continue"
    // answer before sending its body.
    t->headers = curl_slist_append(nullptr, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    if (postBody) {
      // The size has to be set before COPYPOSTFIELDS, which uses it to know how much to copy. The
      // copy is needed because the body is a local string of post() and is gone once the request
      // has started.
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(postBody->size()));
      curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, postBody->c_str());
    } else {
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    if (curl_multi_add_handle(multi, e) != CURLM_OK) {
      // The callback is taken out first so that it can still be queued as refused after the handle
      // and headers are released.
      WebCallback back = std::move(t->callback);
      release(*t);
      return refuse(url, "the web client could not start", std::move(back));
    }
    RequestId id = t->id;
    transfers.emplace(id, std::move(t));
    return id;
  }

  void poll() {
    if (polling) return;
    polling = true;
    std::vector<Ready> ready;
    // Refused requests enter the list first, so they are answered ahead of transfers that finish
    // in this poll.
    while (!refused.empty()) {
      ready.push_back(std::move(refused.front()));
      refused.pop_front();
    }
    if (multi && !transfers.empty()) {
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        // Found by handle, never through the handle's private pointer: a stale message must not
        // reach a transfer that is gone.
        auto it = std::find_if(transfers.begin(), transfers.end(),
                               [easy = msg->easy_handle](const auto& entry) { return entry.second->easy == easy; });
        if (it == transfers.end()) continue;
        std::unique_ptr<Transfer> t = std::move(it->second);
        transfers.erase(it);
        WebReply r;
        CURLcode code = msg->data.result;
        // CURLE_OK means that a reply came in, not that the server was content: a 404 arrives here
        // too, with its status and an empty error.
        if (code == CURLE_OK) {
          curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &r.status);
          r.body = std::move(t->body);
        } else if (t->tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
          r.error = "reply too large";
        } else {
          r.error = t->errorText[0] ? t->errorText : curl_easy_strerror(code);
        }
        release(*t);  // msg points into the handle: read nothing from it after this
        ready.push_back(Ready{t->id, std::move(t->callback), std::move(r)});
      }
      double now = clock.nowMs();
      // Runs after the finished transfers were taken out, so a reply completed in this poll wins
      // over its timeout. With a start at 1000 and a timeout of 30000, the request is dropped once
      // the clock reads 31000 or more.
      for (auto it = transfers.begin(); it != transfers.end();) {
        Transfer& t = *it->second;
        if (t.timeoutMs > 0 && now - t.startMs >= t.timeoutMs) {
          release(t);
          WebReply r;
          r.error = "timeout";
          ready.push_back(Ready{t.id, std::move(t.callback), std::move(r)});
          it = transfers.erase(it);
        } else {
          ++it;
        }
      }
    }
    std::shared_ptr<bool> stillAlive = alive;
    delivering = &ready;
    for (delivered = 0; delivered < ready.size();) {
      // The count goes up before the callback runs, so cancel() sees just the answers still to
      // come and returns false for the one being delivered.
      Ready& r = ready[delivered++];
      if (!r.reply.arrived() && r.reply.error != "refused") Trace::debug("Web request failed: " + r.reply.error);
      if (r.callback) {
        // An exception is logged and swallowed here; if it escaped, the remaining answers would be
        // lost and polling would stay true, making later polls return at once.
        try {
          r.callback(r.reply);
        } catch (const std::exception& e) {
          Trace::error(std::string("Web reply handler failed: ") + e.what());
        } catch (...) {
          Trace::error("Web reply handler failed");
        }
      }
      // No member may be touched after this point, not even `delivered` in the loop condition. The
      // list and the running callback are on this stack frame, so they outlive the client.
      if (!*stillAlive) return;  // the client was destroyed by the callback
    }
    delivering = nullptr;
    polling = false;
  }
};

WebClient::WebClient(const Clock& clock, WebSettings settings)
    : impl_(std::make_unique<Impl>(clock, std::move(settings))) {}

WebClient::~WebClient() = default;

WebClient::RequestId WebClient::get(std::string_view url, WebCallback callback) {
  return impl_->start(url, nullptr, nullptr, std::move(callback));
}

WebClient::RequestId WebClient::get(std::string_view url, const FormFields& query, WebCallback callback) {
  std::string q = formEncode(query);
  return impl_->start(url, &q, nullptr, std::move(callback));
}

WebClient::RequestId WebClient::post(std::string_view url, const FormFields& fields, WebCallback callback) {
  std::string body = formEncode(fields);
  return impl_->start(url, nullptr, &body, std::move(callback));
}

// Looks in the three places a request can be: running, refused, or finished but not yet delivered
// in the current poll.
bool WebClient::cancel(RequestId id) {
  auto it = impl_->transfers.find(id);
  if (it != impl_->transfers.end()) {
    impl_->release(*it->second);
    impl_->transfers.erase(it);
    return true;
  }
  auto& q = impl_->refused;
  auto r = std::find_if(q.begin(), q.end(), [id](const Impl::Ready& x) { return x.id == id; });
  if (r != q.end()) {
    q.erase(r);
    return true;
  }
  if (auto* d = impl_->delivering) {
    for (std::size_t i = impl_->delivered; i < d->size(); ++i)
      if ((*d)[i].id == id && (*d)[i].callback) {
        (*d)[i].callback = nullptr;
        return true;
      }
  }
  return false;
}

void WebClient::poll() { impl_->poll(); }

void WebClient::waitForActivity(int maxMs) {
  if (impl_->transfers.empty() || !impl_->multi) return;
  int running = 0;
  // Moves the transfers on first, so a newly started one has sockets to wait on. Anything that
  // finishes here stays queued in curl until poll() reads it.
  curl_multi_perform(impl_->multi, &running);
  curl_multi_poll(impl_->multi, nullptr, 0, std::max(0, maxMs), nullptr);
}

std::size_t WebClient::pending() const { return impl_->transfers.size() + impl_->refused.size(); }
const WebSettings& WebClient::settings() const { return impl_->settings; }
void WebClient::setSettings(WebSettings settings) { impl_->settings = std::move(settings); }

// ---------------------------------------------------------------------------------------------
// The system browser

namespace {

// Guards the program name and the list of launched processes below.
std::mutex gBrowserMutex;
std::string gBrowserProgram = "xdg-open";
std::vector<pid_t> gLaunched;

// Call with gBrowserMutex held. Without wait, waitpid returns 0 for a child still running, which
// stays listed; with wait it blocks until the child exits. Collecting exited children keeps them
// from lingering as zombies.
void reapLaunched(bool wait) {
  for (auto it = gLaunched.begin(); it != gLaunched.end();) {
    int status = 0;
    pid_t r;
    do {
      r = ::waitpid(*it, &status, wait ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) ++it;
    else it = gLaunched.erase(it);  // exited, or not ours to wait for any more
  }
}

}  // namespace

bool openInBrowser(std::string_view url) {
  std::string why;
  // Any host: the page is shown by the browser, not read by the player.
  auto address = prepareAddress(url, true, false, nullptr, &why);
  if (!address) {
    Trace::warning("Browser address refused: " + why + ": " + std::string(url));
    return false;
  }
  std::lock_guard lock(gBrowserMutex);
  reapLaunched(false);
  std::string program = gBrowserProgram;
  // posix_spawnp wants writable, null-terminated arguments, hence the local copy of the program
  // name. The address begins with its scheme, so the program cannot mistake it for an option.
  std::vector<char*> argv{program.data(), address->data(), nullptr};
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    // posix_spawnp returns its error number, so the text comes from rc and not from errno.
    Trace::warning("Browser could not be started (" + program + "): " + std::strerror(rc));
    return false;
  }
  gLaunched.push_back(pid);
  return true;
}

void setBrowserProgram(std::string program) {
  std::lock_guard lock(gBrowserMutex);
  gBrowserProgram = program.empty() ? "xdg-open" : std::move(program);
}

// Holds the mutex while waiting, so openInBrowser and setBrowserProgram on other threads block
// until the launched programs have exited.
void waitForBrowserLaunches() {
  std::lock_guard lock(gBrowserMutex);
  reapLaunched(true);
}

}  // namespace vintrel::platform
