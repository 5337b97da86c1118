// "process jpg" for pictures of 2592 x 1944: the photoscope print of four (Window1::process) and
// the loreo print of two (Window1::process2), each from the call to the saved file, against
//   the floor: libjpeg-turbo alone reading and decoding the sources, and encoding and writing
//     (fsync, as the program's save does) a print of the same size at the program's settings;
//   ImageMagick: the same print composed from the same files by one convert command line.
// The three take turns in one run; the ratios program / floor and imagemagick / floor follow.
// Before them, the peak memory of the photoscope step alone, the program's and the floor's, each
// measured in a child process of its own.
//
//   build/bench/prints_bench            full size, 5 runs of each
//   build/bench/prints_bench --runs 9   more runs
//   build/bench/prints_bench --tiny     320 x 240 pictures, one run (what CTest runs)
//
// What each floor leaves out is work that is the layout's, not the codec's. Photoscope: it decodes
// every source straight into its place in the print, the upper row unturned, so it encodes the
// program's pixels but for the orientation of that row. Loreo: it decodes both sources, then
// encodes the program's own print, taken from the preview of the program's latest run, so the
// magnification is left out.
#include "benchsupport.h"

#include "mpowriter.h"
#include "window1.h"

#include "framework/controls.h"
#include "framework/eventloop.h"
#include "framework/folderitem.h"

#include <turbojpeg.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using kelvarobench::Runs;

// The program's settings: quality 90, 4:2:0, and the decoder's strictness.
constexpr int Quality = 90;
constexpr int DecodeFlags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
// The photoscope print's height in picture heights, in single precision as the program has it.
constexpr float HeightFactor = 2.1583f;
// Debian's ImageMagick by its full path: what is measured is ImageMagick itself, not whatever
// a PATH puts in front of it.
constexpr const char *Convert = "/usr/bin/convert";

// The sources and prints of one benchmark run, all in one folder: first.mpo and second.mpo stand
// for the MPO files, whose pictures exiftool would have written as firstR.jpg and so on.
struct Files {
    std::string folder;
    int width;
    int height;

    std::string operator/(const std::string &name) const { return folder + "/" + name; }
    std::string shell(const std::string &name) const {
        return framework::make<framework::FolderItem>(*this / name)->ShellPath();
    }
    int photoscopeHeight() const {
        return static_cast<int>(height * static_cast<double>(HeightFactor));
    }
    int lowerRow() const {
        return static_cast<int>(height * static_cast<double>(HeightFactor) - height);
    }
};

void writeSources(const Files &files) {
    const std::pair<const char *, uint32_t> sources[] = {
        {"firstR.jpg", 0}, {"firstL.jpg", 2}, {"secondR.jpg", 3}, {"secondL.jpg", 5}};
    for (const auto &[name, seed] : sources) {
        const std::string jpeg = kelvarotest::encodeJpeg(
            kelvarotest::gradientImage(files.width, files.height, seed), Quality);
        const auto *bytes = reinterpret_cast<const unsigned char *>(jpeg.data());
        kelvarobench::writeDurably(files / name, bytes, jpeg.size());
    }
}

// ---- the floor

class Turbo {
public:
    explicit Turbo(tjhandle handle) : handle_(handle) {
        if (!handle_)
            throw std::runtime_error(std::string("TurboJPEG: ") + tjGetErrorStr2(nullptr));
    }
    Turbo(const Turbo &) = delete;
    Turbo &operator=(const Turbo &) = delete;
    ~Turbo() { tjDestroy(handle_); }
    tjhandle get() const { return handle_; }

private:
    tjhandle handle_;
};

// Decodes the file into width x height pixels at out, rows pitch bytes apart, as the program's
// 32-bit words (bytes B, G, R, A).
void decodeInto(const std::string &path, unsigned char *out, int pitch, int width, int height) {
    const Turbo decoder(tjInitDecompress());
    const std::vector<unsigned char> jpeg = kelvarobench::readWhole(path);
    int w = 0, h = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(decoder.get(), jpeg.data(), jpeg.size(), &w, &h, &subsampling,
                            &colourspace) != 0 ||
        w != width || h != height ||
        tjDecompress2(decoder.get(), jpeg.data(), jpeg.size(), out, width, pitch, height,
                      TJPF_BGRA, DecodeFlags) != 0)
        throw std::runtime_error("the floor cannot decode " + path);
}

void encodeToFile(const unsigned char *pixels, int width, int height, const std::string &path) {
    const Turbo encoder(tjInitCompress());
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    const int status = tjCompress2(encoder.get(), pixels, width, width * 4, height, TJPF_BGRX,
                                   &jpeg, &size, TJSAMP_420, Quality, 0);
    const std::unique_ptr<unsigned char, void (*)(unsigned char *)> owned(jpeg, tjFree);
    if (status != 0)
        throw std::runtime_error("the floor cannot encode " + path);
    kelvarobench::writeDurably(path, jpeg, size);
}

