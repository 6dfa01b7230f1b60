// XML reading and writing: MXmlItem against libxml2's tree API on the same documents.
//
// Documents (written as text, so that building them costs no tree of ours):
//   index    20 MB installer-index-like file, indented: items with attributes, wrapped text values
//            with entities, nested file lists;
//   style    a deep, attribute-heavy style/preset-like file, indented;
//   packed   the index in the compact layout inside a zlib stream, read through LoadCompressed
//            (libxml2 reads the same bytes through an inflating read callback).
// Load: parse into a tree and free it. Save: write an already loaded tree to a file, indented
// (libxml2: xmlSaveFormatFileEnc), neither syncing it to the disk. Save-atomic: our Save to a path,
// which writes a temporary file, syncs it (fsync) and renames it over the target: its time less
// the plain save's is what the sync costs, measured apart because libxml2 does not sync. Ratios
// are libxml2 CPU time / our CPU time (above 1: we are faster), median of the repetitions with
// their spread.
//
// Memory: every (document, contender) pair is loaded once in a child process of its own (this
// program run again with --peak), whose ru_maxrss is the peak resident memory of that load. A
// 100 MB index document is measured this way too (not timed). Printed: peak, peak / file size and
// bytes per element, for both contenders.

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "io/MFileStream.h"
#include "io/MXmlItem.h"

