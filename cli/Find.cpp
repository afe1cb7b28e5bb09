// Find: the window's search over every address, its failures told apart from an empty port.
#include "cli/Find.h"

#include "cli/ModuleTarget.h"
#include "record/RowStream.h"
#include "measure/ModuleSearch.h"
#include "port/PrinterPortBus.h"

int findModules(PrinterPortBus& bus, const ModuleTarget& target, const CtlContext& context)
{
    const ModuleSearchResult result = findModuleAddresses(bus);
    if (!result.completed) {
        const std::string line = bus.PortLine();
        context.err << context.program << ": the search " << target.where()
                    << " did not complete, the port could not be had" << (line.empty() ? "" : ": " + line) << "\n";
        return 1;
    }
    if (!result.reached)
        return 1; // the driver library has said why, and another port is no cure for that
    for (const std::uint8_t address : result.found)
        context.out << int(address) << "\n";
    if (result.found.empty())
        context.err << context.program << ": no module found " << target.where() << "\n";
    return result.found.empty() ? 1 : 0;
}
