/*
 * Turns record names into records of the chosen store kind and gives those records a common way to
 * report. FileIO::create asks the current factory, which picks the class and hands it the save
 * folder or the whole environment. A store then does its own reading and writing and ends through
 * one of the _on... methods, which send the event. The factory and the service path are class-wide
 * state.
 */
#include "player/fileio/fileio.h"

#include "platform/files.h"
#include "platform/trace.h"
#include "player/events/fileio_event.h"
#include "player/fileio/app_file.h"
#include "player/fileio/local_store_file.h"
#include "player/fileio/server_file.h"
#include "utils/convert.h"
#include "utils/object_util.h"

namespace vintrel::fileio {

using events::FileIOEvent;

namespace {
std::shared_ptr<FileIOFactory>& factorySlot() {
  // A static inside a function is built at the first call, so the order in which other static
  // objects are built does not matter.
  static std::shared_ptr<FileIOFactory> slot;
  return slot;
}
std::string& servicePathSlot() {
  static std::string path = "save/fileio.php";
  return path;
}
}  // namespace

FileIOEnvironment FileIOEnvironment::defaults() {
  FileIOEnvironment env;
  env.saveFolder = platform::SaveFolder::defaultPath();
  return env;
}

namespace {
bool isSafeNameByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}
bool isUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
}  // namespace

bool isValidRecordName(std::string_view uri) {
  for (std::size_t i = 0; i < uri.size(); ++i) {
    if (isSafeNameByte(static_cast<unsigned char>(uri[i]))) continue;
    // In "%2E" the sign is at 0 and 0 + 2 is below the size 3, so it passes; "a%2" fails because 1
    // + 2 reaches 3. Lower-case digits are refused, which leaves one spelling per byte. An empty
    // name passes.
    if (uri[i] != '%' || i + 2 >= uri.size() || !isUpperHex(uri[i + 1]) || !isUpperHex(uri[i + 2])) return false;
    i += 2;
  }
  return true;
}

// "%" is itself not a safe byte and becomes "%25", so an id containing "%20" cannot clash with one
// containing a space.
std::string recordNameOf(std::string_view id) { return utils::escapeBytes(id, isSafeNameByte, "%"); }

// ---------------------------------------------------------------------------------------------
// FileIO

FileIO::FileIO(std::string uri) : uri_(std::move(uri)), data_(utils::makeObject()) {}

FileIO::~FileIO() = default;

utils::ObjectPtr FileIO::getCopy() const { return data_ ? utils::ObjectUtil::clone(data_) : utils::makeObject(); }

void FileIO::setCopy(const utils::ObjectPtr& object) {
  data_ = object ? utils::ObjectUtil::clone(object) : utils::makeObject();
}

void FileIO::_onLoadComplete() {
  // The event carries index_ as it is now, so setIndex must come before the operation.
  FileIOEvent e(FileIOEvent::LOAD_COMPLETE, "", index_);
  dispatchEvent(e);
}

void FileIO::_onSaveComplete() {
  FileIOEvent e(FileIOEvent::SAVE_COMPLETE, "", index_);
  dispatchEvent(e);
}

void FileIO::_onClearComplete() {
  FileIOEvent e(FileIOEvent::CLEAR_COMPLETE, "", index_);
  dispatchEvent(e);
}

void FileIO::_onError(const char* operation, const std::string& reason) {
  // The trace line comes first and appears even when nobody listens for the error.
  platform::Trace::error("FileIO " + std::string(operation) + " of \"" + uri_ + "\" failed: " + reason);
  FileIOEvent e(FileIOEvent::IO_ERROR, operation, index_, reason);
  dispatchEvent(e);
}

void FileIO::setFactory(std::shared_ptr<FileIOFactory> factory) {
  if (factory) factorySlot() = std::move(factory);
}

std::shared_ptr<FileIOFactory> FileIO::factory() {
  auto& slot = factorySlot();
  if (!slot) slot = std::make_shared<FileIOFactory>();
  return slot;
}

std::string FileIO::method() { return factory()->method(); }

void FileIO::setMethod(std::string_view method) { factory()->setMethod(method); }

const std::string& FileIO::servicePath() { return servicePathSlot(); }

void FileIO::setServicePath(std::string path) { servicePathSlot() = std::move(path); }

std::shared_ptr<FileIO> FileIO::create(const std::string& uri) { return factory()->getFileIO(uri); }

// ---------------------------------------------------------------------------------------------
// Factories

FileIOFactory::FileIOFactory(FileIOEnvironment env, std::optional<std::string> method)
    : env_(std::move(env)), method_(FileIOMethod::LOCAL_STORE) {
  // An unknown kind is ignored, which leaves "localStore" in force.
  if (method) FileIOFactory::setMethod(*method);
}

void FileIOFactory::setMethod(std::string_view method) {
  if (method == FileIOMethod::LOCAL_STORE || method == FileIOMethod::SERVER) method_ = std::string(method);
}

std::shared_ptr<FileIO> FileIOFactory::getFileIO(const std::string& uri) {
  // Each call makes a new record with data of its own, even for a uri asked for before.
  if (method_ == FileIOMethod::SERVER) return std::make_shared<ServerFile>(uri, env_);
  return std::make_shared<LocalStoreFile>(uri, env_.saveFolder);
}

AppFileIOFactory::AppFileIOFactory(FileIOEnvironment env, std::optional<std::string>)
    : FileIOFactory(std::move(env)) {
  // Set directly because the base setMethod refuses "app"; the method argument is dropped.
  method_ = FileIOMethod::APP;
}

std::shared_ptr<FileIO> AppFileIOFactory::getFileIO(const std::string& uri) {
  return std::make_shared<AppFile>(uri, env_.saveFolder);
}

}  // namespace vintrel::fileio
