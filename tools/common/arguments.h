// The command line of the tools: one reader walked by every tool's option
// loop, so that options, their values and file names are taken the same way
// everywhere. Host code: the full standard library.
//
//   Arguments args(argc, argv);
//   while (args.More()) {
//     std::string v;
//     if (args.Is("--help")) ...
//     else if (args.Is("--size")) { if (!args.Value(v)) return Fail("--size needs a value"); }
//     else if (args.AtOption()) return Fail("unknown option " + args.Take());
//     else files.push_back(args.Take());
//   }
#pragma once
#include <string>
#include <string_view>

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

 private:
  int argc_;
  char** argv_;
  int next_;
};
