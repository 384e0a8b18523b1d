// cellforge-fuzz: feeds one byte parser its seeds, then inputs mutated from
// them, under the sanitizers. The mutations follow a seeded generator, so a
// run is repeated exactly by its arguments; an input that trips a sanitizer
// is written to a file whose name is printed, and read again with --replay.
//
//   cellforge-fuzz TARGET [--runs N] [--seconds S] [--seed N] [--shared DIR]
//   cellforge-fuzz TARGET --replay FILE...
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#if defined(__has_include)
#if __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
// Picks one target by name, then either replays files or runs each seed once and after that inputs
// mutated from the seeds. Every input goes through Run, which publishes its address in gCurrent so
// that the death callback can still write it out while the process is dying. A single Random
// drives all choices of all mutations, so adding, dropping or reordering a draw changes every
// later input of a given seed number. Mutated inputs are not added to the seeds. This macro is
// defined where the sanitizer header exists, and without it no input is saved.
#define CF_FUZZ_DEATH_CALLBACK 1
#endif
#endif

#include "fuzz/fuzz_targets.h"

namespace {

using cf::fuzz::Input;
using cf::fuzz::Target;

// Inputs are kept below this size; the corpus books are far smaller.
constexpr size_t kMaxInput = 1u << 20;

// The input being read and the target reading it, for the death callback.
const Input* gCurrent = nullptr;
// Set once in main to a name in the static target table, before the callback is installed; it
// becomes part of the saved file's name.
const char* gTargetName = "";

#ifdef CF_FUZZ_DEATH_CALLBACK
// Does nothing when no target is running, for example during a mutation. The file lands in the
// current directory, and a later fault of the same target overwrites it.
void SaveCurrentInput() {
  if (!gCurrent) return;
  const std::string name = std::string("fuzz-crash-") + gTargetName + ".bin";
  if (FILE* f = std::fopen(name.c_str(), "wb")) {
    std::fwrite(gCurrent->data(), 1, gCurrent->size(), f);
    std::fclose(f);
    std::fprintf(stderr, "cellforge-fuzz: the input was saved as %s/%s\n",
                 std::filesystem::current_path().c_str(), name.c_str());
  }
}
#endif

// xorshift64*: small, fast and the same everywhere.
class Random {
 public:
  // A state of zero would stay zero through every shift and xor, so a zero seed is replaced by a
  // fixed constant.
  explicit Random(uint64_t seed) : m_state(seed ? seed : 0x9E3779B97F4A7C15ull) {}
  // The three xor-shifts are reversible, so a non-zero state never becomes zero. The product is
  // only the output and is not stored back.
  uint64_t Next() {
    m_state ^= m_state >> 12;
    m_state ^= m_state << 25;
    m_state ^= m_state >> 27;
    return m_state * 0x2545F4914F6CDD1Dull;
  }
  // 0 <= result < n (n > 0).
  size_t Below(size_t n) { return static_cast<size_t>(Next() % n); }

