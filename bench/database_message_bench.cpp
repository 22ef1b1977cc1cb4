// Build and parse + merge of a database message of 10,000 records of a wide table, with and
// without LZO, beside raw lzo1x_decompress_safe and memcpy over the same bytes. Every
// benchmark reports throughput over the uncompressed message; the parse benchmarks also
// report their speed as a ratio to the two references measured in the same run.
#include "data/CDatabaseMsg.h"
#include "data/LzoCompressor.h"
#include "link/MsgHeader.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Two rows sets are filled from consecutive ids and joined by hand into one message, kept once
// uncompressed and once with its body packed. That sample is built on first use and shared
// read-only by the parse, raw LZO and memcpy benchmarks, so their speeds refer to the same bytes.
// The build benchmark fills its own table instead and times only the message building. The first
// 42 bytes stay uncompressed in both forms, so LZO input and output start at that offset.
constexpr int kRecords = 10000;

// The declared field sizes add up to 657 bytes a row, while Fill writes short texts, so much of
// each row is slack that a compressor can shrink.
class WideTable : public CBaseData {
 public:
  WideTable() {
    AddField("Number", 33, FT_TEXT, 1, 0);
    AddField("UniqueID", 4, FT_INT32, 0, 0);
    AddField("ParentUniqueID", 4, FT_INT32, 0, 0);
    AddField("NodeTypeMask", 8, FT_INT64, 0, 0);
    AddField("Description", 129, FT_TEXT, 0, 0);
    AddField("MACAddress", 65, FT_TEXT, 0, 0);
    AddField("StrIPAddress", 17, FT_TEXT, 0, 0);
    for (int i = 0; i < 12; ++i) AddField(("Flag" + std::to_string(i)).c_str(), 1, FT_BOOL, 0, 0);
    for (int i = 0; i < 12; ++i) AddField(("Value" + std::to_string(i)).c_str(), 4, FT_INT32, 0, 0);
    AddField("Location", 256, FT_TEXT, 0, 0);
    AddField("Contact", 81, FT_TEXT, 0, 0);
  }
  int16_t GetTableId() const override { return 76; }
  const char* GetTableName() const override { return "NodeBase"; }
};

void Fill(WideTable& t, int from, int n) {
  t.AllocateRecords(n);
  for (int i = 0; i < n; ++i) {
    int id = from + i;
    t.SetCursor(i);
    t.SetText("Number", "ep-" + std::to_string(100000 + id));
    t.SetLong("UniqueID", id);
    t.SetLong("ParentUniqueID", id / 50);
    // The shift reaches 39, so the 1 must be 64 bits wide before it is shifted.
    t.SetInt64("NodeTypeMask", int64_t(1) << (id % 40));
    t.SetText("Description",
              "Room system " + std::to_string(id % 97) + " floor " + std::to_string(id % 9));
    char mac[32];
    std::snprintf(mac, sizeof mac, "00:1B:%02X:%02X:%02X:%02X", id & 255, (id >> 8) & 255, id % 13,
                  id % 7);
    t.SetText("MACAddress", mac);
    t.SetText("StrIPAddress", "10.1." + std::to_string(id / 250) + "." + std::to_string(id % 250));
    for (int f = 0; f < 12; ++f)
      t.SetLong(("Value" + std::to_string(f)).c_str(), (id * (f + 3)) % 1000);
    t.SetText("Location", "Building " + std::to_string(id % 11));
  }
  // Comes after the loop, when every row has its final Number.
  t.BuildKeys(false);
}

// The message as the server would send it: two blocks of the same table (merged on
// parse), descriptors, optionally the whole body compressed.
struct Sample {
  std::vector<uint8_t> plain;   // uncompressed message
  std::vector<uint8_t> packed;  // compressed message
};

// The static local runs the lambda once, on the first call; later calls return the same object, so
// references to it stay valid until the program ends.
const Sample& GetSample() {
  static Sample sample = [] {
    Sample s;
    WideTable first, second;
    Fill(first, 0, kRecords / 2);
    Fill(second, kRecords / 2, kRecords / 2);
    CDatabaseMsg msg;
    auto* copy = new WideTable;
    copy->CopyFrom(&first);
    msg.AddTable(copy);
    const uint8_t* wire = msg.BuildWireMessage(DB_ADDNEW, 0, true);
    s.plain.assign(wire, wire + msg.GetWireLength());
    // The second half is appended as a block of its own, so the parser meets the same table twice
    // and has to merge 5,000 rows into 5,000 others.
    const uint8_t* block = second.BuildDataBlock(2, false, true, false);
    s.plain.insert(s.plain.end(), block, block + second.GetWireBlockLength());
    // The header was written for one block, so its block count at 38 and the lengths at 5 and 9
    // are patched once the second block is in and the size is final.
    WriteWire<int16_t>(s.plain.data() + 38, 2);
    WriteWire<int32_t>(s.plain.data() + 5, int32_t(s.plain.size()));
    WriteWire<int32_t>(s.plain.data() + 9, int32_t(s.plain.size()));
    LzoCompressor lzo;
    size_t packedLength = 0;
    const uint8_t* packed = lzo.Compress(s.plain.data() + 42, s.plain.size() - 42, packedLength);
    // The header is copied after patching, so offset 9 still holds the uncompressed size; only the
    // length at offset 5 is then changed to the packed size.
    s.packed.assign(s.plain.begin(), s.plain.begin() + 42);
    s.packed.insert(s.packed.end(), packed, packed + packedLength);
    WriteWire<int32_t>(s.packed.data() + 5, int32_t(s.packed.size()));
    return s;
  }();
  return sample;
}

