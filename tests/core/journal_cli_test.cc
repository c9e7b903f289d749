// lexara-cli journal, restore, and undo and redo inside a batch, as whole
// processes on a scratch folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "test_util.h"

namespace lexara {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::CliResult;

class JournalCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(data_);
    ASSERT_EQ(Run({"new", "Zoo"}).status, 0);
    for (const auto& [head, text] :
         std::vector<std::pair<std::string, std::string>>{{"cat", "feline"}, {"dog", "canine"}})
      ASSERT_EQ(Run({"add", head, text}).status, 0);
  }
  CliResult Run(const std::vector<std::string>& args, const std::string& input = "") {
    return test::RunCli(data_, args, input);
  }
  std::vector<json> Journal() {
    const CliResult r = Run({"journal"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<json> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
  }
  std::string List() { return Run({"list"}).out; }
  // Every file of the data folder with its bytes.
  std::map<std::string, std::string> Folder() {
    std::map<std::string, std::string> out;
    for (const auto& f : fs::directory_iterator(data_))
      out[f.path().filename().string()] = test::ReadFile(f.path().string());
    return out;
  }

  test::ScratchDir dir_;
  std::string data_ = dir_.File("data/");
};

TEST_F(JournalCliTest, JournalListsWhatSavesDroppedNewestFirstAndWritesNothing) {
  EXPECT_TRUE(Journal().empty());
  ASSERT_EQ(Run({"edit", "1", "cat", "small feline"}).status, 0);
  ASSERT_EQ(Run({"delete", "2"}).status, 0);  // dog
  const auto before = Folder();
  const std::vector<json> j = Journal();
  EXPECT_EQ(Folder(), before);
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[0]["n"], 1);
  EXPECT_EQ(j[0]["headword"], "dog");
  EXPECT_EQ(j[0]["text"], "canine");
  EXPECT_EQ(j[0]["op"], "delete");
  EXPECT_EQ(j[1]["headword"], "cat");
  EXPECT_EQ(j[1]["text"], "feline");
  EXPECT_EQ(j[1]["op"], "edit");
  EXPECT_TRUE(j[1]["time"].is_string());
  EXPECT_GE(j[0]["seconds"].get<int64_t>(), j[1]["seconds"].get<int64_t>());

  // Record 2 replaces cat's text, record 1 (dog) comes back as an add.
  CliResult r = Run({"restore", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1\n");
  r = Run({"restore", "2"});  // dog, now behind the record of cat's replaced text
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "2\n");
  EXPECT_EQ(List(), "0\ta\n1\tcat\n2\tdog\n3\tz\n");
  EXPECT_EQ(Journal()[0]["text"], "small feline");
  EXPECT_EQ(Journal()[0]["op"], "restore");
  // The text is there already.
  EXPECT_EQ(Run({"restore", "3"}).status, 1);
  EXPECT_NE(Run({"restore", "9"}).status, 0);
  EXPECT_NE(Run({"restore", "0"}).status, 0);
}

TEST_F(JournalCliTest, BatchUndoAndRedoTakeBackItsOwnLines) {
  const CliResult r = Run({"batch"},
                          "delete\t2\n"       // dog
                          "add\temu\tbird\n"  // at 2: a cat emu z
                          "undo\n"            // emu goes; z is where it stood
                          "undo\n"            // dog is back at 2
                          "redo\n"            // dog goes again
                          "edit\t1\tcat\tpuss\n"
                          "redo\n"  // the edit ended the redos
                          "undo\n"
                          "undo\n"
                          "undo\n");  // nothing before the batch
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "\n2\n2\n2\n2\n1\n\n1\n2\n\n");
  EXPECT_NE(r.err.find("line 7: nothing to redo"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("line 10: nothing to undo"), std::string::npos) << r.err;
  EXPECT_EQ(List(), "0\ta\n1\tcat\n2\tdog\n3\tz\n");
  EXPECT_TRUE(Journal().empty()) << "the batch left the dictionary as it was";
}

}  // namespace
}  // namespace lexara