 private:
  uint64_t m_state;
};

// PutNumber may write only the low bytes of these: 0x10000 written as two bytes becomes 0, and
// 0xFFFFFFFE as one byte becomes 0xFE.
const uint32_t kInteresting[] = {0,          1,          2,          4,    8,     12,    16,     40,
                                 52,         56,         108,        124,  0x7F,  0x80,  0xFF,   0x100,
                                 0x7FFF,     0x8000,     0xFFFF,     0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE,
                                 0xFFFFFFFF};

// Each piece goes in whole at any position, so opening and closing pieces need not balance. Among
// them are a reference just past the last Unicode code point, &#x110000;, and byte sequences that
// are not valid UTF-8.
const char* const kXmlPieces[] = {"<",       ">",          "/>",       "</",      "<a>",        "</a>",
                                  "<a/>",    "=\"",        "\"",       "'",       "&amp;",      "&#",
                                  "&#x",     ";",          "&lt;",     "&bogus;", "<![CDATA[",  "]]>",
                                  "<!--",    "-->",        "<?",       "?>",      "<!DOCTYPE",  "xmlns:",
                                  "xmlns=",  "x:",         "&#x110000;", "&#0;",  "\xC0\x80",   "\xED\xA0\x80",
                                  "\xEF\xBB\xBF", "\r\n", "\t",        " ",       "_x0041_",    "r:id=\"rId1\""};

// A byte to write: for a text target mostly one of the characters markup
// is made of, so that the input stays text.
char RandomByte(Random& random, bool text) {
  // The draw below uses sizeof minus one, which leaves out the terminating zero.
  static constexpr char kMarkup[] = " <>/=\"'&;#:!?-[]_xXaAbz019\n";
  if (text && random.Below(8) != 0) return kMarkup[random.Below(sizeof kMarkup - 1)];
  return static_cast<char>(random.Next());
}

// A position to change: mostly in the target's part of interest.
size_t Position(Random& random, size_t size, Target::Focus focus) {
  // Below(0) would divide by zero. Mutate therefore gets 0 for an empty input and has to check
  // before it indexes.
  if (size == 0) return 0;
  const bool focused = random.Below(2) == 0;
  if (focused && focus == Target::Focus::kHead) return random.Below(std::min<size_t>(size, 128));
  if (focused && focus == Target::Focus::kTail) {
    // The last quarter, but at least 64 bytes and no more than there are: size 1000 gives
    // positions 750 to 999, size 100 gives 36 to 99.
    const size_t tail = std::min<size_t>(size, std::max<size_t>(size / 4, 64));
    return size - tail + random.Below(tail);
  }
  // The result is below size, so an insertion lands before the last byte at the latest, unless the
  // input is empty.
  return random.Below(size);
}

// Overwrites in place and stops at the end of the input, so the size never changes. The value
// 0x1234 in two bytes is 12 34 big-endian and 34 12 little-endian.
void PutNumber(Input& input, size_t at, uint32_t value, size_t bytes, bool bigEndian) {
  for (size_t i = 0; i < bytes && at + i < input.size(); ++i) {
    const size_t shift = 8 * (bigEndian ? bytes - 1 - i : i);
    input[at + i] = static_cast<char>(value >> shift);
  }
}

// One to eight stacked changes of a seed.
Input Mutate(const std::vector<Input>& seeds, Random& random, const Target& target) {
  // A copy, so the seeds stay as they were. The list must not be empty; main checks that before
  // the first call.
  Input input = seeds[random.Below(seeds.size())];
  const size_t changes = 1 + random.Below(8);
  for (size_t c = 0; c < changes; ++c) {
    // Drawn anew for each change, because the change before it may have altered the size.
    const size_t at = Position(random, input.size(), target.focus);
    // Case 9 can be drawn only for a text target.
    switch (random.Below(target.text ? 10 : 9)) {
      case 0:  // a bit
        if (!input.empty()) input[at] = static_cast<char>(input[at] ^ (1 << random.Below(8)));
        break;
      case 1:  // a byte
        if (!input.empty()) input[at] = RandomByte(random, target.text);
        break;
      case 2:  // a number of 1, 2 or 4 bytes
      case 3: {
        const size_t bytes = size_t(1) << random.Below(3);
        uint32_t value = kInteresting[random.Below(std::size(kInteresting))];
        // One time in four the number is the distance from here to the end, or one off it: size
        // 100 at position 90 gives 9, 10 or 11, the values at which a length field just fits or
        // just fails.
        if (random.Below(4) == 0) value = static_cast<uint32_t>(input.size() - at + random.Below(3) - 1);
        PutNumber(input, at, value, bytes, random.Below(2) == 0);
        break;
      }
      case 4: {  // a range taken away
        const size_t length = std::min(input.size() - at, 1 + random.Below(random.Below(4) == 0 ? 4096 : 16));
        input.erase(at, length);
        break;
      }
      case 5: {  // a range repeated
        if (input.empty()) break;
        const size_t length = std::min(input.size() - at, 1 + random.Below(64));
        const Input piece = input.substr(at, length);
        // Copies go in at the position of the original, so they form one run with it. At most 256
        // copies of 64 bytes are added, which is 16384 bytes.
        for (size_t n = 1 + random.Below(random.Below(8) == 0 ? 256 : 4); n > 0; --n) input.insert(at, piece);
        break;
      }
      case 6:  // cut short
        // Drops at least one byte of a non-empty input and may leave nothing, which the later
        // changes of the same round must cope with.
        input.resize(at);
        break;
      case 7: {  // another seed's bytes from here on
        const Input& other = seeds[random.Below(seeds.size())];
        if (other.empty()) break;
        const size_t from = random.Below(other.size());
        // The length drawn may be 0, which makes this a plain cut, and may reach the other seed's
        // end.
        input = input.substr(0, at) + other.substr(from, random.Below(other.size() - from + 1));
        break;
      }
      case 8: {  // random bytes inserted
        Input bytes(1 + random.Below(16), '\0');
        for (char& b : bytes) b = RandomByte(random, target.text);
        input.insert(at, bytes);
        break;
      }
      case 9:  // a piece of XML
        input.insert(at, kXmlPieces[random.Below(std::size(kXmlPieces))]);
        break;
    }
    // Clipped after each change rather than once at the end, so stacked repeats cannot build on an
    // oversized input.
    if (input.size() > kMaxInput) input.resize(kMaxInput);
  }
  return input;
}

void Run(const Target& target, const Input& input) {
  // The pointer is valid only during the call; clearing it afterwards keeps a later fault from
  // being blamed on this input.
  gCurrent = &input;
  target.run(input);
  gCurrent = nullptr;
}

// Returns 2, the exit status for bad arguments, so callers can return its result directly;
// failures after parsing exit with 1.
int Usage(const char* why) {
  std::fprintf(stderr, "cellforge-fuzz: %s\n", why);
  std::fprintf(stderr,
               "usage: cellforge-fuzz TARGET [--runs N] [--seconds S] [--seed N] [--shared DIR]\n"
               "       cellforge-fuzz TARGET --replay FILE...\n"
               "targets:");
  for (const Target& t : cf::fuzz::Targets()) std::fprintf(stderr, " %s", t.name);
  std::fprintf(stderr, "\n");
  return 2;
}

bool ParseCount(const char* text, uint64_t& value) {
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 10);
  // strtoull accepts a minus sign and wraps the value, so "-1" is refused here. "12x" fails
  // because end stops at the x. On failure value is left untouched.
  if (!*text || *end || text[0] == '-') return false;
  value = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage("no target");
  const Target* target = nullptr;
  for (const Target& t : cf::fuzz::Targets()) {
    if (std::strcmp(argv[1], t.name) == 0) target = &t;
  }
  if (!target) return Usage((std::string("unknown target \"") + argv[1] + "\"").c_str());
  gTargetName = target->name;

