// JPEG decode and encode of a 2592 x 1944 camera-like photograph through the framework
// (Picture::Open, FolderItem::SaveAsJPEG) against the floor: libjpeg-turbo called directly with
// the same settings, reading or writing the same file. Prints the ratios framework / floor at the
// end, of the wall time and of the CPU time of the whole process (every thread's).
//
// The floors do what any correct program must: read the whole file and decode into a fresh
// buffer; encode and write the file durably (fsync). What the framework adds on top is the
// picture object, and for saving the temporary file, its mode and the rename. Threads: every
// decode, and the floor's encode, run on the calling thread alone; the framework encodes a large
// picture in strips on the calling thread and helper threads (one less than the processors), so
// its wall time is shorter than the floor's while its CPU time is about the same. Each line says
// its number of threads ("threads").
#include "framework/folderitem.h"
#include "framework/picture.h"

#include "camerapictures.h"
#include "floorio.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int Width = 2592;
constexpr int Height = 1944;
constexpr int Quality = 90;
constexpr int DecodeFlags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;

struct Scratch {
    std::string folder;
    std::string photo;  // the JPEG every decode reads
    framework::Ref<framework::Picture> picture;
};

Scratch *scratch = nullptr;

// The threads that encode or decode: the calling thread, and for the framework's encoder as many
// helpers as it starts.
void reportThreads(benchmark::State &state, unsigned threads) {
    state.counters["threads"] = benchmark::Counter(threads);
}

void DecodeFramework(benchmark::State &state) {
    const auto file = framework::GetFolderItem(scratch->photo, framework::PathModeNative);
    for (auto _ : state) {
        auto picture = framework::Picture::Open(file);
        if (!picture)
            state.SkipWithError("Picture::Open failed");
        benchmark::DoNotOptimize(picture.get());
    }
    reportThreads(state, 1);
}

void DecodeFloor(benchmark::State &state) {
    tjhandle handle = tjInitDecompress();
    for (auto _ : state) {
        const std::vector<unsigned char> jpeg = kelvarobench::readWhole(scratch->photo);
        int width = 0, height = 0, subsampling = 0, colorspace = 0;
        std::unique_ptr<unsigned char[]> pixels;
        if (tjDecompressHeader3(handle, jpeg.data(), jpeg.size(), &width, &height, &subsampling,
                                &colorspace) == 0) {
            pixels.reset(new unsigned char[static_cast<size_t>(width) * height * 4]);
            if (tjDecompress2(handle, jpeg.data(), jpeg.size(), pixels.get(), width, width * 4,
                              height, TJPF_BGRA, DecodeFlags) != 0)
                state.SkipWithError("tjDecompress2 failed");
        } else {
            state.SkipWithError("tjDecompressHeader3 failed");
        }
        benchmark::DoNotOptimize(pixels.get());
    }
    tjDestroy(handle);
    reportThreads(state, 1);
}

void EncodeFramework(benchmark::State &state) {
    const auto file = framework::GetFolderItem(scratch->folder + "/framework.jpg",
                                               framework::PathModeNative);
    for (auto _ : state) {
        if (!file->SaveAsJPEG(scratch->picture))
            state.SkipWithError("SaveAsJPEG failed");
    }
    // The strips of a picture this large go to helper threads, one less than the processors.
    reportThreads(state, std::max(1u, std::thread::hardware_concurrency()));
}

void EncodeFloor(benchmark::State &state) {
    tjhandle handle = tjInitCompress();
    const std::string path = scratch->folder + "/floor.jpg";
    const auto *pixels = reinterpret_cast<const unsigned char *>(scratch->picture->pixels());
    for (auto _ : state) {
        unsigned char *jpeg = nullptr;
        unsigned long size = 0;
        if (tjCompress2(handle, pixels, Width, Width * 4, Height, TJPF_BGRX, &jpeg, &size,
                        TJSAMP_420, Quality, 0) != 0)
            state.SkipWithError("tjCompress2 failed");
        else
            kelvarobench::writeDurably(path, jpeg, size);
        tjFree(jpeg);
    }
    tjDestroy(handle);
    reportThreads(state, 1);
}

BENCHMARK(DecodeFramework)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(DecodeFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(EncodeFramework)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(EncodeFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// Shows the usual table and keeps each benchmark's time per iteration for the ratios: the median
// when the run is repeated (--benchmark_repetitions), else the single run's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const std::string &name = run.run_name.function_name;
            const Times times{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
            if (run.run_type == Run::RT_Iteration)
                single_[name] = times;
            else if (run.aggregate_name == "median")
                median_[name] = times;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatio(const char *what, const std::string &framework,
                    const std::string &floor) const {
        const Times a = timesOf(framework);
        const Times b = timesOf(floor);
        if (a.wall > 0 && b.wall > 0 && a.cpu > 0 && b.cpu > 0)
            std::printf("%s ratio: wall %.2f, CPU %.2f\n", what, a.wall / b.wall, a.cpu / b.cpu);
        else
            std::printf("%s ratio: not measured\n", what);
    }

private:
    struct Times {
        double wall = 0;
        double cpu = 0;  // of every thread of the process
    };
    Times timesOf(const std::string &name) const {
        if (const auto m = median_.find(name); m != median_.end())
            return m->second;
        const auto s = single_.find(name);
        return s != single_.end() ? s->second : Times{};
    }

    std::map<std::string, Times> single_;
    std::map<std::string, Times> median_;
};

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    char folder[] = "/tmp/kelvaro-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    Scratch s{folder, std::string(folder) + "/photo.jpg", nullptr};
    scratch = &s;
    const std::string photo = kelvarobench::cameraLikeJpeg(Width, Height, 0);
    kelvarobench::writeDurably(s.photo, reinterpret_cast<const unsigned char *>(photo.data()),
                               photo.size());
    s.picture = framework::Picture::Open(framework::GetFolderItem(s.photo, framework::PathModeNative));
    const bool ready = static_cast<bool>(s.picture);

    RatioReporter reporter;
    if (ready) {
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.printRatio("decode", "DecodeFramework", "DecodeFloor");
        reporter.printRatio("encode", "EncodeFramework", "EncodeFloor");
    } else {
        std::fprintf(stderr, "could not write the photograph to decode\n");
    }
    benchmark::Shutdown();
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return ready ? 0 : 1;
}
