// Writes the benchmarks' sample snapshot as the host keeps it (compact JSON
// text) to the file named by the first argument, so the page's catalogue
// benchmark reads exactly what get_sync_snapshot would hand the page.
//   bench_sample_snapshot <file> [products]

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "sample/sample_snapshot.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: bench_sample_snapshot <file> [products]\n";
    return 2;
  }
  pdv::bench::SampleSnapshotShape shape;
  shape.products = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 100'000;
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << pdv::bench::make_sample_snapshot_json(shape);
  out.close();
  if (!out) {
    std::cerr << "bench_sample_snapshot: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