namespace {

struct Document {
  char const* label;
  std::string path;
  bool compressed = false;
  long long bytes = 0;
  long long elements = 0;
};

std::vector<Document> g_documents;
std::string g_outPath;

unsigned g_state = 12345;
unsigned Next() { return g_state = g_state * 1664525u + 1013904223u; }

// Writes an index document as our indented layout has it; returns the element count.
long long WriteIndex(FILE* f, long long targetBytes, bool compact) {
  static char const* const words[] = {"install", "the",  "package", "folder", "update", "plug-in",
                                      "audio",   "with", "default", "preset", "style",  "file"};
  char const* const nl = compact ? "" : "\n";
  auto tabs = [&](int n) {
    if (!compact)
      for (int i = 0; i < n; ++i) std::fputc('\t', f);
  };
  std::fprintf(f, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<catalog version=\"2.4.1\">\n");
  long long elements = 1;
  for (int i = 0; std::ftell(f) < targetBytes; ++i) {
    tabs(1);
    std::fprintf(f, "<item flags=\"a&amp;b &lt;c&gt;\" id=\"%d\" name=\"Product %d\" price=\"%.12g\">%s", i, i,
                 static_cast<double>(Next() % 10000) / 100.0, nl);
    tabs(2);
    std::fprintf(f, "<description>%s", nl);
    std::string text;
    int const count = 10 + static_cast<int>(Next() % 30);
    for (int w = 0; w < count; ++w) {
      if (w) text += ' ';
      text += words[Next() % 12];
    }
    text += " &amp; more";
    if (compact) {
      std::fputs(text.c_str(), f);
    } else {
      // Wrapped at the first space from 60 characters on, as the writer does.
      size_t start = 0;
      while (start < text.size()) {
        size_t space = text.size() <= start + 60 ? std::string::npos : text.find(' ', start + 60);
        tabs(3);
        std::fprintf(f, "%s\n",
                     text.substr(start, space == std::string::npos ? std::string::npos : space - start).c_str());
        if (space == std::string::npos) break;
        start = space + 1;
      }
    }
    tabs(2);
    std::fprintf(f, "</description>%s", nl);
    tabs(2);
    std::fprintf(f, "<files>%s", nl);
    int const fileCount = 1 + static_cast<int>(Next() % 4);
    for (int k = 0; k < fileCount; ++k) {
      tabs(3);
      unsigned a = Next(), b = Next(), c = Next(), d = Next();
      std::fprintf(f,
                   "<file md5=\"%08X%08X%08X%08X\" path=\"/Applications/Product %d/Contents/Resources/data%d.bin\" "
                   "size=\"%d\"/>%s",
                   a, b, c, d, i, k, static_cast<int>(Next() % 1000000), nl);
    }
    tabs(2);
    std::fprintf(f, "</files>%s", nl);
    tabs(1);
    std::fprintf(f, "</item>\n");
    elements += 3 + fileCount;
  }
  std::fprintf(f, "</catalog>\n");
  return elements;
}

// A style/preset-like document: nested groups eight to twelve levels deep, each element with many
// short attributes (colours, sizes, flags, names).
long long WriteStyle(FILE* f, long long targetBytes) {
  static char const* const keys[] = {"align", "alpha", "border", "color",  "font", "height", "hint",  "margin",
                                     "name",  "order", "radius", "shadow", "size", "state",  "style", "width"};
  std::fprintf(f, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<styles version=\"3\">\n");
  long long elements = 1;
  int serial = 0;
  while (std::ftell(f) < targetBytes) {
    int const depth = 8 + static_cast<int>(Next() % 5);
    for (int level = 1; level <= depth; ++level) {
      for (int t = 0; t < level && t < 32; ++t) std::fputc('\t', f);
      std::fprintf(f, "<%s", level == depth ? "control" : "group");
      int const count = 6 + static_cast<int>(Next() % 10);
      // Attributes are saved in name order.
      for (int k = 0, used = 0; k < 16 && used < count; ++k) {
        if (Next() % 16 >= static_cast<unsigned>(count)) continue;
        ++used;
        std::fprintf(f, " %s=\"", keys[k]);
        switch (k % 4) {
          case 0:
            std::fprintf(f, "%d", static_cast<int>(Next() % 400));
            break;
          case 1:
            std::fprintf(f, "#%06X", Next() & 0xFFFFFF);
            break;
          case 2:
            std::fprintf(f, "%.6f", static_cast<double>(Next() % 1000) / 1000.0);
            break;
          default:
            std::fprintf(f, "Item %d", serial++);
            break;
        }
        std::fputc('"', f);
      }
      std::fprintf(f, level == depth ? "/>\n" : ">\n");
      ++elements;
    }
    for (int level = depth - 1; level >= 1; --level) {
      for (int t = 0; t < level && t < 32; ++t) std::fputc('\t', f);
      std::fprintf(f, "</group>\n");
    }
  }
  std::fprintf(f, "</styles>\n");
  return elements;
}

std::string TempPath(char const* tag) {
  char const* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/xmlbench-" + tag + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  int const fd = mkstemp(name.data());
  if (fd < 0) std::exit(1);
  close(fd);
  return name.data();
}

long long FileSize(std::string const& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  std::fseek(f, 0, SEEK_END);
  long long const n = std::ftell(f);
  std::fclose(f);
  return n;
}

// Compresses a file into a zlib stream (level 9), as SaveCompressed writes it.
void Deflate(std::string const& from, std::string const& to) {
  FILE* in = std::fopen(from.c_str(), "rb");
  FILE* out = std::fopen(to.c_str(), "wb");
  z_stream z{};
  deflateInit(&z, 9);
  std::vector<unsigned char> ibuf(1 << 16), obuf(1 << 16);
  int flush = Z_NO_FLUSH;
  do {
    z.avail_in = static_cast<unsigned>(std::fread(ibuf.data(), 1, ibuf.size(), in));
    z.next_in = ibuf.data();
    flush = std::feof(in) ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.avail_out = static_cast<unsigned>(obuf.size());
      z.next_out = obuf.data();
      deflate(&z, flush);
      std::fwrite(obuf.data(), 1, obuf.size() - z.avail_out, out);
    } while (z.avail_out == 0);
  } while (flush != Z_FINISH);
  deflateEnd(&z);
  std::fclose(in);
  std::fclose(out);
}

// libxml2's input for the compressed document: the file inflated while it is read.
struct InflatingInput {
  FILE* file = nullptr;
  z_stream z{};
  unsigned char buffer[1 << 16];
  bool done = false;
};

