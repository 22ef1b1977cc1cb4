// Feeds arbitrary text to both option-list parsers. A list read from a "*" string must
// join back to a string that reads as the same list; the argument walk and the converter
// must never loop or crash, a refused conversion is never used, and a redacted join never
// shows a password value.
#include "SUCmdConverter.h"
#include "SUCommandLine.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  SUCommandLine star;
  star.ParseStarString(text);
  const std::string joined = star.Join("*");
  SUCommandLine again;
  again.ParseStarString(joined);
  if (again.Join("*") != joined || again.Options().size() != star.Options().size()) std::abort();

  // The same bytes as an argument vector: NUL separates the arguments.
  std::vector<std::string> words{"SUCourier"};
  std::string word;
  for (char c : text) {
    if (c == '\0') {
      words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  words.push_back(word);
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  SUCommandLine arguments;
  arguments.ParseArguments(int(argv.size()), argv.data());
  // Every password option shows as "***"; every other option as Join shows it.
  std::string expected;
  for (const auto& [name, values] : arguments.Options()) {
    const std::string value = values.empty() ? std::string() : values[0];
    expected +=
        name + " " +
        (SUCommandLine::IsPasswordOption(name) && !value.empty() ? std::string("\"***\"")
                                                                 : SUCommandLine::Quote(value)) +
        " ";
  }
  if (arguments.JoinRedacted(" ") != expected) std::abort();

  SUCmdConverter converter("*");
  ParseCommandLine(converter, int(argv.size()), argv.data());
  if (!converter.Failed()) {
    SUCommandLine converted;
    converted.ParseStarString(converter.GetOutput());
    std::vector<uint8_t> pipe;
    if (converted.BuildPipeMessage(pipe) && (pipe.empty() || pipe.back() != 0)) std::abort();
  }
  return 0;
}
