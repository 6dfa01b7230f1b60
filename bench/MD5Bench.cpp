// MD5 throughput of MMD5Stream against OpenSSL's MD5 on 256 MiB. After the runs the ratio OpenSSL
// time / our time is printed (median of the repetitions, with their spread) (1.0 = as fast, above 1.0 = faster).

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "io/MMD5Stream.h"

namespace {

constexpr int kBytes = 256 << 20;

std::vector<unsigned char> const& Data() {
  static std::vector<unsigned char> data = [] {
    std::vector<unsigned char> d(kBytes);
    uint32_t x = 12345;
    for (auto& b : d) {
      x = x * 1664525u + 1013904223u;
      b = static_cast<unsigned char>(x >> 24);
    }
    return d;
  }();
  return data;
}

void Md5Ours(benchmark::State& s) {
  auto const& data = Data();
  for (auto _ : s) {
    MMD5Stream md5;
    md5.Write(data.data(), kBytes);
    md5.Finalize();
    unsigned char digest[16];
    struct Sink : MStream {
      unsigned char* out;
      void Write(void const* p, int n) override { std::memcpy(out, p, static_cast<std::size_t>(n)); }
    } sink;
    sink.out = digest;
    md5.WriteHash(sink);
    benchmark::DoNotOptimize(digest);
  }
  s.SetBytesProcessed(int64_t(s.iterations()) * kBytes);
}

void Md5OpenSSL(benchmark::State& s) {
  auto const& data = Data();
  for (auto _ : s) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
    EVP_DigestUpdate(ctx, data.data(), kBytes);
    EVP_DigestFinal_ex(ctx, digest, &length);
    EVP_MD_CTX_free(ctx);
    benchmark::DoNotOptimize(digest);
  }
  s.SetBytesProcessed(int64_t(s.iterations()) * kBytes);
}

}  // namespace

int main(int argc, char** argv) {
  Data();
  // The machine may be shared: each case is repeated; the median ratio is printed with its spread.
  struct Case {
    char const* name;
    void (*fn)(benchmark::State&);
  };
  for (Case c : {Case{"md5_ours", Md5Ours}, Case{"md5_openssl", Md5OpenSSL}}) {
    benchmark::RegisterBenchmark(c.name, c.fn)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(7);
  }
  benchmark::Initialize(&argc, argv);
  benchratio::Reporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  benchratio::Reporter::PrintHeading("OpenSSL");
  rep.PrintRatio("MD5 on 256 MiB, MMD5Stream", "md5_openssl", "md5_ours");
  benchmark::Shutdown();
  return 0;
}
