// JPEG decode and encode of a 2592 x 1944 photograph through the framework (Picture::Open,
// FolderItem::SaveAsJPEG) against the floor: libjpeg-turbo called directly with the same
// settings, reading or writing the same file. Prints the ratios framework / floor at the end.
//
// The floors do what any correct program must: read the whole file and decode into a fresh
// buffer; encode and write the file durably (fsync). What the framework adds on top is the
// picture object, and for saving the temporary file, its mode and the rename.
#include "framework/folderitem.h"
#include "framework/picture.h"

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

// Smooth colour gradients with a fine texture, so the encoder works as hard as on a photograph.
framework::Ref<framework::Picture> photoLike() {
    auto picture = framework::Picture::New(Width, Height, 32);
    if (!picture)
        throw std::runtime_error("no memory for the picture");
    uint32_t noise = 1;
    for (int y = 0; y < Height; ++y) {
        uint32_t *row = picture->row(y);
        for (int x = 0; x < Width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const double detail = 12 * std::sin(0.9 * x) * std::sin(0.7 * y) + (noise >> 29);
            const auto channel = [&](double v) {
                return static_cast<uint32_t>(std::clamp(v + detail, 0.0, 255.0));
            };
            row[x] = 0xFF000000u | channel(128 + 90 * std::sin(x * 0.003)) << 16 |
                     channel(128 + 80 * std::cos(y * 0.004)) << 8 |
                     channel(128 + 70 * std::sin((x + y) * 0.002));
        }
    }
    return picture;
}


void DecodeFramework(benchmark::State &state) {
    const auto file = framework::GetFolderItem(scratch->photo, framework::PathModeNative);
    for (auto _ : state) {
        auto picture = framework::Picture::Open(file);
        if (!picture)
            state.SkipWithError("Picture::Open failed");
        benchmark::DoNotOptimize(picture.get());
    }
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
}

void EncodeFramework(benchmark::State &state) {
    const auto file = framework::GetFolderItem(scratch->folder + "/framework.jpg",
                                               framework::PathModeNative);
    for (auto _ : state) {
        if (!file->SaveAsJPEG(scratch->picture))
            state.SkipWithError("SaveAsJPEG failed");
    }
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
}

BENCHMARK(DecodeFramework)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DecodeFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EncodeFramework)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EncodeFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// Shows the usual table and keeps each benchmark's time per iteration for the ratios: the median
// when the run is repeated (--benchmark_repetitions), else the single run's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const std::string &name = run.run_name.function_name;
            if (run.run_type == Run::RT_Iteration)
                single_[name] = run.GetAdjustedRealTime();
            else if (run.aggregate_name == "median")
                median_[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatio(const char *what, const std::string &framework,
                    const std::string &floor) const {
        const double a = timeOf(framework);
        const double b = timeOf(floor);
        if (a > 0 && b > 0)
            std::printf("%s ratio: %.2f\n", what, a / b);
        else
            std::printf("%s ratio: not measured\n", what);
    }

private:
    double timeOf(const std::string &name) const {
        if (const auto m = median_.find(name); m != median_.end())
            return m->second;
        const auto s = single_.find(name);
        return s != single_.end() ? s->second : 0;
    }

    std::map<std::string, double> single_;
    std::map<std::string, double> median_;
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
    Scratch s{folder, std::string(folder) + "/photo.jpg", photoLike()};
    scratch = &s;
    const bool ready =
        framework::GetFolderItem(s.photo, framework::PathModeNative)->SaveAsJPEG(s.picture);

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
