// QtOptions: the table of what QApplication, QGuiApplication and the X platform plugin take from argv.
#include "app/QtOptions.h"

#include <algorithm>
#include <array>

namespace {

struct Known {
    std::string_view name;
    bool takesValue;
    bool joined; // also as -name=value
};

// Qt leaves everything else in argv, so an option missing here would reach the program and be refused.
constexpr std::array Table{
    Known{"platform", true, false},      Known{"platformpluginpath", true, false},
    Known{"platformtheme", true, false}, Known{"plugin", true, false},
    Known{"qwindowgeometry", true, false}, Known{"qwindowicon", true, false},
    Known{"qwindowtitle", true, false},  Known{"reverse", false, false},
    Known{"session", true, false},       Known{"qmljsdebugger", true, true},
    Known{"style", true, true},          Known{"stylesheet", true, true},
    Known{"widgetcount", false, false},
    // the X platform's own, taken only when the window runs on X
    Known{"display", true, false},       Known{"geometry", true, false},
    Known{"title", true, false},         Known{"icon", true, false},
    Known{"name", true, false},          Known{"visual", true, false},
    Known{"nograb", false, false},       Known{"dograb", false, false},
};

} // namespace

QtOption readQtOption(std::span<const std::string> arguments)
{
    if (arguments.empty())
        return {};
    std::string_view argument = arguments.front();
    if (!argument.starts_with('-'))
        return {};
    argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    const auto known = std::find_if(Table.begin(), Table.end(), [&](const Known& k) { return k.name == name; });
    if (known == Table.end())
        return {};
    if (equals != std::string_view::npos)
        return known->joined ? QtOption{1, known->name, false} : QtOption{};
    if (!known->takesValue)
        return {1, known->name, false};
    if (arguments.size() < 2)
        return {1, known->name, true};
    return {2, known->name, false};
}
