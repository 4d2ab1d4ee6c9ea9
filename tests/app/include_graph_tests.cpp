// The layers include one way only: entry (app/) -> hosts (host/) -> the PC (pc/) <- the intro
// (driver/, display/, effects/, music/). Every #include "..." under src/ is read and held
// against the folders its layer may see; a back-arrow names the file and the line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(IncludeGraph, RunsFromTheEntryThroughTheHostsToThePcAndFromTheIntroToThePc) {
  const std::set<std::string> intro = {"driver", "display", "effects", "music", "pc"};
  // Which top folders each layer may include from (its own among them).
  const std::map<std::string, std::set<std::string>> allowed = {
      {"pc", {"pc"}},     {"host", {"host", "pc"}}, {"driver", intro},
      {"display", intro}, {"effects", intro},       {"music", intro},
  };
  const fs::path src = fs::path(VELMORA_SOURCE_DIR) / "src";
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const std::string layer = fs::relative(entry.path(), src).begin()->string();
    const auto rule = allowed.find(layer);
    if (rule == allowed.end()) continue;  // the entry sees everything
    ++files;
    std::ifstream in(entry.path());
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      if (!line.starts_with("#include \"")) continue;
      const std::string target = line.substr(10, line.find('"', 10) - 10);
      const size_t slash = target.find('/');
      if (slash == std::string::npos) continue;  // a file beside this one
      EXPECT_TRUE(rule->second.contains(target.substr(0, slash)))
          << fs::relative(entry.path(), src).string() << ":" << number << " includes " << target;
    }
  }
  EXPECT_GT(files, 50) << "the sources were found";
}

}  // namespace
