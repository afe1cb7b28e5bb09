// BenchFile: the file that holds a user's bench of printer ports and modules, which every simulated
// program maps: its format and the checks made before it is trusted.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "sim/SimBench.h"

// The file's whole content, in the byte order and alignment of the machine. Any change to it, or to
// the line model's structs in it, takes a new BenchFile::Version.
struct BenchLayout {
    char magic[8];
    std::uint32_t version;
    std::uint32_t size; // sizeof(BenchLayout)
    // Robust and shared between processes: held over each bus sequence; a holder that dies frees it.
    pthread_mutex_t lock;
    std::int64_t powerOnNs;   // the system's monotonic clock at the bench's last power-on
    double ppm;               // the modules' crystal error, set at power-on
    std::uint32_t poweringOn; // nonzero while a power-on is under way, so that another finishes it
    SimBenchState bench;
};

class BenchFile {
public:
    static constexpr char Magic[8] = "QX580SB";
    static constexpr std::uint32_t Version = 1;
    // Sets the power-on fields and the bench of a new layout, whose header and lock are made.
    using PowerOn = std::function<void(BenchLayout&)>;

    struct Opened {
        std::unique_ptr<BenchFile> file; // null when the file cannot be used
        std::string problem;             // then why
        std::string note;                // what was done to a file of another kind, if anything
    };

    // The bench at `path`: the one there, or one made by `powerOn` when there is none, or when the
    // file there is of another version, size or mode (it is replaced, and `note` says so). A file of
    // another user, one that is no regular file and a folder that refuses give `problem`.
    static Opened open(const std::string& path, const PowerOn& powerOn);
    // A bench of this process alone, in memory of its own.
    static std::unique_ptr<BenchFile> makePrivate(const PowerOn& powerOn);

    ~BenchFile();
    BenchFile(const BenchFile&) = delete;
    BenchFile& operator=(const BenchFile&) = delete;

    BenchLayout& layout() { return *layout_; }

private:
    explicit BenchFile(BenchLayout* layout) : layout_(layout) {}

    BenchLayout* layout_; // mapped
};
