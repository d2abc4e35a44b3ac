// Entry of quarnell_checks. Every --gtest_* option passes through; plain words select the checks
// whose full name contains one of them ("scripts/checks Vxa Codec").
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
  std::vector<char*> args{argv[0]};
  std::string filter;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.starts_with("-")) {
      args.push_back(argv[i]);
      continue;
    }
    if (!filter.empty()) filter += ':';
    filter.append("*").append(arg).append("*");
  }
  std::string filter_flag = "--gtest_filter=" + filter;
  if (!filter.empty()) args.push_back(filter_flag.data());
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  testing::InitGoogleTest(&count, args.data());
  return RUN_ALL_TESTS();
}
