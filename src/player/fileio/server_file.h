#pragma once
// A record kept by the web save service: each operation is one form post to the service
// address, with the fields "method" ("r", "w" or "d"), "file" (the record's uri) and, for a
// write, "data" (the record's JSON text). Completion comes later, from the reply, which the
// web client delivers from its poll(). Several operations may be in flight, each on its own
// record.
//
// A reply counts when it arrives with a 2xx status. The reply to "r" must be JSON text of an
// object; an empty reply or "null" is a record never written (an empty object). Anything
// else, a transport error or a timeout is a "fileIOError" with the trace line "FileIO error.",
// and the data stay as they were.
//
// Records there are shared by everyone who uses the service.
#include <memory>
#include <optional>
#include <string>

#include "platform/web.h"
#include "player/fileio/fileio.h"

namespace vintrel::fileio {

class ServerFile : public FileIO {
 public:
  static constexpr const char* READ = "r";
  static constexpr const char* WRITE = "w";
  static constexpr const char* DELETE = "d";

  ServerFile(std::string uri, const FileIOEnvironment& env);
  ~ServerFile() override;

  std::string kind() const override { return FileIOMethod::SERVER; }
  bool completesAtOnce() const override { return false; }

  void load() override;
  void save() override;
  void clear() override;

  // The absolute address the posts go to ("" when the service path cannot be made absolute).
  const std::string& address() const { return address_; }
  // Operations waiting for their reply.
  std::size_t pending() const { return pending_.size(); }

 private:
  void send(const char* operation, const char* method, std::optional<std::string> dataText);
  void onReply(platform::WebClient::RequestId id, const char* operation, const platform::WebReply& reply);
  void fail(const char* operation, const std::string& reason);

  std::weak_ptr<platform::WebClient> web_;
  std::string address_;
  std::vector<platform::WebClient::RequestId> pending_;
};

// The service address for a service path: an absolute http(s) address stands as it is, any
// other path is joined to the base address. "" when no absolute address results.
std::string serviceAddress(const std::string& servicePath, const std::string& baseUrl);

}  // namespace vintrel::fileio
