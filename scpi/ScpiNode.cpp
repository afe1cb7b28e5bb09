// ScpiNode: a header is found by trying each child in turn, an optional one also as if left out.
#include "scpi/ScpiNode.h"

#include <cctype>

namespace {

bool sameLetters(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

bool scpiMnemonicMatches(std::string_view name, std::string_view given)
{
    std::size_t capitals = 0;
    while (capitals < name.size() && !std::islower(static_cast<unsigned char>(name[capitals])))
        ++capitals;
    return sameLetters(name, given) || sameLetters(name.substr(0, capitals), given);
}

ScpiNode::ScpiNode(std::string name, bool optional) : name_(std::move(name)), optional_(optional) {}

ScpiNode& ScpiNode::add(std::string name, bool optional)
{
    children_.push_back(std::make_unique<ScpiNode>(std::move(name), optional));
    return *children_.back();
}

ScpiNode& ScpiNode::onCommand(ScpiHandler handler)
{
    command_ = std::move(handler);
    return *this;
}

ScpiNode& ScpiNode::onQuery(ScpiHandler handler)
{
    query_ = std::move(handler);
    return *this;
}

ScpiNode& ScpiNode::reachesDevice()
{
    reachesDevice_ = true;
    return *this;
}

std::optional<ScpiNode::Found> ScpiNode::find(const std::vector<std::string>& mnemonics, bool query) const
{
    if (mnemonics.empty())
        return std::nullopt;
    return find(mnemonics, 0, query);
}

std::optional<ScpiNode::Found> ScpiNode::find(const std::vector<std::string>& mnemonics, std::size_t next,
                                              bool query) const
{
    if (next == mnemonics.size()) {
        if (const ScpiHandler& own = query ? query_ : command_)
            return Found{&own, nullptr, reachesDevice_};
        for (const auto& child : children_) // a header that stops above an optional leaf: SYST:ERR? for SYST:ERR:NEXT?
            if (child->optional_)
                if (auto found = child->find(mnemonics, next, query))
                    return found;
        return std::nullopt;
    }
    for (const auto& child : children_) {
        if (scpiMnemonicMatches(child->name_, mnemonics[next]))
            if (auto found = child->find(mnemonics, next + 1, query)) {
                if (next + 1 == mnemonics.size())
                    found->path = this;
                return found;
            }
        if (child->optional_)
            if (auto found = child->find(mnemonics, next, query))
                return found;
    }
    return std::nullopt;
}

std::string ScpiNode::listing(const std::string& prefix) const
{
    // SCPI's notation: "[SENSe:]TOTalize" at the start of a header, "INITiate[:IMMediate]" after it
    std::string header = prefix;
    if (!name_.empty()) {
        const bool first = prefix.empty() || prefix.ends_with(":]");
        if (optional_)
            header += first ? "[" + name_ + ":]" : "[:" + name_ + "]";
        else
            header += (first ? "" : ":") + name_;
    }
    std::string lines;
    if (command_)
        lines += header + "\n";
    if (query_)
        lines += header + "?\n";
    for (const auto& child : children_)
        lines += child->listing(header);
    return lines;
}
