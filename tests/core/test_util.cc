/*
 * Puts exact bytes on disk for a test and reads them back, so that UTF-16 text, entry files and
 * 64-bit offset files can be compared byte for byte.
 */
#include "test_util.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/text.h"

namespace lexara::test {

ScratchDir::ScratchDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "lexara-test-XXXXXX").string();
  // Overwrites the six X's in place, so the template must be a writable string that ends in them;
  // the slash can only be added afterwards.
  char* made = ::mkdtemp(tmpl.data());
  if (!made) std::abort();
  path_ = std::string(made) + "/";
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The error_code overload reports a failed removal without throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::string Utf16Bytes(const std::u16string& s) {
  // Two bytes per code unit, with no terminator: u"a@a" gives 6.
  std::string out(s.size() * 2, '\0');
  std::memcpy(out.data(), s.data(), out.size());
  return out;
}

std::string Utf16Lines(const std::vector<std::u16string>& lines, const std::u16string& ending) {
  std::string out;
  for (const auto& l : lines) out += Utf16Bytes(l + ending);
  return out;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::vector<uint64_t> ReadOffsets(const std::string& path) {
  std::string data = ReadFile(path);
  // The division drops a partial last offset: 20 bytes give 2 offsets, and 16 bytes are copied.
  std::vector<uint64_t> out(data.size() / 8);
  std::memcpy(out.data(), data.data(), out.size() * 8);
  return out;
}

AppConfig OneDictConfig(const std::u16string& name) {
  AppConfig cfg;
  cfg.m_arrDicts.emplace_back(name, u"");
  return cfg;
}

void RecordingProgress::SetStatusText(const std::u16string& text) {
  calls.push_back("SetStatusText " + Utf16ToUtf8(text));
}

}  // namespace lexara::test