  uint64_t runs = 10000, seconds = 0, seed = 1;
  std::string shared;
  std::vector<std::string> replay;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that lacks its value matches no branch below and is reported as unknown.
    const bool hasValue = i + 1 < argc;
    if (arg == "--runs" && hasValue) {
      if (!ParseCount(argv[++i], runs)) return Usage("--runs needs a whole number");
    } else if (arg == "--seconds" && hasValue) {
      if (!ParseCount(argv[++i], seconds)) return Usage("--seconds needs a whole number");
    } else if (arg == "--seed" && hasValue) {
      if (!ParseCount(argv[++i], seed)) return Usage("--seed needs a whole number");
    } else if (arg == "--shared" && hasValue) {
      shared = argv[++i];
    } else if (arg == "--replay") {
      // Takes all remaining arguments as files, so other options have to come before --replay.
      replay.assign(argv + i + 1, argv + argc);
      if (replay.empty()) return Usage("--replay needs files");
      break;
    } else {
      return Usage(("unknown option " + arg).c_str());
    }
  }

  // Scratch room for targets that read files, removed at the end.
  std::string scratch = (std::filesystem::temp_directory_path() / "cellforge-fuzz-XXXXXX").string();
  // mkdtemp fills in the Xs within the string itself, so scratch holds the real path afterwards.
  if (!mkdtemp(scratch.data())) {
    std::fprintf(stderr, "cellforge-fuzz: cannot make a scratch folder\n");
    return 1;
  }
  // Must precede builtInSeeds, since the zip target already writes a file while making its seeds.
  cf::fuzz::Prepare(scratch);
#ifdef CF_FUZZ_DEATH_CALLBACK
  __sanitizer_set_death_callback(SaveCurrentInput);
#endif
  // Every exit from here on goes through this. The error code overload keeps a failed removal from
  // throwing or changing the status.
  const auto done = [&scratch](int status) {
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    return status;
  };

  if (!replay.empty()) {
    for (const std::string& file : replay) {
      std::ifstream in(file, std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "cellforge-fuzz: cannot read %s\n", file.c_str());
        return done(1);
      }
      const Input input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      Run(*target, input);
    }
    std::printf("cellforge-fuzz %s: %zu inputs read back\n", target->name, replay.size());
    return done(0);
  }

  std::vector<Input> seeds = target->builtInSeeds();
  const size_t builtIn = seeds.size();
  const bool haveShared = !shared.empty() && std::filesystem::is_directory(shared + "/corpus");
  if (haveShared) {
    for (Input& s : target->corpusSeeds(shared)) {
      // The limit applies to corpus seeds only; larger ones are skipped rather than cut, which
      // would damage their structure.
      if (s.size() <= kMaxInput) seeds.push_back(std::move(s));
    }
  } else {
    std::printf("cellforge-fuzz %s: ../shared absent: the corpus seeds are left out\n", target->name);
  }
  if (seeds.empty()) {
    std::fprintf(stderr, "cellforge-fuzz: the target has no seeds\n");
    return done(1);
  }

  const auto start = std::chrono::steady_clock::now();
  // The unchanged seeds are not counted in runs, so --runs 0 reads just them. Their time does
  // count towards --seconds.
  for (const Input& s : seeds) Run(*target, s);
  Random random(seed);
  uint64_t run = 0;
  for (; run < runs; ++run) {
    // Zero means no time limit. The clock decides only how many inputs are made, not which: a
    // shorter run is a prefix of a longer one.
    if (seconds &&
        std::chrono::steady_clock::now() - start > std::chrono::seconds(static_cast<long long>(seconds)))
      break;
    const Input input = Mutate(seeds, random, *target);
    Run(*target, input);
  }
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("cellforge-fuzz %s: %zu seeds (%zu made here), %llu mutated inputs in %.1f s, seed %llu\n",
              target->name, seeds.size(), builtIn, static_cast<unsigned long long>(run), took,
              static_cast<unsigned long long>(seed));
  return done(0);
}
