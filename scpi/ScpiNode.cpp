// ScpiNode: a header is found by trying each child in turn, an optional one also as if left out.
#include "scpi/ScpiNode.h"

#include <algorithm>
#include <cctype>

namespace {

// Equal length and the same letters regardless of case; names and mnemonics are letters, digits
// and "_", so this is enough.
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
    // The short form is the run of characters up to the first lowercase letter: "MEASure" gives 4
    // and "MEAS", and a name with no lowercase, "LPT1", has a short form equal to the whole name.
    while (capitals < name.size() && !std::islower(static_cast<unsigned char>(name[capitals])))
        ++capitals;
    // Only the whole long form or the whole short form matches; "MEASu" matches neither.
    return sameLetters(name, given) || sameLetters(name.substr(0, capitals), given);
}

ScpiNode::ScpiNode(std::string name, bool optional) : name_(std::move(name)), optional_(optional) {}

void ScpiNode::define(std::span<const ScpiCommand> table)
{
    for (const ScpiCommand& command : table)
        define(command);
}

void ScpiNode::define(const ScpiCommand& command)
{
    std::string_view header = command.header;
    const bool query = header.ends_with('?');
    if (query)
        header.remove_suffix(1);
    ScpiNode* node = this;
    // Each step one mnemonic: "NAME", ":NAME", "[NAME:]" at the start, "[:NAME]" after it.
    for (std::size_t at = 0; at < header.size();) {
        const bool optional = header[at] == '[';
        at += optional ? 1 : 0;
        at += header[at] == ':' ? 1 : 0;
        const std::size_t end = std::min(header.find_first_of(":[]", at), header.size());
        const std::string_view name = header.substr(at, end - at);
        at = end;
        if (optional)
            at += header.substr(at, 2) == ":]" ? 2 : 1;
        node = &node->child(name, optional);
    }
    (query ? node->query_ : node->command_) = command.handler;
    // Once any row marks a node as reaching the device, the node stays marked, for both of its
    // forms.
    node->reachesDevice_ = node->reachesDevice_ || command.reachesDevice;
}

ScpiNode& ScpiNode::child(std::string_view name, bool optional)
{
    // Names are compared exactly, with case, so the same node must be written the same way in
    // every row; an optional and a required node of the same name are two nodes.
    for (const auto& child : children_)
        if (child->name_ == name && child->optional_ == optional)
            return *child;
    children_.push_back(std::make_unique<ScpiNode>(std::string(name), optional));
    return *children_.back();
}

std::optional<ScpiNode::Found> ScpiNode::find(const std::vector<std::string>& mnemonics, bool query) const
{
    // An empty header names nothing, not even a handler on this node.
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
    // Children are tried in order of definition and the first hit wins; for each child a match on
    // the mnemonic is tried first, then, for an optional child, skipping it without using up a
    // mnemonic.
    for (const auto& child : children_) {
        if (scpiMnemonicMatches(child->name_, mnemonics[next]))
            if (auto found = child->find(mnemonics, next + 1, query)) {
                // Set only by the frame whose child took the last mnemonic, so for SYST:ERR?
                // reaching ERR:NEXT through the optional leaf, the path is the SYST node.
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
        // A name directly after an optional leading node has no ":" of its own, so "[SENSe:]"
        // followed by "TOTalize" gives "[SENSe:]TOTalize"; the root's empty name adds nothing.
        const bool first = prefix.empty() || prefix.ends_with(":]");
        if (optional_)
            header += first ? "[" + name_ + ":]" : "[:" + name_ + "]";
        else
            header += (first ? "" : ":") + name_;
    }
    std::string lines;
    // The command form is listed before the query form, and each node comes before its children,
    // depth first, in order of definition.
    if (command_)
        lines += header + "\n";
    if (query_)
        lines += header + "?\n";
    for (const auto& child : children_)
        lines += child->listing(header);
    return lines;
}
