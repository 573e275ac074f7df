// The command line of the tools: one reader walked by every tool's option
// loop, so that options, their values and file names are taken the same way
// everywhere. Host code: the full standard library.
//
//   Arguments args(argc, argv);
//   while (args.More()) {
//     std::string v;
//     if (args.Is("--help")) ...
//     else if (args.Is("--size")) { if (!args.Value(v)) return Fail("--size needs a value"); }
//     else if (!args.TakeOperand({&in, &out}, kHelp, "one input and one output", error))
//       return ToolFailure("tool", error);
//   }
#pragma once
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

// A tool's failure: "TOOL: MESSAGE" on standard error; returns exit status 1.
inline int ToolFailure(const char* tool, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", tool, message.c_str());
  return 1;
}

class Arguments {
 public:
  // The arguments from argv[first] on.
  Arguments(int argc, char** argv, int first = 1) : argc_(argc), argv_(argv), next_(first) {}

  // Whether arguments are left.
  bool More() const { return next_ < argc_; }
  // The current argument is `name`: takes it and returns true.
  bool Is(std::string_view name) {
    if (!More() || name != argv_[next_]) return false;
    ++next_;
    return true;
  }
  // Takes the argument after an option taken with Is, its value; false
  // when the command line ends first.
  bool Value(std::string& value) {
    if (!More()) return false;
    value = argv_[next_++];
    return true;
  }
  // The current argument looks like an option ("-" followed by anything);
  // a lone "-" is a file name.
  bool AtOption() const { return More() && argv_[next_][0] == '-' && argv_[next_][1] != 0; }
  // Takes the current argument as it is (a file name, or an unknown option
  // to report).
  std::string Take() { return More() ? std::string(argv_[next_++]) : std::string(); }

  // The tail of a tool's option loop, for an argument that no option took:
  // an unknown option prints `usage` on standard error and is refused; a
  // file name goes into the first empty one of `operands`, and one more
  // than they hold is refused as `tooMany`. False with the message in `error`.
  bool TakeOperand(std::initializer_list<std::string*> operands, const char* usage,
                   const char* tooMany, std::string& error) {
    if (AtOption()) {
      std::fputs(usage, stderr);
      error = "unknown option " + Take();
      return false;
    }
    for (std::string* operand : operands) {
      if (operand->empty()) {
        *operand = Take();
        return true;
      }
    }
    error = tooMany;
    return false;
  }

 private:
  int argc_;
  char** argv_;
  int next_;
};
