// The cost of one poll tick with the real window and its widgets, on the offscreen platform.
#include <QApplication>
#include <benchmark/benchmark.h>

#include "TempDir.h"
#include "app/Form1.h"
#include "measure/WallClock.h"

namespace {

void PollTickWithWidgets(benchmark::State& state)
{
    TempDir programDirectory;
    const SystemWallClock clock;
    TForm1 form(programDirectory.directory(), clock);
    form.show();
    for (auto _ : state)
        form.Timer1Timer();
    form.Pause1Click(); // no ticks of its own in between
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
