/*
 * Turns a file id into a parsed document in two stages. _read() runs at once inside load() and
 * leaves either _data or _error set; _report() then turns that outcome into an event, directly or
 * through the scheduler. The reader, the scheduler, the base URL and the caching flag are shared
 * by all loaders, while the generation number belongs to one loader and tells a deferred report
 * whether a later load() or destroy() has overtaken it.
 */
#include "player/model/xml_loader.h"

#include <algorithm>
#include <memory>

#include "platform/files.h"
#include "platform/runtime.h"
#include "platform/trace.h"
#include "player/model/model_util.h"
#include "player/system/system_params.h"
#include "utils/convert.h"
#include "utils/data_text.h"

namespace vintrel::model {

using platform::Trace;
using system::SystemParams;

namespace {
XMLLoader::TextReader& readerSlot() {
  static XMLLoader::TextReader reader;
  return reader;
}
XMLLoader::Scheduler& schedulerSlot() {
  static XMLLoader::Scheduler scheduler;
  return scheduler;
}
// An installed reader has the last word: when it gives nullopt, the game folder is not tried.
// Without a reader and without a current runtime the file counts as unreadable.
std::optional<std::string> readGameText(std::string_view path) {
  if (const auto& reader = readerSlot()) return reader(path);
  if (platform::Runtime* rt = platform::Runtime::current()) return rt->gameFolder().readText(path);
  return std::nullopt;
}
}  // namespace

XMLLoader::~XMLLoader() = default;

std::string XMLLoader::baseURL() { return SystemParams::xmlBaseURL; }
void XMLLoader::setBaseURL(std::string url) { SystemParams::xmlBaseURL = std::move(url); }
bool XMLLoader::allowCaching() { return SystemParams::allowXMLCache; }
void XMLLoader::setAllowCaching(bool allow) { SystemParams::allowXMLCache = allow; }
void XMLLoader::setTextReader(TextReader reader) { readerSlot() = std::move(reader); }
void XMLLoader::setScheduler(Scheduler scheduler) { schedulerSlot() = std::move(scheduler); }

void XMLLoader::resetDefaults() {
  readerSlot() = nullptr;
  schedulerSlot() = nullptr;
  SystemParams::xmlBaseURL.clear();
  SystemParams::allowXMLCache = false;
}

namespace {
// Works on unsigned bytes, so the UTF-8 bytes from 0x80 up, negative in a signed char, do not fall
// below 0x20.
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }
bool isRefused(char c) { return c == '/' || c == '\\' || isControl(static_cast<unsigned char>(c)); }
}  // namespace

bool XMLLoader::isValidFileId(std::string_view id) {
  // The dots are looked for anywhere in the id, so "a..b" is refused too, while "Torre.2" passes.
  if (id.empty() || id.find("..") != std::string_view::npos) return false;
  return std::none_of(id.begin(), id.end(), isRefused);
}

std::string XMLLoader::printableId(std::string_view id) {
  return utils::escapeBytes(id, [](unsigned char c) { return !isControl(c); }, "\\x");
}

std::string XMLLoader::pathOf(std::string_view id) { return baseURL() + "xml/" + std::string(id) + ".xml"; }

void XMLLoader::load(const std::string& filename, bool noCache) {
  ++_generation;
  _id = filename;
  // The old document and error go before the read, so that _report() judges this load alone.
  _data.reset();
  _error.clear();
  _loading = true;
  std::string query;
  if (noCache && !allowCaching()) query = "?" + std::to_string(unixMs()) + utils::numberToText(randomUnit());
  _address = pathOf(_id) + query;
  _read();

  // The file has been read by now and only the event waits: until the report runs, data() may
  // already be filled while loading() is still true. The deferred path needs a loader owned by a
  // shared_ptr, since otherwise the weak pointer is empty and no event is sent.
  if (const Scheduler& scheduler = schedulerSlot()) {
    // The report comes later; a loader destroyed or reloaded meanwhile reports nothing.
    std::weak_ptr<platform::EventDispatcher> self = weak_from_this();
    unsigned generation = _generation;
    scheduler([self, generation] {
      auto alive = std::static_pointer_cast<XMLLoader>(self.lock());
      // If a second load() raises the number from 1 to 2 before the first report runs, the first
      // finds 1 != 2 and drops out, and the second reports.
      if (alive && alive->_generation == generation && alive->_loading) alive->_report();
    });
    return;
  }
  _report();
}

void XMLLoader::_read() {
  // The file is local: the query only tells caches apart and is not part of the path.
  const std::string path = pathOf(_id);
  if (!isValidFileId(_id)) {
    _error = "\"" + printableId(_id) + "\" is not a data file id";
    return;
  }
  std::optional<std::string> text = readGameText(path);
  if (!text) {
    _error = path + " could not be read";
    return;
  }
  if (utils::isPlainDataText(*text)) {
    // The parser takes the byte-order mark itself: no copy of the text is needed.
    std::string why;
    _data = platform::parseMarkup(*text, pugi::parse_default, &why);
    if (!_data) _error = path + " is not well-formed markup (" + why + ")";
    return;
  }
  std::optional<std::string> plain = utils::decodeDataText(*text, SystemParams::cipherKey);
  if (!plain) {
    _error = path + " could not be deciphered";
    return;
  }
  std::string why;
  _data = platform::parseMarkup(*plain, pugi::parse_default, &why);
  if (!_data) _error = path + " is not well-formed markup (" + why + ")";
}

void XMLLoader::_report() {
  // Cleared before the event goes out, so a listener that calls load() again does not have its new
  // loading state overwritten.
  _loading = false;
  if (_data) {
    platform::Event e(COMPLETE);
    dispatchEvent(e);
    return;
  }
  Trace::warning("[XMLLoader] " + _error + ".");
  platform::Event e(IO_ERROR);
  dispatchEvent(e);
}

void XMLLoader::destroy() {
  // Makes a report still waiting in the scheduler stale.
  ++_generation;
  _loading = false;
  _data.reset();
}

}  // namespace vintrel::model
