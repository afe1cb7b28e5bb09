// ScpiNode: one node of an instrument's command tree, with its short and long form and its handlers.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scpi/ScpiCommand.h"

// `given` names `name`, written in SCPI's notation ("MEASure"), in its short form (the capitals, "MEAS")
// or its long form, in any case.
bool scpiMnemonicMatches(std::string_view name, std::string_view given);

class ScpiNode {
public:
    // `optional`: the node may be left out of a header, as [SENSe:] or [:IMMediate] are.
    explicit ScpiNode(std::string name = {}, bool optional = false);

    // The tree below this node from a table of headers and their handlers; rows that share the start of
    // their headers share those nodes, so the table is flat and each header stands whole in one row.
    void define(std::span<const ScpiCommand> table);

    struct Found {
        const ScpiHandler* handler;
        // Where the next header of the same message starts: the node that holds the header's last mnemonic.
        const ScpiNode* path;
        bool reachesDevice;
    };
    // The handler that `mnemonics` name from this node for the form (query or command), through optional
    // nodes that they leave out; nullopt where they name none.
    std::optional<Found> find(const std::vector<std::string>& mnemonics, bool query) const;

    // "MEASure" in SCPI's notation.
    const std::string& name() const { return name_; }
    // Every header of the tree below this node, one a line in SCPI's notation ("MEASure:COUNt?").
    std::string listing(const std::string& prefix = {}) const;

private:
    void define(const ScpiCommand& command);
    // The child of that name and kind, made where there is none yet.
    ScpiNode& child(std::string_view name, bool optional);
    std::optional<Found> find(const std::vector<std::string>& mnemonics, std::size_t next, bool query) const;

    std::string name_;
    bool optional_;
    bool reachesDevice_ = false;
    std::vector<std::unique_ptr<ScpiNode>> children_;
    ScpiHandler command_;
    ScpiHandler query_;
};