int InflateRead(void* context, char* out, int size) {
  auto* in = static_cast<InflatingInput*>(context);
  if (in->done) return 0;
  in->z.next_out = reinterpret_cast<unsigned char*>(out);
  in->z.avail_out = static_cast<unsigned>(size);
  while (in->z.avail_out == static_cast<unsigned>(size)) {
    if (in->z.avail_in == 0) {
      in->z.avail_in = static_cast<unsigned>(std::fread(in->buffer, 1, sizeof in->buffer, in->file));
      in->z.next_in = in->buffer;
    }
    int const r = inflate(&in->z, Z_NO_FLUSH);
    if (r == Z_STREAM_END) {
      in->done = true;
      break;
    }
    if (r != Z_OK) return -1;
  }
  return size - static_cast<int>(in->z.avail_out);
}

int InflateClose(void* context) {
  auto* in = static_cast<InflatingInput*>(context);
  inflateEnd(&in->z);
  std::fclose(in->file);
  delete in;
  return 0;
}

xmlDocPtr LibXml2Load(Document const& d) {
  if (!d.compressed) return xmlReadFile(d.path.c_str(), nullptr, 0);
  auto* in = new InflatingInput;
  in->file = std::fopen(d.path.c_str(), "rb");
  inflateInit(&in->z);
  return xmlReadIO(InflateRead, InflateClose, in, nullptr, nullptr, 0);
}

void OursLoad(Document const& d, MXmlItem& item) {
  MString const path(d.path);
  if (d.compressed)
    item.LoadCompressed(path);
  else
    item.Load(path);
}

void LoadOurs(benchmark::State& s, Document const* d) {
  for (auto _ : s) {
    MXmlItem item;
    OursLoad(*d, item);
    benchmark::DoNotOptimize(item.GetSubItemCount());
  }
}

