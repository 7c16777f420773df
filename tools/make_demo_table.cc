// make_demo_table: writes the demo table and the large benchmark tables.
//
//   make_demo_table OUT.dbf [--records N] [--seed S] [--no-memo] [--narrow]
//
// The same arguments always give the same bytes. The bundled demo is
//   make_demo_table demo/demo.dbf --records 300 --seed 1
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/engine/sample_table.h"

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: make_demo_table OUT.dbf [--records N] [--seed S] [--no-memo] [--narrow]\n");
    return 2;
  }
  quillon::SampleTableOptions options;
  std::string path = argv[1];
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--records" && i + 1 < argc) {
      options.records = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--seed" && i + 1 < argc) {
      options.seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--no-memo") {
      options.with_memo = false;
    } else if (arg == "--narrow") {
      options.narrow = true;
    } else {
      std::fprintf(stderr, "make_demo_table: unknown argument %s\n", arg.c_str());
      return 2;
    }
  }
  quillon::Status s = quillon::WriteSampleTable(path, options);
  if (!s.ok()) {
    std::fprintf(stderr, "make_demo_table: %s\n", s.message().c_str());
    return 1;
  }
  return 0;
}
