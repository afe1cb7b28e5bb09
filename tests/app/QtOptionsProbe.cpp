// Every argument given is one of Qt's options as the window reads them, and QApplication takes every one
// out of argv: the window's list of Qt's options and Qt itself agree.
#include <QApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "app/QtOptions.h"

int main(int argc, char* argv[])
{
    const std::vector<std::string> given(argv + 1, argv + argc);
    for (std::size_t i = 0; i < given.size();) {
        const QtOption option = readQtOption(std::span(given).subspan(i));
        if (option.length == 0 || option.valueMissing) {
            std::fprintf(stderr, "the window does not hand '%s' to Qt\n", given[i].c_str());
            return 1;
        }
        i += option.length;
    }
    const QApplication application(argc, argv);
    for (int i = 1; i < argc; ++i)
        std::fprintf(stderr, "Qt left '%s' to the program\n", argv[i]);
    return argc == 1 ? 0 : 1;
}
