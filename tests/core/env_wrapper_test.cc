// The pass-through wrappers of the file layer: every call of File and Env
// reaches the wrapped object, the optional ones (Map, Stamp) included, whose
// base versions would otherwise answer "not supported" and send the core
// down its fallback paths without a sign.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/env.h"
#include "fault_env.h"
#include "test_util.h"

namespace lexara {
namespace {

// The answer of the named objects below: a code no base version returns, and
// the name of the call that was reached.
Status Named(const char* call) { return Status::NotFound(call); }

const char kMapped[] = "abc";

// A file whose every call answers with its own name and passes a value back.
class NamedFile final : public File {
 public:
  Status Read(void*, size_t, size_t* got) override { return Give(got, "Read"); }
  Status ReadAt(uint64_t, void*, size_t, size_t* got) override { return Give(got, "ReadAt"); }
  Status Write(const void*, size_t) override { return Named("Write"); }
  Status Seek(uint64_t) override { return Named("Seek"); }
  Status SeekEnd(uint64_t* offset) override { return Give(offset, "SeekEnd"); }
  Status Tell(uint64_t* offset) override { return Give(offset, "Tell"); }
  Status Size(uint64_t* size) override { return Give(size, "Size"); }
  Status SetLength(uint64_t) override { return Named("SetLength"); }
  Status Sync() override { return Named("Sync"); }
  Status Map(const char** data, uint64_t* size) override {
    *data = kMapped;
    return Give(size, "Map");
  }

 private:
  template <typename T>
  static Status Give(T* out, const char* call) {
    *out = 7;
    return Named(call);
  }
};

// An Env that notes the last call it received; Open hands out NamedFiles.
class NamedEnv final : public Env {
 public:
  Status Open(const std::string&, OpenMode, std::unique_ptr<File>* file) override {
    last = "Open";
    *file = std::make_unique<NamedFile>();
    return Status::OK();
  }
  Status Remove(const std::string&) override { return Note("Remove"); }
  Status Rename(const std::string&, const std::string&) override { return Note("Rename"); }
  Status ModTime(const std::string&, int64_t* seconds) override {
    *seconds = 7;
    return Note("ModTime");
  }
  Status SetModTime(const std::string&, int64_t) override { return Note("SetModTime"); }
  Status Stamp(const std::string&, FileStamp* stamp) override {
    stamp->inode = 7;
    return Note("Stamp");
  }
  Status SyncDir(const std::string&) override { return Note("SyncDir"); }
  bool Exists(const std::string&) override {
    last = "Exists";
    return true;
  }
  Status LinkTarget(const std::string&, std::string* target) override {
    *target = "elsewhere";
    return Note("LinkTarget");
  }
  bool CanWrite(const std::string&) override {
    last = "CanWrite";
    return false;
  }

  std::string last;

