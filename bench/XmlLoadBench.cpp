// Loading a 20 MB XML document: MXmlItem::Load against libxml2's tree parser on the same file
// (both build a tree and free it). Prints the ratio libxml2 time / MXmlItem time (1.0 = as fast,
// above 1.0 = faster).

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "io/MXmlItem.h"

namespace {

std::string g_path;

// An installer-index-like document saved in the indented layout: items with attributes, wrapped
// text values with entities, and nested file lists.
void WriteDocument(std::string const& path, long long targetBytes) {
  MXmlItem root;
  root.SetName(MString("catalog"));
  root.SetAttribute(MString("version"), MString("2.4.1"));
  unsigned state = 12345;
  auto next = [&state]() { return state = state * 1664525u + 1013904223u; };
  static char const* const words[] = {"install", "the",  "package", "folder", "update", "plug-in",
                                      "audio",   "with", "default", "preset", "style",  "file"};
  long long estimate = 0;
  for (int i = 0; estimate < targetBytes; ++i) {
    MXmlItem* item = new MXmlItem(root, MString("item"));
    item->SetAttribute(MString("id"), i);
    item->SetAttribute(MString("name"), MString::Printf("Product %d", i));
    item->SetAttribute(MString("price"), static_cast<double>(next() % 10000) / 100.0);
    item->SetAttribute(MString("flags"), MString("a&b <c>"));
    MXmlItem* description = new MXmlItem(*item, MString("description"));
    MString text;
    int const count = 10 + static_cast<int>(next() % 30);
    for (int w = 0; w < count; ++w) {
      if (w) text << " ";
      text << words[next() % 12];
    }
    text << " & more";
    description->SetValue(text);
    MXmlItem* files = new MXmlItem(*item, MString("files"));
    int const fileCount = 1 + static_cast<int>(next() % 4);
    for (int f = 0; f < fileCount; ++f) {
      MXmlItem* file = new MXmlItem(*files, MString("file"));
      file->SetAttribute(MString("path"), MString::Printf("/Applications/Product %d/Contents/Resources/data%d.bin", i, f));
      file->SetAttribute(MString("size"), static_cast<int>(next() % 1000000));
      file->SetAttribute(MString("md5"), MString::Printf("%08X%08X%08X%08X", next(), next(), next(), next()));
    }
    estimate += 185 + text.GetLength() + fileCount * 130;
  }
  root.Save(MString(const_cast<char*>(path.c_str())), 0, MString("utf-8"));
}

void LoadMXmlItem(benchmark::State& s) {
  for (auto _ : s) {
    MXmlItem item;
    item.Load(MString(const_cast<char*>(g_path.c_str())));
    benchmark::DoNotOptimize(item.GetSubItemCount());
  }
}

void LoadLibXml2(benchmark::State& s) {
  for (auto _ : s) {
    xmlDocPtr doc = xmlReadFile(g_path.c_str(), nullptr, 0);
    if (!doc) s.SkipWithError("libxml2 could not read the document");
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> times;
  void ReportRuns(std::vector<Run> const& runs) override {
    for (auto const& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  char const* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/xmlbench.XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  int const fd = mkstemp(name.data());
  if (fd < 0) return 1;
  close(fd);
  g_path = name.data();
  WriteDocument(g_path, 20LL << 20);
  FILE* f = std::fopen(g_path.c_str(), "rb");
  std::fseek(f, 0, SEEK_END);
  std::printf("document: %ld bytes\n", std::ftell(f));
  std::fclose(f);

  xmlInitParser();
  benchmark::RegisterBenchmark("load_mxmlitem", LoadMXmlItem)->Unit(benchmark::kMillisecond)->Iterations(5);
  benchmark::RegisterBenchmark("load_libxml2", LoadLibXml2)->Unit(benchmark::kMillisecond)->Iterations(5);
  benchmark::Initialize(&argc, argv);
  RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  auto const ours = rep.times.find("load_mxmlitem/iterations:5");
  auto const theirs = rep.times.find("load_libxml2/iterations:5");
  if (ours != rep.times.end() && theirs != rep.times.end() && ours->second > 0) {
    std::printf("\nRatio (libxml2 time / MXmlItem::Load time): %.2f\n", theirs->second / ours->second);
  }
  benchmark::Shutdown();
  xmlCleanupParser();
  unlink(g_path.c_str());
  return 0;
}
