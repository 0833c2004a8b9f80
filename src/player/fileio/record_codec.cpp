/*
 * Turns record data into JSON text and back, with or without a two-byte length in front.
 * encodeRecord() and decodeRecord() handle the whole prefixed form, the latter by chaining
 * decodeRecordText() and parseRecordJson(). Failures come back as an empty optional, with the
 * reason in the error string where the caller passed one.
 */
#include "player/fileio/record_codec.h"

#include "platform/json.h"
#include "platform/trace.h"

namespace vintrel::fileio {

std::optional<std::string> recordJsonText(const utils::ObjectPtr& data) {
  if (!data) {
    platform::Trace::warning("Record not written: it holds no data");
    return std::nullopt;
  }
  // Written straight from the tree; the reader's depth limit bounds what is written.
  return utils::toJsonText(utils::Value(data), platform::kDefaultJsonDepth);
}

std::optional<utils::ObjectPtr> parseRecordJson(std::string_view text, std::string* error) {
  std::string why;
  auto value = utils::fromJsonText(text, platform::kDefaultJsonDepth, &why);
  if (!value) {
    if (error) *error = "the record does not hold valid JSON text (" + why + ")";
    return std::nullopt;
  }
  if (!value->isObject()) {
    if (error) *error = "the record does not hold a JSON object";
    return std::nullopt;
  }
  return value->asObject();
}

std::string encodeRecordText(std::string_view jsonText) {
  std::string out;
  out.reserve(jsonText.size() + 2);
  // Text too long to be counted gets 0, which decodeRecordText() takes to mean "everything after
  // the prefix".
  std::size_t count = jsonText.size() <= kMaxCountedRecordBytes ? jsonText.size() : 0;
  // High byte first: a text of 300 bytes is stored as 1 and 44, read back as 1 * 256 + 44.
  out += static_cast<char>((count >> 8) & 0xFF);
  out += static_cast<char>(count & 0xFF);
  out += jsonText;
  return out;
}

// The result is a view into fileBytes, so those bytes must stay alive while it is used.
std::optional<std::string_view> decodeRecordText(std::string_view fileBytes, std::string* error) {
  auto fail = [&](const char* why) -> std::optional<std::string_view> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (fileBytes.size() < 2) return fail("the record is shorter than its byte count");
  // The unsigned casts matter where char is signed: a byte of 200 would otherwise be widened as
  // -56 and spoil the count.
  std::size_t count = (static_cast<unsigned char>(fileBytes[0]) << 8) | static_cast<unsigned char>(fileBytes[1]);
  std::string_view rest = fileBytes.substr(2);
  if (count == 0) {
    if (rest.empty()) return fail("the record is empty");
    return rest;
  }
  if (count > rest.size()) return fail("the record is shorter than its byte count");
  // Bytes beyond the counted length are ignored.
  return rest.substr(0, count);
}

std::string tooLargeToStore(std::size_t bytes) {
  return "the record would take " + std::to_string(bytes) + " bytes, more than the " +
         std::to_string(kMaxRecordFileBytes) + " that can be read again";
}

std::optional<std::string> encodeRecord(const utils::ObjectPtr& data, std::string* error) {
  auto fail = [error](std::string why) -> std::optional<std::string> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (!data) {
    platform::Trace::warning("Record not written: it holds no data");
    return fail("the record holds no data");
  }
  // The count goes in front of the text once its length is known.
  std::string out(2, '\0');
  if (!utils::appendJsonText(utils::Value(data), platform::kDefaultJsonDepth, out))
    return fail("the data cannot be written as JSON text");
  // out already includes the two prefix bytes, so the limit applies to the complete file; the
  // count below leaves them out.
  if (out.size() > kMaxRecordFileBytes) return fail(tooLargeToStore(out.size()));
  std::size_t length = out.size() - 2;
  std::size_t count = length <= kMaxCountedRecordBytes ? length : 0;
  out[0] = static_cast<char>((count >> 8) & 0xFF);
  out[1] = static_cast<char>(count & 0xFF);
  return out;
}

std::optional<utils::ObjectPtr> decodeRecord(std::string_view fileBytes, std::string* error) {
  auto text = decodeRecordText(fileBytes, error);
  if (!text) return std::nullopt;
  return parseRecordJson(*text, error);
}

}  // namespace vintrel::fileio