void LoadLibXml2(benchmark::State& s, Document const* d) {
  for (auto _ : s) {
    xmlDocPtr doc = LibXml2Load(*d);
    if (!doc) s.SkipWithError("libxml2 could not read the document");
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
}

void SaveOurs(benchmark::State& s, Document const* d) {
  MXmlItem item;
  OursLoad(*d, item);
  MString const path(g_outPath);
  for (auto _ : s) {
    MFileStream file(path, MSet<unsigned char>(OpenWrite | OpenCreate));
    item.Save(file, 0, MString("utf-8"));
  }
}

void SaveOursAtomic(benchmark::State& s, Document const* d) {
  MXmlItem item;
  OursLoad(*d, item);
  MString const path(g_outPath);
  for (auto _ : s) item.Save(path, 0, MString("utf-8"));
}

void SaveLibXml2(benchmark::State& s, Document const* d) {
  // Blank text nodes would be written back as they were; without them the output is indented
  // like ours.
  xmlKeepBlanksDefault(0);
  xmlDocPtr doc = xmlReadFile(d->path.c_str(), nullptr, XML_PARSE_NOBLANKS);
  for (auto _ : s) {
    if (xmlSaveFormatFileEnc(g_outPath.c_str(), doc, "UTF-8", 1) < 0) s.SkipWithError("libxml2 could not save");
  }
  xmlFreeDoc(doc);
}

// Child side of the memory measurement: loads once, prints the peak resident size in KiB.
int MeasurePeak(char const* contender, char const* path, bool compressed) {
  Document d{"", path, compressed};
  long elements = 0;
  if (std::strcmp(contender, "ours") == 0) {
    MXmlItem item;
    OursLoad(d, item);
    elements = item.GetSubItemCount();
  } else if (std::strcmp(contender, "libxml2") == 0) {
    xmlDocPtr doc = LibXml2Load(d);
    elements = doc ? 1 : 0;
    xmlFreeDoc(doc);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%ld %ld\n", usage.ru_maxrss, elements);
  return 0;
}

// Runs this program with --peak and returns the child's peak resident size in bytes.
long long ChildPeak(char const* contender, Document const& d) {
  std::string command = "/proc/self/exe";
  std::vector<char> exe(4096, 0);
  ssize_t const n = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
  if (n > 0) command = std::string(exe.data(), static_cast<size_t>(n));
  std::string const line = "'" + command + "' --peak " + contender + " '" + d.path + "' " + (d.compressed ? "1" : "0");
  FILE* p = popen(line.c_str(), "r");
  if (!p) return -1;
  long kib = -1, elements = 0;
  if (std::fscanf(p, "%ld %ld", &kib, &elements) != 2) kib = -1;
  pclose(p);
  return kib < 0 ? -1 : static_cast<long long>(kib) * 1024;
}

void PrintMemory(std::vector<Document> const& documents) {
  Document const empty{"none", "/dev/null", false};
  long long const base = ChildPeak("none", empty);
  std::printf("\npeak resident memory of one load (child process; an idle child: %.1f MiB)\n", base / 1048576.0);
  std::printf("%-10s %10s %10s %-9s %10s %8s %10s\n", "document", "file MiB", "elements", "contender", "peak MiB",
              "x file", "B/element");
  for (Document const& d : documents) {
    for (char const* contender : {"ours", "libxml2"}) {
      long long const peak = ChildPeak(contender, d);
      // Compressed documents are compared with the text they hold.
      double const size = static_cast<double>(d.bytes);
      std::printf("%-10s %10.1f %10lld %-9s %10.1f %8.2f %10.0f\n", d.label, size / 1048576.0, d.elements, contender,
                  peak / 1048576.0, peak / size, static_cast<double>(peak - base) / static_cast<double>(d.elements));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--peak") == 0) return MeasurePeak(argv[2], argv[3], argv[4][0] == '1');

  Document index{"index", TempPath("index")};
  {
    FILE* f = std::fopen(index.path.c_str(), "wb");
    index.elements = WriteIndex(f, 20LL << 20, false);
    std::fclose(f);
  }
  Document style{"style", TempPath("style")};
  {
    FILE* f = std::fopen(style.path.c_str(), "wb");
    style.elements = WriteStyle(f, 20LL << 20);
    std::fclose(f);
  }
  std::string const compactText = TempPath("compact");
  Document packed{"packed", TempPath("packed"), true};
  {
    FILE* f = std::fopen(compactText.c_str(), "wb");
    packed.elements = WriteIndex(f, 20LL << 20, true);
    std::fclose(f);
    Deflate(compactText, packed.path);
  }
  Document large{"index100", TempPath("index100")};
  {
    FILE* f = std::fopen(large.path.c_str(), "wb");
    large.elements = WriteIndex(f, 100LL << 20, false);
    std::fclose(f);
  }
  g_outPath = TempPath("out");
  for (Document* d : {&index, &style, &large}) d->bytes = FileSize(d->path);
  packed.bytes = FileSize(compactText);
  std::printf("documents: index %lld bytes, style %lld bytes, packed %lld bytes (%lld inflated), index100 %lld bytes\n",
              index.bytes, style.bytes, FileSize(packed.path), packed.bytes, large.bytes);

  xmlInitParser();
  for (Document const* d : {&index, &style, &packed}) {
    std::string const name = d->label;
    benchmark::RegisterBenchmark(("load/ours/" + name).c_str(), LoadOurs, d)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(5);
    benchmark::RegisterBenchmark(("load/libxml2/" + name).c_str(), LoadLibXml2, d)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(5);
  }
  for (Document const* d : {&index, &style}) {
    std::string const name = d->label;
    benchmark::RegisterBenchmark(("save/ours/" + name).c_str(), SaveOurs, d)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(5);
    benchmark::RegisterBenchmark(("save/libxml2/" + name).c_str(), SaveLibXml2, d)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(5);
    benchmark::RegisterBenchmark(("save-atomic/ours/" + name).c_str(), SaveOursAtomic, d)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(5);
  }
  benchmark::Initialize(&argc, argv);
  benchratio::Reporter reporter("libxml2");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  std::printf("\nthe atomic save against the plain one (CPU time; ratio = plain / atomic)\n");
  for (Document const* d : {&index, &style}) {
    std::string const name = d->label;
    reporter.PrintRatio(("save-atomic " + name).c_str(), "save/ours/" + name, "save-atomic/ours/" + name);
  }
  PrintMemory({index, style, packed, large});
  benchmark::Shutdown();
  xmlCleanupParser();
  // XMLBENCH_KEEP keeps the documents for profiling one load (--peak ours <path> 0|1).
  if (!std::getenv("XMLBENCH_KEEP")) {
    for (std::string const& p : {index.path, style.path, compactText, packed.path, large.path, g_outPath})
      unlink(p.c_str());
  }
  return 0;
}
