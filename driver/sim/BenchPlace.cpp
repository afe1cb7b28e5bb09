// BenchPlace: the variable's bench, else the one in the user's runtime folder, else in a private folder.
#include "driver/sim/BenchPlace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

BenchPlace none(std::string problem) { return {BenchPlace::Kind::None, {}, std::move(problem)}; }

// A folder that no other user can reach or have put in place: the runtime folder's stand-in.
BenchPlace privateFolder(const std::string& root)
{
    const std::string folder = root + "/qx580-sim-" + std::to_string(geteuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return none("cannot make " + folder + ": " + std::strerror(errno));
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0)
        return none("cannot reach " + folder + ": " + std::strerror(errno));
    if (!S_ISDIR(status.st_mode) || status.st_uid != geteuid() || (status.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
        return none(folder + " is not a folder of this user's alone (owner " + std::to_string(status.st_uid) +
                    ", mode " + mode + (S_ISLNK(status.st_mode) ? ", a symbolic link" : "") + ")");
    }
    return {BenchPlace::Kind::File, folder + "/" + BenchPlace::FileName, {}};
}

} // namespace

BenchPlace BenchPlace::of(const char* bench, const char* runtimeDir, const std::string& fallbackRoot)
{
    if (bench && *bench) {
        if (std::strcmp(bench, PrivateBench) == 0)
            return {Kind::Private, {}, {}};
        if (bench[0] == '/')
            return {Kind::File, bench, {}};
        return none(std::string(Variable) + "=" + bench + " is neither an absolute path nor \"" + PrivateBench + "\"");
    }
    // A relative runtime folder is no runtime folder at all.
    if (runtimeDir && runtimeDir[0] == '/')
        return {Kind::File, std::string(runtimeDir) + "/" + FileName, {}};
    return privateFolder(fallbackRoot);
}