using bench::SecondsPerRun;

double RawLzoSeconds() {
  const Sample& s = GetSample();
  std::vector<uint8_t> out(s.plain.size() - 42);
  return SecondsPerRun([&] {
    // LZO reads n as the output capacity and overwrites it with the length produced, so it is set
    // again before each run.
    lzo_uint n = out.size();
    lzo1x_decompress_safe(s.packed.data() + 42, s.packed.size() - 42, out.data(), &n, nullptr);
    benchmark::DoNotOptimize(out.data());
  });
}

double MemcpySeconds() {
  const Sample& s = GetSample();
  std::vector<uint8_t> out(s.plain.size());
  return SecondsPerRun([&] {
    std::memcpy(out.data(), s.plain.data(), s.plain.size());
    benchmark::DoNotOptimize(out.data());
  });
}

void BM_BuildMessage(benchmark::State& state) {
  const uint8_t compress = uint8_t(state.range(0));
  WideTable table;
  Fill(table, 0, kRecords);
  CDatabaseMsg msg;
  auto* copy = new WideTable;
  copy->CopyFrom(&table);
  msg.AddTable(copy);
  size_t sent = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(msg.BuildWireMessage(DB_ADDNEW, compress, true));
    sent = msg.GetWireLength();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(msg.GetWireSize(true)));
  state.counters["wire_bytes"] = double(sent);
}
BENCHMARK(BM_BuildMessage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ParseMergeMessage(benchmark::State& state) {
  const Sample& s = GetSample();
  const std::vector<uint8_t>& wire = state.range(0) ? s.packed : s.plain;
  const double lzo = RawLzoSeconds();
  const double copy = MemcpySeconds();
  CDatabaseMsg msg;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // Empties the message inside the timed loop; otherwise an iteration would start with the rows
    // of the one before.
    msg.RemoveAll();
    if (!msg.ParseWireMessage(wire.data(), wire.size())) state.SkipWithError("parse failed");
  }
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  // The max keeps the divisor at 1 or more when no iteration ran.
  const double perRun = took.count() / double(std::max<int64_t>(state.iterations(), 1));
  // Checked after the clock is read: one table with all 10,000 rows shows that both blocks were
  // merged and no row was dropped.
  if (msg.GetTableCount() != 1 || msg.GetTable(0)->GetRecordCount() != kRecords)
    state.SkipWithError("merge lost rows");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.plain.size()));
  // Reference time over parse time, so above 1 means faster than the reference: 2 ms raw against 4
  // ms parsing gives 0.5.
  state.counters["speed_vs_raw_lzo"] = lzo / perRun;
  state.counters["speed_vs_memcpy"] = copy / perRun;
  state.counters["raw_lzo_MBps"] = double(s.plain.size()) / lzo / 1e6;
  state.counters["memcpy_MBps"] = double(s.plain.size()) / copy / 1e6;
}
// Argument 0 parses the plain message and 1 the packed one; both count the uncompressed size as
// bytes processed.
BENCHMARK(BM_ParseMergeMessage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Makes the same call as RawLzoSeconds, but timed by the benchmark loop, with the output buffer
// allocated beforehand.
void BM_RawLzoDecompress(benchmark::State& state) {
  const Sample& s = GetSample();
  std::vector<uint8_t> out(s.plain.size() - 42);
  for (auto _ : state) {
    lzo_uint n = out.size();
    lzo1x_decompress_safe(s.packed.data() + 42, s.packed.size() - 42, out.data(), &n, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.plain.size()));
}
BENCHMARK(BM_RawLzoDecompress)->Unit(benchmark::kMillisecond);

// Copies the whole message, including the 42 header bytes that the LZO runs leave out.
void BM_Memcpy(benchmark::State& state) {
  const Sample& s = GetSample();
  std::vector<uint8_t> out(s.plain.size());
  for (auto _ : state) {
    std::memcpy(out.data(), s.plain.data(), s.plain.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.plain.size()));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

}  // namespace
