// BenchPlace: where the bench of a simulated program lies, from its environment.
#pragma once

#include <string>

struct BenchPlace {
    enum class Kind { File, Private, None };
    Kind kind;
    std::string path;    // the bench's file, for File
    std::string problem; // why there is no bench, for None

    // Points a program at a bench of its own: an absolute path of a file, or PrivateBench.
    static constexpr const char* Variable = "QX580_SIM_BENCH";
    // A bench of this process alone, gone when it ends.
    static constexpr const char* PrivateBench = "private";
    // The user's bench in the runtime folder.
    static constexpr const char* FileName = "qx580-sim-bench";

    // `bench` and `runtimeDir` are the values of Variable and XDG_RUNTIME_DIR, null when unset. Without
    // either, the user's bench lies in a folder of the user's alone under `fallbackRoot`, made if need be.
    static BenchPlace of(const char* bench, const char* runtimeDir, const std::string& fallbackRoot);
};
