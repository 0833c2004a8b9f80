#pragma once
// One record of a record store: a plain object stored under a name (its uri).
//
// Three kinds of store: application-storage files in the save folder (AppFile, kind "app"),
// the local key-value store (LocalStoreFile, "localStore", one JSON file per store name in the
// save folder) and the web save service (ServerFile, "server"). A factory decides which kind
// `FileIO::create` makes; the desktop application installs AppFileIOFactory, so its records are
// always application-storage files.
//
// Every operation ends with a FileIOEvent on the record itself: "fileIOLoad", "fileIOSave" or
// "fileIOClear" when it completed, "fileIOError" (naming the operation) when it could not; the
// record's data then stay as they were. AppFile and LocalStoreFile finish inside the call,
// ServerFile later, from the web reply (pumped by the web client's poll()).
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/events.h"
#include "utils/value.h"

namespace vintrel::platform {
class WebClient;
}

namespace vintrel::fileio {

// Kinds of record store.
struct FileIOMethod {
  static constexpr const char* LOCAL_STORE = "localStore";
  static constexpr const char* SERVER = "server";
  static constexpr const char* SYSTEM = "system";  // a kind name that no factory makes
  static constexpr const char* APP = "app";
};

// Where the stores keep their records.
struct FileIOEnvironment {
  // Application-storage files and local stores. Empty: every operation fails.
  std::filesystem::path saveFolder;
  // The web save service: the client that carries its posts (none: every operation fails) and
  // the base address a relative service path is resolved against.
  std::shared_ptr<platform::WebClient> web;
  std::string baseUrl;
  // The service path; empty means the class-wide FileIO::servicePath().
  std::string servicePath;

  // The save folder of the desktop application ($XDG_DATA_HOME/vintrel), no web client.
  static FileIOEnvironment defaults();
};

// Record names become file names only when made of letters, digits, "_" and "-", and of "%"
// with two upper-case hexadecimal digits (a byte escaped by recordNameOf).
bool isValidRecordName(std::string_view uri);
// The part of a record name that stands for an id (a game id): every byte outside letters,
// digits, "_" and "-" as "%" and two upper-case hexadecimal digits ("mi juego.v2" is
// "mi%20juego%2Ev2"); an id of those characters alone stays as it is.
std::string recordNameOf(std::string_view id);

class FileIOFactory;

class FileIO : public platform::EventDispatcher {
 public:
  explicit FileIO(std::string uri);
  ~FileIO() override;

  const std::string& uri() const { return uri_; }
  // The record's content; an empty object when the record is made, null after destroy().
  const utils::ObjectPtr& data() const { return data_; }
  void setData(utils::ObjectPtr data) { data_ = std::move(data); }
  // Free for the caller (the game-state store keeps a slot name and number in them).
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  int index() const { return index_; }
  void setIndex(int index) { index_ = index; }

  // The kind of store ("app", "localStore", "server"; "" for the plain base).
  virtual std::string kind() const { return ""; }
  // True when every operation reports before it returns.
  virtual bool completesAtOnce() const { return true; }

  // Drops the data.
  void destroy() { data_.reset(); }
  // A deep copy of the data (an empty object when there are none).
  utils::ObjectPtr getCopy() const;
  // The data become a deep copy of the object.
  void setCopy(const utils::ObjectPtr& object);

  // Read the stored record into the data, store the data, erase the stored record. The base
  // versions do nothing.
  virtual void load() {}
  virtual void save() {}
  virtual void clear() {}
  // Moves a stored record that could not be read out of the way (to the same name with ".bad"
  // added, or ".2.bad", ".3.bad" and so on when earlier ones are kept there) so that nothing
  // overwrites it. False when there is nothing to move or it failed.
  virtual bool setAside() { return false; }

  // Class-wide state: the current factory (a plain FileIOFactory on the default environment,
  // made on first use, unless one was installed) and the web service path.
  static void setFactory(std::shared_ptr<FileIOFactory> factory);  // null keeps the current one
  static std::shared_ptr<FileIOFactory> factory();
  static std::string method();
  static void setMethod(std::string_view method);
  static const std::string& servicePath();  // "save/fileio.php" by default
  static void setServicePath(std::string path);
  // A new record of the current factory's kind.
  static std::shared_ptr<FileIO> create(const std::string& uri);

 protected:
  void _onLoadComplete();
  void _onSaveComplete();
  void _onClearComplete();
  // Reports a failed operation with a trace line and "fileIOError".
  void _onError(const char* operation, const std::string& reason);

 private:
  std::string uri_;
  utils::ObjectPtr data_;
  std::string name_;
  int index_ = 0;
};

// Makes the records of a kind of store.
class FileIOFactory {
 public:
  // A plain factory makes local stores or web records ("localStore" at first); a kind given
  // here is applied as by setMethod.
  explicit FileIOFactory(FileIOEnvironment env = FileIOEnvironment::defaults(),
                         std::optional<std::string> method = std::nullopt);
  virtual ~FileIOFactory() = default;

  virtual const std::string& method() const { return method_; }
  // Accepts "localStore" and "server"; any other value is ignored.
  virtual void setMethod(std::string_view method);
  virtual std::shared_ptr<FileIO> getFileIO(const std::string& uri);

  const FileIOEnvironment& environment() const { return env_; }
  void setEnvironment(FileIOEnvironment env) { env_ = std::move(env); }

 protected:
  FileIOEnvironment env_;
  std::string method_;
};

// The desktop application's factory: always application-storage files.
class AppFileIOFactory : public FileIOFactory {
 public:
  explicit AppFileIOFactory(FileIOEnvironment env = FileIOEnvironment::defaults(),
                            std::optional<std::string> method = std::nullopt);
  void setMethod(std::string_view) override {}
  std::shared_ptr<FileIO> getFileIO(const std::string& uri) override;
};

}  // namespace vintrel::fileio
