#pragma once
// The byte layout of a record in an application-storage file, and the JSON text of a record.
//
// A record file holds an unsigned 16-bit big-endian count of bytes, then that many bytes of
// UTF-8 JSON text. A text longer than 65,535 bytes cannot be counted in 16 bits: it is written
// with a count of 0 followed by the whole text, and a count of 0 in a file longer than two
// bytes is read as "the text is the rest of the file".
#include <optional>
#include <string>
#include <string_view>

#include "utils/value.h"

namespace vintrel::fileio {

constexpr std::size_t kMaxCountedRecordBytes = 65535;
// Files above this size are not read at all, and so never written.
constexpr std::size_t kMaxRecordFileBytes = 64u << 20;
// Why a record of `bytes` bytes is not written: what cannot be read again is not stored.
std::string tooLargeToStore(std::size_t bytes);

// The JSON text of a record's data (a plain object). nullopt with a trace line when it cannot
// be written.
std::optional<std::string> recordJsonText(const utils::ObjectPtr& data);
// A record's data from its JSON text: the text must be a JSON object. On failure nullopt, and
// `error` (when given) says why.
std::optional<utils::ObjectPtr> parseRecordJson(std::string_view text, std::string* error = nullptr);

// The whole file content for a JSON text.
std::string encodeRecordText(std::string_view jsonText);
// The JSON text of a record file; nullopt (and `error`) when the layout is broken: a file
// shorter than two bytes, a count beyond the end of the file, a count of 0 with nothing after it.
std::optional<std::string_view> decodeRecordText(std::string_view fileBytes, std::string* error = nullptr);

// Both steps: data to file content, file content to data. Encoding refuses, with the reason in
// `error`, data that cannot be written as JSON text and a file larger than kMaxRecordFileBytes.
std::optional<std::string> encodeRecord(const utils::ObjectPtr& data, std::string* error = nullptr);
std::optional<utils::ObjectPtr> decodeRecord(std::string_view fileBytes, std::string* error = nullptr);

}  // namespace vintrel::fileio
