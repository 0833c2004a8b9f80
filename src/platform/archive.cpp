/*
 * Opens zip bytes into a name index, inflates single entries on request, and packs named byte
 * strings into a new archive. open fills _entries and _index once; read finds a name there and
 * returns to libzip with the stored directory position, so it relies on the buffer and handle the
 * Archive owns. For writing, add collects items, finish has libzip write them to a memory source
 * and reads that back, and writeFile brings the result to disk through a temporary file. Much of
 * the order here follows libzip's ownership rules for sources and handles.
 */
#include "platform/archive.h"

#include <zip.h>

#include <cstdio>
#include <fstream>

namespace vintrel::platform {

namespace {

void setError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

std::string zipErrorText(zip_error_t* ze) {
  const char* s = zip_error_strerror(ze);
  return s ? s : "unknown archive error";
}

// Checks the name one "/"-separated part at a time, so "a/../b" is refused while "a..b" passes. A
// NUL is refused because finish hands the name to libzip as a C string, which would end there.
bool usableName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  if (name.find('\0') != std::string_view::npos) return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

// The modification time written into every entry, so that packing the same folder twice gives
// the same bytes.
constexpr time_t kFixedMtime = 1577836800;  // 2020-01-01

}  // namespace

// Closes the archive without writing anything. _handle is declared after _bytes in Archive and so
// is destroyed first, while the buffer libzip reads from still exists.
struct Archive::Handle {
  zip_t* za = nullptr;
  ~Handle() {
    if (za) zip_discard(za);
  }
};

// Defined here because the unique_ptr can only delete a Handle where that type is complete.
Archive::~Archive() = default;

std::unique_ptr<Archive> Archive::open(std::string bytes, std::string* error, ArchiveLimits limits) {
  // Even an archive without entries holds its 22-byte end record; libzip would take an empty
  // file for an empty archive.
  if (bytes.size() < 22) {
    setError(error, "not a zip archive (too short)");
    return nullptr;
  }
  std::unique_ptr<Archive> ar(new Archive());
  // Must come before the source is created: the source points into this buffer without copying it
  // (the 0 leaves ownership here), so the string may not move or change afterwards.
  ar->_bytes = std::move(bytes);
  ar->_limits = limits;
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* src = zip_source_buffer_create(ar->_bytes.data(), ar->_bytes.size(), 0, &ze);
  if (!src) {
    setError(error, zipErrorText(&ze));
    zip_error_fini(&ze);
    return nullptr;
  }
  zip_t* za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &ze);
  if (!za) {
    setError(error, "not a readable zip archive (" + zipErrorText(&ze) + ")");
    // libzip takes over the source only when the open succeeds; after a failure it is still ours
    // to free.
    zip_source_free(src);
    zip_error_fini(&ze);
    return nullptr;
  }
  zip_error_fini(&ze);
  // From here on the Archive owns the handle, so the early returns below close it by dropping ar.
  ar->_handle = std::make_unique<Handle>();
  ar->_handle->za = za;

  zip_int64_t n = zip_get_num_entries(za, 0);
  if (n < 0) {
    setError(error, "the archive's directory cannot be read");
    return nullptr;
  }
  // Checked before reserve, so the directory's count cannot cause a huge allocation. The count
  // includes folders and repeated names, which are skipped later.
  if (static_cast<std::uint64_t>(n) > limits.maxEntries) {
    setError(error, "the archive holds " + std::to_string(n) + " entries, more than " +
                        std::to_string(limits.maxEntries));
    return nullptr;
  }
  ar->_entries.reserve(static_cast<size_t>(n));
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !st.name) {
      setError(error, "entry " + std::to_string(i) + " of the directory cannot be read");
      return nullptr;
    }
    std::string name = st.name;
    if (name.empty() || name.back() == '/') continue;
    if (ar->_index.count(name)) continue;  // a repeated name: the first one stands
    ArchiveEntry e;
    e.name = name;
    e.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    e.compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    // Differs from the position in _entries once something was skipped: with "a/", "a/x", "b" in
    // the directory, "a/x" is entry 0 here but zip index 1.
    e.zipIndex = static_cast<std::uint64_t>(i);
    ar->_index.emplace(name, ar->_entries.size());
    ar->_entries.push_back(std::move(e));
  }
  return ar;
}

bool Archive::contains(std::string_view name) const { return _index.find(name) != _index.end(); }

const ArchiveEntry* Archive::entry(std::string_view name) const {
  auto it = _index.find(name);
  return it == _index.end() ? nullptr : &_entries[it->second];
}

