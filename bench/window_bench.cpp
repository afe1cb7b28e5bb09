// The cost of one poll tick with the real window and its widgets, on the offscreen platform.
#include <QApplication>
#include <benchmark/benchmark.h>

#include "DemoWindow.h"

namespace {

void PollTickWithWidgets(benchmark::State& state)
{
    DemoWindow window;
    for (auto _ : state)
        window.form.Timer1Timer();
    window.form.Pause1Click(); // no ticks of its own in between
}
BENCHMARK(PollTickWithWidgets);

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
