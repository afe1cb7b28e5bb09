// BenchFile: the file that holds a user's bench of printer ports and modules, which every simulated
// program maps: its format and the checks made before it is trusted.
#pragma once

#include <pthread.h>
#include <sys/stat.h>
#include <sys/types.h>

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
    // file there is a bench of this library that cannot serve as it is: empty, of another version,
    // size or mode, or damaged (it is replaced, and `note` says so). Any other file is left as it is:
    // one that is no bench, of another user or no regular file, and a folder that refuses or has no
    // room for a bench, give `problem`. The file of `condemned`, when it is still the one there, is
    // replaced as a damaged bench is.
    static Opened open(const std::string& path, const PowerOn& powerOn, const BenchFile* condemned = nullptr);
    // A bench of this process alone, in memory of its own.
    static std::unique_ptr<BenchFile> makePrivate(const PowerOn& powerOn);

    // What in a bench's content is beyond what this library makes, empty when nothing is: anything
    // used as a count, a flag, a rate or a lock. Held, or read whole, while no program writes it.
    static std::string damage(const BenchLayout& layout);
    // How the file at the bench's path is no longer this mapped bench, whole ("was removed", "was
    // removed or replaced", "was cut short to 0 bytes"), empty while it is; always empty for a private
    // bench. A path that this user cannot reach now leaves the bench as it is, to the programs that map it.
    std::string lostFromPath() const;
    // Marks the bench as beyond use for a reason that its content does not show (its lock can never be
    // had again), so that open makes it anew; `why` is said as damage is.
    void condemn(std::string why) { condemned_ = std::move(why); }
    const std::string& condemned() const { return condemned_; }

    ~BenchFile();
    BenchFile(const BenchFile&) = delete;
    BenchFile& operator=(const BenchFile&) = delete;

    // The mapped bench. Where another program cuts the file short, the pages it takes are zeroed
    // memory of this process's own from then on, not a SIGBUS; lostFromPath tells it.
    BenchLayout& layout() { return *layout_; }

private:
    struct Identity {
        std::string path; // empty for a private bench
        dev_t device = 0;
        ino_t inode = 0;
    };
    BenchFile(BenchLayout* layout, Identity identity) : layout_(layout), identity_(std::move(identity)) {}

    bool isAt(const struct stat& status) const;

    BenchLayout* layout_; // mapped
    Identity identity_;
    std::string condemned_;
};