void floorPhotoscope(const Files &files, const std::string &out) {
    const int w = files.width, h = files.height;
    const int printWidth = 2 * w, printHeight = files.photoscopeHeight(), lower = files.lowerRow();
    const size_t pitch = static_cast<size_t>(printWidth) * 4;
    const std::unique_ptr<unsigned char[]> print(new unsigned char[pitch * printHeight]);
    // The band between the rows is paper; the rows themselves are covered by the sources.
    std::memset(print.get() + pitch * h, 0xFF, pitch * (lower - h));
    const auto at = [&](int x, int y) {
        return print.get() + pitch * y + static_cast<size_t>(x) * 4;
    };
    decodeInto(files / "firstL.jpg", at(0, 0), static_cast<int>(pitch), w, h);
    decodeInto(files / "firstR.jpg", at(w, 0), static_cast<int>(pitch), w, h);
    decodeInto(files / "secondR.jpg", at(0, lower), static_cast<int>(pitch), w, h);
    decodeInto(files / "secondL.jpg", at(w, lower), static_cast<int>(pitch), w, h);
    encodeToFile(print.get(), printWidth, printHeight, out);
}

// The sources are decoded into fresh buffers, as any way of making the print must hold them, and
// then let go: the print to encode is already made.
void floorLoreo(const Files &files, const framework::Picture &print, const std::string &out) {
    const size_t bytes = static_cast<size_t>(files.width) * files.height * 4;
    for (const char *name : {"firstL.jpg", "firstR.jpg"}) {
        const std::unique_ptr<unsigned char[]> pixels(new unsigned char[bytes]);
        decodeInto(files / name, pixels.get(), files.width * 4, files.width, files.height);
    }
    encodeToFile(reinterpret_cast<const unsigned char *>(print.pixels()), print.Width(),
                 print.Height(), out);
}

// ---- ImageMagick

std::string magickPhotoscope(const Files &files, const std::string &out) {
    return std::string(Convert) + " -size " + std::to_string(2 * files.width) + "x" +
           std::to_string(files.photoscopeHeight()) + " xc:white \\( " + files.shell("firstL.jpg") +
           " " + files.shell("firstR.jpg") + " -rotate 180 +append \\) -geometry +0+0 -composite" +
           " \\( " + files.shell("secondR.jpg") + " " + files.shell("secondL.jpg") +
           " +append \\) -geometry +0+" + std::to_string(files.lowerRow()) + " -composite" +
           " -quality 90 -sampling-factor 4:2:0 " + out;
}

// The central half of each picture, magnified twice with the program's bilinear filter.
std::string magickLoreo(const Files &files, const std::string &out) {
    const std::string crop = " -crop " + std::to_string(files.width / 2) + "x" +
                             std::to_string(files.height) + "+" +
                             std::to_string(files.width / 4) + "+0 +repage";
    return std::string(Convert) + " \\( " + files.shell("firstL.jpg") + crop + " \\) \\( " +
           files.shell("firstR.jpg") + crop + " \\) -filter Triangle -resize 200% +append" +
           " -quality 90 -sampling-factor 4:2:0 " + out;
}

// ---- the program

// Lets the program paint what its last step left to paint, so that it is not done inside the next
// timed run.
void settle() {
    for (int i = 0; i < 3; ++i)
        framework::RuntimeWaitForEvents(5);
}

void checkPrint(const char *who, const std::string &path, int width, int height) {
    const auto print = framework::Picture::Open(framework::make<framework::FolderItem>(path));
    if (!print || print->Width() != width || print->Height() != height)
        throw std::runtime_error(std::string(who) + " did not write the print " + path);
}

Clock::duration timed(const std::function<void()> &step) {
    const Clock::time_point start = Clock::now();
    step();
    return Clock::now() - start;
}

void runProgramStep(kelvaro::Window1 &window, kelvarobench::ProgramSession &session, bool loreo) {
    if (loreo)
        window.process2();
    else
        window.process();
    if (!session.dialogs().messages.empty())
        throw std::runtime_error("the program said: " + session.dialogs().messages.front());
}

void runMagick(const std::string &command) {
    const int status = kelvarobench::runShell(command);
    if (status != 0)
        throw std::runtime_error("ImageMagick ended with status " + std::to_string(status) +
                                 ": " + command);
}