std::optional<std::string> Archive::read(std::string_view name, std::string* error) const {
  auto it = _index.find(name);
  if (it == _index.end()) {
    setError(error, "no entry \"" + std::string(name) + "\"");
    return std::nullopt;
  }
  zip_t* za = _handle->za;
  const zip_uint64_t zipIndex = _entries[it->second].zipIndex;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(za, zipIndex, 0, &st) != 0) {
    setError(error, "entry \"" + std::string(name) + "\" cannot be read");
    return std::nullopt;
  }
  // Refuses by the stated size before anything is inflated; the loop below counts the real bytes
  // as well, since the directory may give no size or a wrong one.
  if ((st.valid & ZIP_STAT_SIZE) && st.size > _limits.maxEntrySize) {
    setError(error, "entry \"" + std::string(name) + "\" is larger than " + std::to_string(_limits.maxEntrySize) +
                        " bytes");
    return std::nullopt;
  }
  zip_file_t* f = zip_fopen_index(za, zipIndex, 0);
  if (!f) {
    setError(error, "entry \"" + std::string(name) + "\" cannot be opened (" + zipErrorText(zip_get_error(za)) + ")");
    zip_error_clear(za);
    return std::nullopt;
  }
  std::string out;
  if (st.valid & ZIP_STAT_SIZE) out.reserve(static_cast<size_t>(st.size));
  char buf[65536];
  bool ok = true;
  std::string why;
  for (;;) {
    // Reads until 0 and does not stop at the stated size, because libzip checks the checksum when
    // it reaches the end of the data.
    zip_int64_t got = zip_fread(f, buf, sizeof buf);
    if (got < 0) {
      ok = false;
      why = zipErrorText(zip_file_get_error(f));
      break;
    }
    if (got == 0) break;
    // Tested before the append, so out never grows past the limit: with a limit of 100000, a chunk
    // of 65536 is kept and a following one of 40000 is refused.
    if (out.size() + static_cast<size_t>(got) > _limits.maxEntrySize) {
      ok = false;
      why = "larger than " + std::to_string(_limits.maxEntrySize) + " bytes";
      break;
    }
    out.append(buf, static_cast<size_t>(got));
  }
  zip_fclose(f);
  if (ok && (st.valid & ZIP_STAT_SIZE) && out.size() != st.size) {
    ok = false;
    why = "its length differs from the directory's";
  }
  if (!ok) {
    setError(error, "entry \"" + std::string(name) + "\" is damaged (" + why + ")");
    return std::nullopt;
  }
  return out;
}

// A replaced item keeps its first place: adding a, b, then a again gives the new a followed by b.
// The search is linear in the number of items.
void ArchiveWriter::add(std::string name, std::string bytes, bool compress) {
  for (auto& item : _items) {
    if (item.name == name) {
      item.bytes = std::move(bytes);
      item.compress = compress;
      return;
    }
  }
  _items.push_back({std::move(name), std::move(bytes), compress});
}

std::optional<std::string> ArchiveWriter::finish(std::string* error) const {
  for (const auto& item : _items) {
    if (!usableName(item.name)) {
      setError(error, "unusable entry name \"" + item.name + "\"");
      return std::nullopt;
    }
  }
  if (_items.empty()) {
    // libzip writes nothing for an archive without entries: the end record alone.
    std::string eocd("PK\x05\x06", 4);
    // Four signature bytes and 18 zeros make the 22 bytes that open requires at least.
    eocd.append(18, '\0');
    return eocd;
  }
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &ze);
  if (!src) {
    setError(error, zipErrorText(&ze));
    zip_error_fini(&ze);
    return std::nullopt;
  }
  // Takes a second reference, since zip_close gives up the archive's own one and the written bytes
  // are read from src after that.
  zip_source_keep(src);
  zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &ze);
  if (!za) {
    setError(error, zipErrorText(&ze));
    zip_source_free(src);
    zip_error_fini(&ze);
    return std::nullopt;
  }
  zip_error_fini(&ze);
  // Only for use while za is open: discard drops the archive's reference to src and the free drops
  // the kept one. The text is built by the caller beforehand, as it may come from za.
  auto fail = [&](std::string text) -> std::optional<std::string> {
    setError(error, std::move(text));
    zip_discard(za);
    zip_source_free(src);
    return std::nullopt;
  };
  for (const auto& item : _items) {
    // Refers to the item's bytes without copying them; they are read only in zip_close, so _items
    // must stay unchanged until then.
    zip_source_t* s = zip_source_buffer(za, item.bytes.data(), item.bytes.size(), 0);
    if (!s) return fail(zipErrorText(zip_get_error(za)));
    zip_int64_t idx = zip_file_add(za, item.name.c_str(), s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (idx < 0) {
      // zip_file_add takes over the source only on success.
      zip_source_free(s);
      return fail("cannot add \"" + item.name + "\" (" + zipErrorText(zip_get_error(za)) + ")");
    }
    zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), item.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 9);
    zip_file_set_mtime(za, static_cast<zip_uint64_t>(idx), kFixedMtime, 0);
  }
  // The compressing and writing happen here. A failed close leaves za open, so fail can still
  // discard it; after a successful one za is gone and the later error paths free src alone.
  if (zip_close(za) != 0) {
    std::string why = zipErrorText(zip_get_error(za));
    return fail("cannot write the archive (" + why + ")");
  }
  std::string out;
  if (zip_source_open(src) != 0) {
    setError(error, "cannot read the written archive back");
    zip_source_free(src);
    return std::nullopt;
  }
  char buf[65536];
  for (;;) {
    zip_int64_t got = zip_source_read(src, buf, sizeof buf);
    if (got < 0) {
      zip_source_close(src);
      zip_source_free(src);
      setError(error, "cannot read the written archive back");
      return std::nullopt;
    }
    if (got == 0) break;
    out.append(buf, static_cast<size_t>(got));
  }
  zip_source_close(src);
  zip_source_free(src);
  return out;
}

bool ArchiveWriter::writeFile(const std::filesystem::path& path, std::string* error) const {
  auto bytes = finish(error);
  if (!bytes) return false;
  std::error_code ec;
  // An error here is not reported by itself; without the folder, opening the temporary file fails
  // below.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  std::filesystem::path tmp = path;
  // "lib/a.zip" is written as "lib/a.zip.tmp" in the same folder, so the rename stays within one
  // directory and the old file remains until the new one is complete.
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) {
      setError(error, "cannot write " + tmp.string());
      return false;
    }
    out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    // Pushes buffered bytes out so that a write error shows in the stream's state before the
    // check. The block then closes the file ahead of the rename, which Windows needs.
    out.flush();
    if (!out) {
      setError(error, "cannot write " + tmp.string());
      std::filesystem::remove(tmp, ec);
      return false;
    }
  }
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    setError(error, "cannot replace " + path.string() + " (" + ec.message() + ")");
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

}  // namespace vintrel::platform
