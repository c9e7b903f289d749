#include "config/config_file.h"

#include <algorithm>
#include <stdexcept>

#include "config/archive.h"

namespace lexara {
namespace {

constexpr const char16_t* kDefaultDictNames[] = {u"EngRus", u"RusEng", u"EngArm", u"ArmEng"};

void WriteFont(ArchiveWriter* w, const FontRecord& f) {
  const auto bytes = f.ToBytes();
  w->WriteBytes(bytes.data(), bytes.size());
}

bool ReadFont(ArchiveReader* r, FontRecord* f) {
  uint8_t bytes[FontRecord::kSize];
  if (!r->ReadBytes(bytes, sizeof bytes)) return false;
  *f = FontRecord::FromBytes(bytes);
  return true;
}

// A reserved string: an int32 count and that many bytes, which are dropped.
bool SkipReserved(ArchiveReader* r) {
  int32_t count;
  if (!r->ReadI32(&count)) return false;
  if (count < 0) return false;
  return r->Skip(static_cast<uint64_t>(count));
}

bool ReadRect(ArchiveReader* r, WindowRect* rc) {
  uint8_t bytes[16];
  if (!r->ReadBytes(bytes, sizeof bytes)) return false;
  ArchiveReader fields(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
  WindowRect v;
  fields.ReadI32(&v.left);
  fields.ReadI32(&v.top);
  fields.ReadI32(&v.right);
  fields.ReadI32(&v.bottom);
  *rc = v;
  return true;
}

bool ReadRecord(ArchiveReader* r, CDictInfo* d) {
  return r->ReadString(&d->m_strName) && r->ReadString(&d->m_strInfo) &&
         ReadFont(r, &d->m_lfInput) && ReadFont(r, &d->m_lfOutput) &&
         r->ReadString(&d->m_strUpCase) && r->ReadString(&d->m_strLoCase);
}

// The fewest bytes a record takes: four strings of one length byte each and
// the two fonts.
constexpr uint64_t kLeastRecordBytes = 4 + 2 * FontRecord::kSize;

// A default whose name a record holds already is not appended again: two
// records of one name would name the same files, and a file mended twice
// would gain every default twice.
void AppendDefaults(AppConfig* cfg) {
  for (const char16_t* name : kDefaultDictNames) {
    const bool present = std::any_of(cfg->m_arrDicts.begin(), cfg->m_arrDicts.end(),
                                     [name](const CDictInfo& d) { return d.m_strName == name; });
    if (!present) cfg->m_arrDicts.emplace_back(name);
  }
}

// Brings m_nCurDict into 0..N-1; N must be at least 1.
void ClampCurrent(AppConfig* cfg) {
  const int32_t last = static_cast<int32_t>(cfg->m_arrDicts.size()) - 1;
  if (cfg->m_nCurDict < 0) cfg->m_nCurDict = 0;
  if (cfg->m_nCurDict > last) cfg->m_nCurDict = last;
}

}  // namespace

CDictInfo& AppConfig::CurrentDict() {
  return const_cast<CDictInfo&>(static_cast<const AppConfig*>(this)->CurrentDict());
}

const CDictInfo& AppConfig::CurrentDict() const {
  if (m_nCurDict < 0 || static_cast<size_t>(m_nCurDict) >= m_arrDicts.size()) {
    throw std::invalid_argument("no dictionary record at index " + std::to_string(m_nCurDict));
  }
  return m_arrDicts[static_cast<size_t>(m_nCurDict)];
}

std::string SerializeConfig(const AppConfig& cfg) {
  ArchiveWriter w;
  w.WriteI32(static_cast<int32_t>(cfg.m_arrDicts.size()));
  w.WriteI32(cfg.m_nCurDict);
  w.WriteI32(0);  // the two reserved strings, always empty
  w.WriteI32(0);
  w.WriteI32(cfg.m_rcWindow.left);
  w.WriteI32(cfg.m_rcWindow.top);
  w.WriteI32(cfg.m_rcWindow.right);
  w.WriteI32(cfg.m_rcWindow.bottom);
  w.WriteI32(cfg.m_nLeftPaneWidth);
  w.WriteI32(cfg.m_nLeftPaneMin);
  w.WriteI32(cfg.m_bHideHistory);
  w.WriteI32(cfg.m_bShowToolBar);
  w.WriteI32(cfg.m_bShowStatusBar);
  w.WriteI32(cfg.m_bTextView);
  for (const CDictInfo& d : cfg.m_arrDicts) {
    w.WriteString(d.m_strName);
    w.WriteString(d.m_strInfo);
    WriteFont(&w, d.m_lfInput);
    WriteFont(&w, d.m_lfOutput);
    w.WriteString(d.m_strUpCase);
    w.WriteString(d.m_strLoCase);
  }
  return w.data();
}

namespace {

ConfigParse ParseConfig(ArchiveReader* r, AppConfig* cfg) {
  int32_t n;
  if (!r->ReadI32(&n) || n < 0) return ConfigParse::kDamaged;
  if (!r->ReadI32(&cfg->m_nCurDict)) return ConfigParse::kDamaged;
  if (!SkipReserved(r) || !SkipReserved(r)) return ConfigParse::kDamaged;
  if (!ReadRect(r, &cfg->m_rcWindow)) return ConfigParse::kDamaged;
  int32_t* const ints[] = {&cfg->m_nLeftPaneWidth, &cfg->m_nLeftPaneMin,   &cfg->m_bHideHistory,
                           &cfg->m_bShowToolBar,   &cfg->m_bShowStatusBar, &cfg->m_bTextView};
  for (int32_t* v : ints) {
    if (!r->ReadI32(v)) return ConfigParse::kDamaged;
  }
  // Records are appended one by one as they complete; n comes from the file
  // and is only a loop bound, never a size to reserve. No more of them can
  // be present than the bytes left hold at the least a record takes; a
  // count beyond that is damage, found after the records that are there.
  const uint64_t fit = r->remaining() / kLeastRecordBytes;
  const int32_t present = static_cast<int32_t>(std::min<uint64_t>(static_cast<uint64_t>(n), fit));
  for (int32_t i = 0; i < present; ++i) {
    CDictInfo d;
    if (!ReadRecord(r, &d)) return ConfigParse::kDamaged;
    cfg->m_arrDicts.push_back(std::move(d));
  }
  return present == n ? ConfigParse::kComplete : ConfigParse::kDamaged;
}

}  // namespace

ConfigParse ParseConfig(std::string_view data, AppConfig* cfg) {
  ArchiveReader r(data);
  return ParseConfig(&r, cfg);
}

Status SaveConfig(Env* env, const std::string& folder, const AppConfig& cfg) {
  return ReplaceFileAtomically(env, folder + kConfigFileName, SerializeConfig(cfg));
}

bool WriteConfig(Env* env, const std::string& folder, const AppConfig& cfg) {
  return SaveConfig(env, folder, cfg).ok();
}

bool CreateDefaultConfig(Env* env, const std::string& folder, AppConfig* cfg) {
  AppendDefaults(cfg);
  return WriteConfig(env, folder, *cfg);
}

namespace {

// The fields of folder + "Lexara.cfg" as they come, each length checked
// against the bytes left before anything is taken, so a large file costs
// no more memory than what its fields hold. A failing read counts as
// damage at the point where the data stops. Reading stops after the last
// record: bytes after it belong to no field and are left alone.
ConfigLoad ReadConfigFile(Env* env, const std::string& folder, AppConfig* cfg) {
  std::unique_ptr<File> file;
  if (!env->Open(folder + kConfigFileName, OpenMode::kRead, &file).ok())
    return ConfigLoad::kMissing;
  uint64_t size = 0;
  bool damaged = !file->Size(&size).ok();
  if (!damaged) {
    ArchiveReader r(file.get(), size);
    damaged = ParseConfig(&r, cfg) == ConfigParse::kDamaged || r.failed();
  }
  return damaged || cfg->m_arrDicts.empty() ? ConfigLoad::kDamaged : ConfigLoad::kRead;
}

}  // namespace

ConfigLoad LoadConfig(Env* env, const std::string& folder, AppConfig* cfg) {
  const ConfigLoad load = ReadConfigFile(env, folder, cfg);
  if (load != ConfigLoad::kRead) AppendDefaults(cfg);
  ClampCurrent(cfg);
  return load;
}

bool ReadConfig(Env* env, const std::string& folder, AppConfig* cfg) {
  // A missing file is made at once, and the read succeeds exactly when that
  // works. A damaged one is left as it is: the defaults live in memory
  // until the configuration is next written, so that a stop or a read
  // never replaces what the user could still take out of it.
  if (LoadConfig(env, folder, cfg) == ConfigLoad::kMissing) return WriteConfig(env, folder, *cfg);
  return true;
}

bool PeekConfig(Env* env, const std::string& folder, AppConfig* cfg) {
  if (ReadConfigFile(env, folder, cfg) != ConfigLoad::kRead) return false;
  ClampCurrent(cfg);
  return true;
}

}  // namespace lexara
