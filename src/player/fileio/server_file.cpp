/*
 * Turns load, save and clear of a record into form posts and turns the replies back into
 * completion or error calls. Each operation checks the record name first, then send() posts the
 * fields and notes the request id in pending_. The web client later hands the reply to onReply(),
 * which strikes the id off, judges the status and, for a load, parses the body into the record's
 * data. The callback holds a weak reference, so a record may be destroyed while its requests are
 * under way.
 */
#include "player/fileio/server_file.h"

#include <algorithm>

#include "platform/trace.h"
#include "player/events/fileio_event.h"
#include "player/fileio/record_codec.h"

namespace vintrel::fileio {

using events::FileIOEvent;

namespace {
bool hasScheme(const std::string& s) {
  auto colon = s.find("://");
  if (colon == std::string::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    char c = s[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!ok) return false;
  }
  return true;
}

bool isBlank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}
}  // namespace

std::string serviceAddress(const std::string& servicePath, const std::string& baseUrl) {
  if (hasScheme(servicePath)) return servicePath;
  if (!hasScheme(baseUrl)) return "";
  std::string base = baseUrl;
  // The base address names a folder: anything after its last "/" (past the host) is a file.
  auto hostStart = base.find("://") + 3;
  // The query or fragment goes first, since a "/" inside it would be taken for the end of the
  // folder below.
  auto query = base.find_first_of("?#", hostStart);
  if (query != std::string::npos) base.erase(query);
  auto slash = base.rfind('/');
  if (slash == std::string::npos || slash < hostStart) base += '/';
  else base.erase(slash + 1);
  std::string path = servicePath;
  if (!path.empty() && path[0] == '/') {
    // This search cannot fail: the step above left a "/" at or after hostStart.
    auto hostEnd = base.find('/', hostStart);
    base.erase(hostEnd);
  }
  return base + path;
}

ServerFile::ServerFile(std::string uri, const FileIOEnvironment& env)
    : FileIO(std::move(uri)),
      web_(env.web),
      address_(serviceAddress(env.servicePath.empty() ? FileIO::servicePath() : env.servicePath, env.baseUrl)) {}

// Requests still waiting are cancelled; when the client is already gone there is nothing to
// cancel.
ServerFile::~ServerFile() {
  if (auto web = web_.lock())
    for (auto id : pending_) web->cancel(id);
}

void ServerFile::fail(const char* operation, const std::string& reason) {
  platform::Trace::error("FileIO error.");
  _onError(operation, reason);
}

// A missing client or address is reported at once, inside the call, unlike errors that come with a
// reply.
void ServerFile::send(const char* operation, const char* method, std::optional<std::string> dataText) {
  auto web = web_.lock();
  if (!web) return fail(operation, "there is no web client for the save service");
  if (address_.empty()) return fail(operation, "the save service has no absolute address");
  platform::FormFields fields{{"method", method}, {"file", uri()}};
  if (dataText) fields.emplace_back("data", std::move(*dataText));
  // The reply is delivered from the client's poll(), never from inside post(); the record may
  // be gone by then.
  std::weak_ptr<platform::EventDispatcher> weakSelf = weak_from_this();
  // The id is known only after post() returns, so the callback shares a cell that is filled then.
  // The operation is held as a bare pointer and must outlive the request.
  auto id = std::make_shared<platform::WebClient::RequestId>(0);
  *id = web->post(address_, fields, [weakSelf, id, operation](const platform::WebReply& reply) {
    // Locking keeps the record alive while onReply runs. A record not owned by a shared_ptr has an
    // empty weak reference, and its replies are dropped.
    auto self = std::static_pointer_cast<ServerFile>(weakSelf.lock());
    if (self) self->onReply(*id, operation, reply);
  });
  pending_.push_back(*id);
}

void ServerFile::onReply(platform::WebClient::RequestId id, const char* operation, const platform::WebReply& reply) {
  // Removed before the outcome is reported, so pending() no longer counts this request when the
  // completion or error call runs.
  pending_.erase(std::remove(pending_.begin(), pending_.end(), id), pending_.end());
  if (!reply.arrived()) return fail(operation, "the save service could not be reached (" + reply.error + ")");
  if (!reply.ok()) return fail(operation, "the save service answered with status " + std::to_string(reply.status));
  if (operation == std::string_view(FileIOEvent::LOAD)) {
    if (isBlank(reply.body) || reply.body == "null") {
      setData(utils::makeObject());
      return _onLoadComplete();
    }
    std::string why;
    auto object = parseRecordJson(reply.body, &why);
    if (!object) return fail(operation, "the save service did not answer with a record: " + why);
    setData(std::move(*object));
    return _onLoadComplete();
  }
  if (operation == std::string_view(FileIOEvent::SAVE)) return _onSaveComplete();
  _onClearComplete();
}

void ServerFile::load() {
  if (!isValidRecordName(uri())) return fail(FileIOEvent::LOAD, "the record name may hold only letters, digits, \"_\" and \"-\"");
  send(FileIOEvent::LOAD, READ, std::nullopt);
}

// The text is made at the time of the call, so data changed afterwards do not alter a save already
// posted.
void ServerFile::save() {
  if (!isValidRecordName(uri())) return fail(FileIOEvent::SAVE, "the record name may hold only letters, digits, \"_\" and \"-\"");
  auto text = recordJsonText(data());
  if (!text) return fail(FileIOEvent::SAVE, "the data cannot be written as JSON text");
  send(FileIOEvent::SAVE, WRITE, std::move(*text));
}

void ServerFile::clear() {
  if (!isValidRecordName(uri())) return fail(FileIOEvent::CLEAR, "the record name may hold only letters, digits, \"_\" and \"-\"");
  send(FileIOEvent::CLEAR, DELETE, std::nullopt);
}

}  // namespace vintrel::fileio
