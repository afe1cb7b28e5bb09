// BusDecoder: matches the record against the two sequences, access by access.
#include "BusDecoder.h"

namespace {

using Kind = PortAccess::Kind;

// Data register writes carry the address and the value, so their bytes are not compared.
bool matches(const std::vector<PortAccess>& record, std::size_t at, const std::vector<PortAccess>& expected,
             std::uint16_t data)
{
    // A sequence that would run past the end of the record never matches, so decodeBus never reads
    // beyond the record.
    if (at + expected.size() > record.size())
        return false;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const PortAccess& seen = record[at + i];
        const PortAccess& want = expected[i];
        // Kind and address are compared for every access, but the values of reads never are.
        if (seen.kind != want.kind || seen.address != want.address)
            return false;
        // Control writes must carry the exact listed byte, while any value is accepted on the data
        // register.
        if (want.kind == Kind::Write && want.address != data && want.value != seen.value)
            return false;
    }
    return true;
}

} // namespace

std::vector<RegisterOp> decodeBus(const std::vector<PortAccess>& record, std::uint16_t data)
{
    // The control register lies two above the data register, so a data address of 0x378 gives
    // 0x37A.
    const std::uint16_t control = data + 2;
    const std::vector<PortAccess> write = {{data, 0, Kind::Write},    {control, 0x04, Kind::Write},
                                           {control, 0x0C, Kind::Write}, {data, 0, Kind::Write},
                                           {control, 0x08, Kind::Write}, {control, 0x0C, Kind::Write}};
    const std::vector<PortAccess> read = {{data, 0, Kind::Write},       {control, 0x04, Kind::Write},
                                          {control, 0x0C, Kind::Write}, {control, 0x2E, Kind::Write},
                                          {control, 0x2A, Kind::Write}, {data, 0, Kind::Read},
                                          {control, 0x0C, Kind::Write}};
    // An empty record yields an empty list.
    std::vector<RegisterOp> ops;
    std::size_t at = 0;
    while (at < record.size()) {
        // Both sequences share their first three accesses and part at the fourth: a data write for
        // a write, a control write of 0x2E for a read.
        if (matches(record, at, write, data)) {
            // The register comes from the first data write and the written value from the fourth
            // access, the second data write.
            ops.push_back({RegisterOp::Kind::Write, record[at].value, record[at + 3].value});
            at += write.size();
        } else if (matches(record, at, read, data)) {
            ops.push_back({RegisterOp::Kind::Read, record[at].value, record[at + 5].value});
            at += read.size();
        } else {
            // The first access that fits neither sequence is reported by its index, and decoding
            // stops there; six good write accesses followed by stray ones give Write, then
            // Malformed with index 6.
            ops.push_back({RegisterOp::Kind::Malformed, static_cast<int>(at), 0});
            break;
        }
    }
    return ops;
}
