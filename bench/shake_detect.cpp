// Cost of one detection step, the code that runs for every pointer move on the desktop; ClockOnly
// is the reference measured in the same run. Unless told otherwise, each case runs nine times,
// the repetitions of all cases interleaved in random order, and the median is reported.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/sim/SimPlatform.h"
#include "shake/ShakeDetector.h"

namespace {

using tavi::ShakeDetector;
using tavi::SimPlatform;

tavi::Event moveTo(double x) { return {tavi::EventType::MouseMoved, {x, 0}, -1, {}}; }

// Steps below the least step: the common case while the pointer drifts.
void SmallSteps(benchmark::State& state) {
    SimPlatform sim;
    auto detector = std::make_shared<ShakeDetector>();
    double x = 0;
    for (auto _ : state) {
        x += 0.5;
        detector->handle(moveTo(x));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SmallSteps);

void Paused(benchmark::State& state) {
    SimPlatform sim;
    auto detector = std::make_shared<ShakeDetector>();
    detector->paused = true;
    const tavi::Event move = moveTo(0);
    for (auto _ : state) detector->handle(move);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Paused);

// Significant steps in one direction: reads the clock, keeps the direction.
void Stroke(benchmark::State& state) {
    SimPlatform sim;
    auto detector = std::make_shared<ShakeDetector>();
    double x = 0;
    for (auto _ : state) {
        x += 10;
        detector->handle(moveTo(x));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Stroke);

// Every step reverses: appends, prunes and (past the cool-down) fires. The virtual clock moves
// 20 ms a step so the window prunes as on a real shake; ClockOnly is that cost alone.
void Reversals(benchmark::State& state) {
    SimPlatform sim;
    auto detector = std::make_shared<ShakeDetector>();
    detector->mode = tavi::ShakeMode::firm;
    bool right = true;
    for (auto _ : state) {
        sim.queue.runFor(0.02);
        detector->handle(moveTo(right ? 100 : 0));
        right = !right;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Reversals);

void ClockOnly(benchmark::State& state) {
    SimPlatform sim;
    for (auto _ : state) sim.queue.runFor(0.02);
}
BENCHMARK(ClockOnly);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=9";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    args.insert(args.begin() + 1, {repetitions, interleaving, aggregates});  // later ones win
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
