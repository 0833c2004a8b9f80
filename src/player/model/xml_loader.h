#pragma once
// Reads one data file by id: baseURL + "xml/" + id + ".xml", plain markup or enciphered text,
// parsed into a shared document.
//
// The loader reports with an event on itself: COMPLETE once `data` holds the document, IO_ERROR
// (with `error()` saying why, and a trace line) when the file cannot be read, deciphered or
// parsed, or when the id is not a file id (letters, digits, "_" and "-" only). By default the
// report is sent inside load(); a scheduler installed for the run (or a test) defers it. The
// caller keeps the loader alive until it has reported.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/events.h"
#include "platform/markup.h"

namespace vintrel::model {

class XMLLoader : public platform::EventDispatcher {
 public:
  static constexpr const char* COMPLETE = "complete";
  static constexpr const char* IO_ERROR = "ioError";

  XMLLoader() = default;
  ~XMLLoader() override;

  // Prefix of every data-file address (the xmlBaseURL setting).
  static std::string baseURL();
  static void setBaseURL(std::string url);
  // No cache-busting query is added (the allowXMLCache setting).
  static bool allowCaching();
  static void setAllowCaching(bool allow);

  // How data files are read: game-relative path to text, nullopt when it cannot be read. The
  // default reads from the game folder of the current run.
  using TextReader = std::function<std::optional<std::string>(std::string_view gamePath)>;
  static void setTextReader(TextReader reader);
  // How reports are delivered: the default (null) sends them inside load().
  using Scheduler = std::function<void(std::function<void()>)>;
  static void setScheduler(Scheduler scheduler);
  // Back to the defaults (tests).
  static void resetDefaults();

  // The id names a data file in the game's xml folder: any name ("Baño", "Torre.2") but the
  // empty one and one holding a path separator ("/" or "\\"), "..", a NUL or another control
  // character. The game folder keeps every path it reads inside itself.
  static bool isValidFileId(std::string_view id);
  // The id as a trace line shows it: control characters as "\xNN".
  static std::string printableId(std::string_view id);
  // The game-relative path of a data file.
  static std::string pathOf(std::string_view id);

  void load(const std::string& filename, bool noCache = false);
  // Drops the document.
  void destroy();

  const std::string& id() const { return _id; }
  // The address of the last load, with its cache-busting query when there is one.
  const std::string& address() const { return _address; }
  const platform::XmlDocPtr& data() const { return _data; }
  platform::XmlRef root() const { return platform::documentElement(_data); }
  bool loading() const { return _loading; }
  const std::string& error() const { return _error; }

 private:
  void _read();
  void _report();

  std::string _id;
  std::string _address;
  platform::XmlDocPtr _data;
  std::string _error;
  bool _loading = false;
  unsigned _generation = 0;
};

}  // namespace vintrel::model
