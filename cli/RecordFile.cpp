// RecordFile: the CSV columns by name, numbers read without the locale.
#include "cli/RecordFile.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

#include "cli/WatchRecord.h"

namespace {

std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> result;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, ','))
        result.push_back(field);
    if (!line.empty() && line.back() == ',')
        result.emplace_back();
    return result;
}

std::optional<double> number(const std::string& text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<RecordFile> readRecordFile(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    const auto header = fields(line);
    const auto column = [&header](const char* name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };
    const std::size_t pc = column("pc_s"), module = column("module_s"), offset = column("offset_ms"),
                      note = column("note");
    if (std::max({pc, module, offset, note}) >= header.size()) {
        error = path + " is not a watch record: its header lacks pc_s, module_s, offset_ms or note";
        return std::nullopt;
    }

    RecordFile record;
    ClockRateFit fit;
    for (int lineNumber = 2; std::getline(in, line); ++lineNumber) {
        const auto row = fields(line);
        if (row.size() != header.size()) {
            error = path + ":" + std::to_string(lineNumber) + ": " + std::to_string(row.size()) + " fields, not " +
                    std::to_string(header.size());
            return std::nullopt;
        }
        if (row[offset].empty())
            continue;
        const auto pcSeconds = number(row[pc]), moduleSeconds = number(row[module]), offsetMs = number(row[offset]);
        if (!pcSeconds || !moduleSeconds || !offsetMs) {
            error = path + ":" + std::to_string(lineNumber) + ": pc_s, module_s or offset_ms is not a number";
            return std::nullopt;
        }
        const bool jump = row[note].rfind(RecordNote::PcJump, 0) == 0;
        if (jump)
            fit.breakSegment();
        fit.add(*pcSeconds, *moduleSeconds);
        record.points.push_back({*pcSeconds, *offsetMs, jump});
    }
    record.rate = fit.rate();
    return record;
}