// One print three ways, in turns after one untimed run of each.
void compare(const char *name, bool loreo, const Files &files, kelvaro::Window1 &window,
             kelvarobench::ProgramSession &session, int runs) {
    const int printWidth = 2 * files.width;
    const int printHeight = loreo ? 2 * files.height : files.photoscopeHeight();
    const std::string programOut = files / (loreo ? "firstD.jpg" : "firstE.jpg");
    const std::string floorOut = files / "floor.jpg";
    const std::string magickOut = files / "magick.jpg";
    const std::string command = loreo ? magickLoreo(files, files.shell("magick.jpg"))
                                      : magickPhotoscope(files, files.shell("magick.jpg"));
    const auto program = [&] { runProgramStep(window, session, loreo); };
    const auto floor = [&] {
        if (loreo)
            floorLoreo(files, *window.control<framework::Canvas>("Canvas5")->Backdrop(), floorOut);
        else
            floorPhotoscope(files, floorOut);
    };
    const auto magick = [&] { runMagick(command); };

    program();
    settle();
    floor();
    magick();
    checkPrint("the program", programOut, printWidth, printHeight);
    checkPrint("the floor", floorOut, printWidth, printHeight);
    checkPrint("ImageMagick", magickOut, printWidth, printHeight);

    Runs programRuns, floorRuns, magickRuns;
    for (int i = 0; i < runs; ++i) {
        programRuns.add(timed(program));
        settle();
        floorRuns.add(timed(floor));
        magickRuns.add(timed(magick));
    }
    std::printf("%s print %d x %d from %d pictures of %d x %d, runs of each: %d\n", name,
                printWidth, printHeight, loreo ? 2 : 4, files.width, files.height, runs);
    std::printf("  program      %s\n", programRuns.summary().c_str());
    std::printf("  floor        %s\n", floorRuns.summary().c_str());
    std::printf("  imagemagick  %s\n", magickRuns.summary().c_str());
    std::printf("%s ratio program/floor: %.2f\n", name, programRuns.median() / floorRuns.median());
    std::printf("%s ratio imagemagick/floor: %.2f\n", name,
                magickRuns.median() / floorRuns.median());
}

// ---- peak memory, each in a child process of its own

// A fresh process that makes the photoscope print once, the program's way or the floor's, after
// reporting what it holds before the step.
int memoryChild(std::string_view who, const Files &files) {
    if (who == "floor") {
        kelvarobench::reportBaseline();
        floorPhotoscope(files, files / "floor.jpg");
        return 0;
    }
    kelvarobench::ProgramSession session;
    auto window = kelvaro::implicit::Window1();
    window->bildpfad1 = files.shell("first.mpo");
    window->bildpfad2 = files.shell("second.mpo");
    settle();
    kelvarobench::reportBaseline();
    runProgramStep(*window, session, false);
    window->Close();
    return 0;
}

void reportMemory(const Files &files) {
    const auto measure = [&](const char *who) {
        return kelvarobench::measureChild({"--memory-child", who, files.folder,
                                           std::to_string(files.width),
                                           std::to_string(files.height)});
    };
    const kelvarobench::ChildMemory program = measure("program");
    const kelvarobench::ChildMemory floor = measure("floor");
    if (!program.succeeded || !floor.succeeded)
        throw std::runtime_error("a child process measuring memory failed");
    std::printf("peak memory photoscope: program %.0f MiB, floor %.0f MiB (peak less the "
                "resident memory before the step; whole peaks %ld and %ld MiB)\n",
                program.stepMiB(), floor.stepMiB(), program.peakKiB / 1024, floor.peakKiB / 1024);
}

int run(const kelvarobench::Options &options) {
    const kelvarobench::ScratchFolder folder;
    const Files files{folder.path(), options.width, options.height};
    writeSources(files);
    std::printf("load average before: %s\n", kelvarobench::loadAverage().c_str());
    // First, while this process is still small: a child starts with what its parent holds.
    reportMemory(files);

    kelvarobench::ProgramSession session;
    auto window = kelvaro::implicit::Window1();
    window->bildpfad1 = files.shell("first.mpo");
    window->bildpfad2 = files.shell("second.mpo");
    compare("photoscope", false, files, *window, session, options.runs);
    compare("loreo", true, files, *window, session, options.runs);
    window->Close();
    std::printf("load average after: %s\n", kelvarobench::loadAverage().c_str());
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    try {
        if (argc == 6 && std::string_view(argv[1]) == "--memory-child")
            return memoryChild(argv[2], Files{argv[3], std::atoi(argv[4]), std::atoi(argv[5])});
        return run(kelvarobench::parseOptions(argc, argv, "prints_bench [--tiny] [--runs N]"));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "prints_bench: %s\n", e.what());
        return 1;
    }
}
