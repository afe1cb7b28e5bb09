// record_kinds FILE: a watch record with a row of every kind that watch writes, through its own row
// writer, for the CSV readers of other languages to take (record_csv_check.py).
#include <fstream>
#include <iostream>

#include "record/RecordText.h"
#include "record/WatchRecord.h"

int main(int argc, char* argv[])
{
    using namespace std::chrono;
    using namespace std::chrono_literals;
    if (argc != 2) {
        std::cerr << "usage: record_kinds FILE\n";
        return 2;
    }
    const system_clock::time_point start = sys_days{year{2026} / 12 / 16};
    struct Reading {
        seconds at;
        std::uint32_t count;
        milliseconds wallOff = 0ms;
        bool consistent = true;
    };
    const Reading readings[] = {
        {0s, 0},                 // the first
        {1s, 100'000},           // on time
        {2s, 200'000, 0ms, false}, // torn
        {3s, 0xFFFF'FFFFu},      // no module answers
        {4s, 400'000, 600ms},    // the PC clock set
        {5s, 503'000, 600ms},    // the module 30 ms ahead
        {6s, 603'000, 600ms},
        {7s, 50'000, 600ms},     // a Reset
        {8s, 150'000, 600ms},
        {9s, 200'000, 600ms},    // stopped since the last reading
        {10s, 200'000, 600ms},   // still stopped
        {11s, 250'000, 600ms},   // started
        {12s, 350'000, 600ms},
    };
    WatchRecord record;
    std::ofstream out(argv[1], std::ios::binary);
    out << csvHeader();
    for (const Reading& r : readings)
        out << csvRow(record.add({start + r.at + r.wallOff, r.at, 0ns, r.count, r.consistent}));
    WatchRecord appended(RecordContinuation{start}); // watch --append, an hour on
    for (const Reading& r : {Reading{3600s, 0}, Reading{3601s, 100'000}})
        out << csvRow(appended.add({start + r.at, r.at, 0ns, r.count, r.consistent}));
    return out.flush() ? 0 : 1;
}
