// The main of the widget tests: one QApplication for all of them, on the offscreen platform.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false); // each test closes its own window
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
