// The byte parsers the fuzz driver feeds: each target reads one input the
// way the system reads such bytes from a file, and brings its own seeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cf::fuzz {

using Input = std::string;

struct Target {
  const char* name;
  // Reads one input; a fault shows as a sanitizer report.
  void (*run)(const Input& input);
  // Inputs made here, hostile ones among them.
  std::vector<Input> (*builtInSeeds)();
  // Inputs taken from the corpus in `shared` (../shared).
  std::vector<Input> (*corpusSeeds)(const std::string& shared);
  // Where mutations mostly land: the first bytes (headers) or the last
  // ones (a zip archive's directory), else anywhere.
  enum class Focus { kAnywhere, kHead, kTail } focus;
  // Text inputs also take XML fragments.
  bool text;
};

// Every target.
const std::vector<Target>& Targets();

// Called once before the first input: scratch room for targets that need a file.
void Prepare(const std::string& scratchDir);

}  // namespace cf::fuzz