 private:
  Status Note(const char* call) {
    last = call;
    return Named(call);
  }
};

struct FileCall {
  const char* name;
  // Makes the call and returns its status; *value is what it passed back.
  std::function<Status(File&, uint64_t* value)> run;
};

const std::vector<FileCall>& FileCalls() {
  static const std::vector<FileCall> calls = {
      {"Read",
       [](File& f, uint64_t* v) {
         char b[4];
         size_t got = 0;
         Status s = f.Read(b, sizeof b, &got);
         *v = got;
         return s;
       }},
      {"ReadAt",
       [](File& f, uint64_t* v) {
         char b[4];
         size_t got = 0;
         Status s = f.ReadAt(2, b, sizeof b, &got);
         *v = got;
         return s;
       }},
      {"Write",
       [](File& f, uint64_t* v) {
         *v = 7;
         return f.Write("x", 1);
       }},
      {"Seek",
       [](File& f, uint64_t* v) {
         *v = 7;
         return f.Seek(3);
       }},
      {"SeekEnd", [](File& f, uint64_t* v) { return f.SeekEnd(v); }},
      {"Tell", [](File& f, uint64_t* v) { return f.Tell(v); }},
      {"Size", [](File& f, uint64_t* v) { return f.Size(v); }},
      {"SetLength",
       [](File& f, uint64_t* v) {
         *v = 7;
         return f.SetLength(5);
       }},
      {"Sync",
       [](File& f, uint64_t* v) {
         *v = 7;
         return f.Sync();
       }},
      {"Map",
       [](File& f, uint64_t* v) {
         const char* data = nullptr;
         Status s = f.Map(&data, v);
         if (data != kMapped) *v = 0;
         return s;
       }},
  };
  return calls;
}

void ExpectEveryFileCallReaches(File& f, const char* wrapper) {
  for (const FileCall& call : FileCalls()) {
    uint64_t value = 0;
    const Status s = call.run(f, &value);
    EXPECT_TRUE(s.IsNotFound() && s.message() == call.name)
        << wrapper << "::" << call.name << " answered " << s.ToString();
    EXPECT_EQ(value, 7u) << wrapper << "::" << call.name << " passed back another value";
  }
}

class PlainFileWrapper final : public FileWrapper {
 public:
  using FileWrapper::FileWrapper;
};

TEST(FileWrapperTest, EveryCallReachesTheWrappedFile) {
  PlainFileWrapper plain(std::make_unique<NamedFile>());
  ExpectEveryFileCallReaches(plain, "FileWrapper");

  // Wrappers of wrappers too: each layer hands on what it got.
  PlainFileWrapper outer(std::make_unique<PlainFileWrapper>(std::make_unique<NamedFile>()));
  ExpectEveryFileCallReaches(outer, "FileWrapper of a FileWrapper");

  NamedEnv target;
  test::FaultEnv fault(&target);
  std::unique_ptr<File> f;
  ASSERT_TRUE(fault.Open("any", OpenMode::kReadWrite, &f).ok());
  ExpectEveryFileCallReaches(*f, "FaultEnv's file");
  // A mapping reads the file and counts as a read.
  EXPECT_EQ(fault.count(test::Call::kRead), 3);
}

TEST(FileCopyTest, TheSameBytesInsideTheSystemOrThroughTheProcess) {
  test::ScratchDir dir;
  std::string data(3 << 20, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 4096);
  test::WriteFile(dir.File("src"), data);
  Env* env = Env::Default();
  // Plain files copy inside the system; a wrapped one on either side makes
  // the bytes go through Read and Write, so a file layer that fails writes
  // sees the copy's writes too.
  for (int wrap = 0; wrap < 3; ++wrap) {
    SCOPED_TRACE(wrap);
    std::unique_ptr<File> in, out;
    ASSERT_TRUE(env->Open(dir.File("src"), OpenMode::kRead, &in).ok());
    ASSERT_TRUE(env->Open(dir.File("dst"), OpenMode::kCreateTruncate, &out).ok());
    if (wrap == 1) in = std::make_unique<PlainFileWrapper>(std::move(in));
    if (wrap == 2) out = std::make_unique<PlainFileWrapper>(std::move(out));
    ASSERT_TRUE(out->Write("head", 4).ok());
    ASSERT_TRUE(out->CopyFrom(in.get(), 1000, (2 << 20) + 5).ok());
    ASSERT_TRUE(out->CopyFrom(in.get(), 10, 20).ok());
    // Beyond the end of the source: an error, not a short file taken for
    // a whole one.
    EXPECT_FALSE(out->CopyFrom(in.get(), data.size() - 8, 16).ok());
    out.reset();
    const std::string got = test::ReadFile(dir.File("dst"));
    ASSERT_GE(got.size(), 4 + (2u << 20) + 5 + 20);
    EXPECT_EQ(got.substr(0, 4 + (2 << 20) + 5 + 20),
              "head" + data.substr(1000, (2 << 20) + 5) + data.substr(10, 20));
  }
  test::FaultEnv fault(env);
  std::unique_ptr<File> in, out;
  ASSERT_TRUE(env->Open(dir.File("src"), OpenMode::kRead, &in).ok());
  ASSERT_TRUE(fault.Open(dir.File("dst"), OpenMode::kCreateTruncate, &out).ok());
  fault.FailFrom(test::Call::kWrite, 1);
  EXPECT_FALSE(out->CopyFrom(in.get(), 0, 100).ok());
}

TEST(EnvWrapperTest, EveryCallReachesTheWrappedEnv) {
  struct EnvCall {
    const char* name;
    std::function<Status(Env&)> run;
  };
  const EnvCall calls[] = {
      {"Open",
       [](Env& e) {
         std::unique_ptr<File> f;
         Status s = e.Open("p", OpenMode::kRead, &f);
         uint64_t size = 0;
         return s.ok() && f && f->Size(&size).IsNotFound() && size == 7
                    ? Named("Open")
                    : Status::IOError("no file of the target");
       }},
      {"Remove", [](Env& e) { return e.Remove("p"); }},
      {"Rename", [](Env& e) { return e.Rename("p", "q"); }},
      {"ModTime",
       [](Env& e) {
         int64_t t = 0;
         Status s = e.ModTime("p", &t);
         return t == 7 ? s : Status::IOError("time not passed back");
       }},
      {"SetModTime", [](Env& e) { return e.SetModTime("p", 5); }},
      {"Stamp",
       [](Env& e) {
         FileStamp st;
         Status s = e.Stamp("p", &st);
         return st.inode == 7 ? s : Status::IOError("stamp not passed back");
       }},
      {"SyncDir", [](Env& e) { return e.SyncDir("d"); }},
      {"Exists", [](Env& e) { return e.Exists("p") ? Named("Exists") : Status::OK(); }},
      {"LinkTarget",
       [](Env& e) {
         std::string target;
         Status s = e.LinkTarget("p", &target);
         return target == "elsewhere" ? s : Status::IOError("target not passed back");
       }},
      // The base version says yes.
      {"CanWrite", [](Env& e) { return e.CanWrite("d") ? Status::OK() : Named("CanWrite"); }},
  };

  NamedEnv target;
  EnvWrapper plain(&target);
  test::FaultEnv fault(&target);
  for (Env* env : {static_cast<Env*>(&plain), static_cast<Env*>(&fault)}) {
    const char* wrapper = env == &plain ? "EnvWrapper" : "FaultEnv";
    for (const EnvCall& call : calls) {
      target.last.clear();
      const Status s = call.run(*env);
      EXPECT_EQ(target.last, call.name) << wrapper << "::" << call.name;
      EXPECT_TRUE(s.IsNotFound() && s.message() == call.name)
          << wrapper << "::" << call.name << " answered " << s.ToString();
    }
  }
}

}  // namespace
}  // namespace lexara
