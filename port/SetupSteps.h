// SetupSteps: the steps of a port's setup as a driver library reports them across its C door, one line each.
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

struct SetupStep {
    bool ok = false;
    // What the step found where it is ok; else the cause and its cure.
    std::string text;
};

namespace SetupStepLines {

inline constexpr std::string_view Ok = "ok ";
inline constexpr std::string_view Failed = "FAIL ";

// "ok TEXT\n" or "FAIL TEXT\n" for each step, in order.
inline std::string of(const std::vector<SetupStep>& steps)
{
    std::string lines;
    for (const SetupStep& step : steps)
        lines.append(step.ok ? Ok : Failed).append(step.text).append("\n");
    return lines;
}

// The steps back from their lines; a line of neither kind is a failed step of that text.
inline std::vector<SetupStep> parse(const std::string& lines)
{
    std::vector<SetupStep> steps;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(Ok))
            steps.push_back({true, line.substr(Ok.size())});
        else if (line.starts_with(Failed))
            steps.push_back({false, line.substr(Failed.size())});
        else if (!line.empty())
            steps.push_back({false, line});
    }
    return steps;
}

} // namespace SetupStepLines
