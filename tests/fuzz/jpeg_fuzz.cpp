// A mutation fuzzer for what the program does with the bytes of a file it is handed: the JPEG
// stream keys (the pictures decoded ahead are matched by them) and the decode of Picture::Open.
// g++ has no libFuzzer, so this drives itself: small valid JPEG and MPO files made here and the
// test MPO files are mutated with a fixed seed, and each result is keyed, written to a file and
// opened as the program opens a picture. Run it in the sanitized build: a memory error ends it
// with the sanitizer's report, and the input that caused it stays in the work folder (give one
// with --work; a folder of its own is made and removed otherwise).
//
// Besides crashes it checks what the callers rely on:
//   - every key lies inside its data, its pieces in order, starting at SOI and ending at its end;
//     the streams of a file follow one another; a key is the same as itself;
//   - the bytes of a key, read again as a file of their own, give the same key;
//   - a stream that fills its file decodes as the bytes of its key do;
//   - Read answers a picture or a problem, never both; at a small size it gives the same answer as
//     at full size, except that memory may suffice only for the small one.
//
// Usage: jpeg_fuzz [--seconds S] [--iterations N] [--seed N] [--work DIR] [FILE...]
// The FILEs (earlier findings) are checked first, then inputs are made until S seconds or N
// inputs, whichever comes first. Exit status 0 when every check held, 1 otherwise.
#include "jpegcodec.h"
#include "jpegstreams.h"
#include "mpowriter.h"
#include "tempfolder.h"

#include "framework/eventloop.h"
#include "framework/folderitem.h"
#include "framework/picture.h"

#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using framework::Picture;
using framework::Ref;
using framework::jpeg::StreamKey;
using Bytes = std::string;

const unsigned char *bytesOf(const Bytes &b) {
    return reinterpret_cast<const unsigned char *>(b.data());
}

// --- Seeds -------------------------------------------------------------------------------------

// The image's words taken as pixels of this format (TJPF_CMYK makes a four-component file with an
// Adobe segment, which the program refuses to read).
Bytes compressed(const kelvarotest::RgbImage &image, int subsampling, int flags,
                 int pixelFormat = TJPF_BGRX) {
    tjhandle encoder = tjInitCompress();
    unsigned char *out = nullptr;
    unsigned long size = 0;
    const auto *pixels = reinterpret_cast<const unsigned char *>(image.pixels.data());
    const int failed = tjCompress2(encoder, pixels, image.width, 0, image.height, pixelFormat,
                                   &out, &size, subsampling, 85, flags);
    Bytes jpeg = failed ? Bytes() : Bytes(reinterpret_cast<const char *>(out), size);
    tjFree(out);
    tjDestroy(encoder);
    return jpeg;
}

// A picture in strips, joined with restart markers between them.
Bytes withRestartMarkers(int32_t width, int32_t height) {
    const kelvarotest::RgbImage image = kelvarotest::gradientImage(width, height, 1);
    Ref<Picture> picture = Picture::New(width, height, 32);
    std::copy(image.pixels.begin(), image.pixels.end(), picture->pixels());
    auto encoded = framework::jpeg::encodeInStrips(*picture, 16, 1);
    return encoded ? Bytes(reinterpret_cast<const char *>(encoded->data.get()), encoded->size)
                   : Bytes();
}

// Small files of every kind of JPEG the decoder meets, two-picture MPO files made of them, and
// the camera files of the tests. Small ones come first: they are picked far more often.
struct Seeds {
    std::vector<Bytes> small;
    std::vector<Bytes> camera;
};

Seeds makeSeeds() {
    using kelvarotest::gradientImage;
    const Bytes baseline = kelvarotest::encodeJpeg(gradientImage(8, 8, 0), 90);
    const Bytes progressive =
        compressed(gradientImage(32, 24, 2), TJSAMP_420, TJFLAG_PROGRESSIVE);
    const Bytes restarts = withRestartMarkers(48, 64);
    Seeds seeds;
    seeds.small = {
        baseline,
        progressive,
        restarts,
        kelvarotest::encodeJpeg(gradientImage(33, 17, 1), 75),
        compressed(gradientImage(24, 16, 2), TJSAMP_444, 0),
        compressed(gradientImage(40, 24, 0), TJSAMP_422, 0),
        compressed(gradientImage(16, 16, 1), TJSAMP_GRAY, 0),
        compressed(gradientImage(20, 12, 0), TJSAMP_444, TJFLAG_PROGRESSIVE),
        compressed(gradientImage(16, 8, 1), TJSAMP_444, 0, TJPF_CMYK),
        kelvarotest::makeMpo(baseline, progressive),
        kelvarotest::makeMpo(restarts, baseline),
    };
    for (const auto &entry : std::filesystem::directory_iterator(KELVARO_FIXTURES_DIR "/mpo"))
        if (entry.path().extension() != ".md")
            seeds.camera.push_back(kelvarotest::readFile(entry.path()));
    std::erase(seeds.small, Bytes());
    return seeds;
}

// --- Mutations ---------------------------------------------------------------------------------

class Mutator {
public:
    // How often a camera file is taken, in thousandths: each costs as much as a hundred small ones.
    static constexpr size_t CameraPermille = 20;

    explicit Mutator(uint64_t seed) : random_(seed) {}

    size_t below(size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(random_);
    }
    bool chance(int percent) { return below(100) < static_cast<size_t>(percent); }

    Bytes mutate(const Seeds &seeds) {
        const std::vector<Bytes> &pool =
            seeds.camera.empty() || below(1000) >= CameraPermille ? seeds.small : seeds.camera;
        Bytes b = pool[below(pool.size())];
        int rounds = 1;
        while (rounds < 12 && chance(55))
            ++rounds;
        for (int i = 0; i < rounds; ++i)
            once(b, seeds);
        return b;
    }

private:
    // Bytes that mean something to a JPEG reader: markers, the escape, extremes.
    unsigned char telling() {
        static constexpr unsigned char values[] = {0x00, 0x01, 0x02, 0x7F, 0x80, 0xFE, 0xFF, 0xC0,
                                                   0xC1, 0xC2, 0xC4, 0xC8, 0xCC, 0xD0, 0xD3, 0xD7,
                                                   0xD8, 0xD9, 0xDA, 0xDB, 0xDD, 0xE0, 0xE1, 0xE2,
                                                   0xEE, 0xEF, 0xFE, 0x10, 0x11, 0x22};
        return values[below(sizeof values)];
    }
    // A place just after a marker of the headers or anywhere, to aim at lengths and sizes.
    size_t somePlace(const Bytes &b) {
        if (b.size() > 4 && chance(50)) {
            for (int tries = 0; tries < 8; ++tries) {
                const size_t at = below(std::min<size_t>(b.size() - 1, 700));
                if (static_cast<unsigned char>(b[at]) == 0xFF && b[at + 1] != '\0' &&
                    static_cast<unsigned char>(b[at + 1]) != 0xFF)
                    return std::min(b.size() - 1, at + 2 + below(6));
            }
        }
        return below(b.size());
    }
    void once(Bytes &b, const Seeds &seeds) {
        if (b.empty()) {
            b.assign(1 + below(8), static_cast<char>(telling()));
            return;
        }
        const size_t at = somePlace(b);
        switch (below(11)) {
        case 0:
            b[at] ^= static_cast<char>(1u << below(8));
            break;
        case 1:
            b[at] = static_cast<char>(below(256));
            break;
        case 2:
            b[at] = static_cast<char>(telling());
            break;
        case 3:
            b.insert(at, {'\xFF', static_cast<char>(telling())});
            break;
        case 4:
            b.erase(at, 1 + below(std::max<size_t>(1, chance(80) ? 16 : b.size() / 8)));
            break;
        case 5: {
            const size_t from = below(b.size());
            const Bytes piece = b.substr(from, 1 + below(64));
            b.insert(below(b.size() + 1), piece);
            break;
        }
        case 6:
            b.resize(at);
            break;
        case 7: {  // a 16-bit field (a segment length, a size) set to an extreme or moved by one
            if (at + 1 >= b.size())
                break;
            const unsigned now =
                static_cast<unsigned char>(b[at]) << 8 | static_cast<unsigned char>(b[at + 1]);
            const unsigned values[] = {0, 1, 2, 3, 0xFFFF, 0x8000, now + 1, now - 1, now * 2,
                                       now / 2};
            const unsigned v = values[below(std::size(values))] & 0xFFFF;
            b[at] = static_cast<char>(v >> 8);
            b[at + 1] = static_cast<char>(v & 0xFF);
            break;
        }
        case 8: {  // the tail of another seed, spliced in
            const Bytes &other = seeds.small[below(seeds.small.size())];
            b = b.substr(0, at) + other.substr(below(other.size()));
            break;
        }
        case 9:  // bytes after the end, as an MPO file has
            if (chance(50))
                b += seeds.small[below(seeds.small.size())];
            else
                b.append(1 + below(32), static_cast<char>(telling()));
            break;
        default:
            for (size_t n = 1 + below(8), i = at; n > 0 && i < b.size(); --n, ++i)
                b[i] = static_cast<char>(below(256));
            break;
        }
    }

    std::mt19937_64 random_;
};

// --- Checks ------------------------------------------------------------------------------------

class Checks {
public:
    explicit Checks(const std::string &work) : work_(work) {}

    // Runs every check on b; false with a line on standard error for the first that fails.
    bool hold(const Bytes &b) {
        kelvarotest::writeFile(input(), b);
        return keysHold(b) && decodesHold(b);
    }
    std::string input() const { return work_ + "/input.jpg"; }

private:
    bool fail(const char *what) {
        std::fprintf(stderr, "jpeg_fuzz: %s (the input is %s)\n", what, input().c_str());
        return false;
    }

    static bool wellFormed(const StreamKey &key, size_t size) {
        if (key.pieces.empty() || key.begin >= key.end || key.end > size)
            return false;
        if (key.pieces.front().offset != key.begin)
            return false;
        size_t at = key.begin;
        for (const StreamKey::Piece &piece : key.pieces) {
            if (piece.length == 0 || piece.offset < at || piece.offset + piece.length > key.end)
                return false;
            at = piece.offset + piece.length;
        }
        return at == key.end;
    }

    static Bytes keyBytes(const Bytes &b, const StreamKey &key) {
        Bytes joined;
        for (const StreamKey::Piece &piece : key.pieces)
            joined.append(b, piece.offset, piece.length);
        return joined;
    }

    bool keysHold(const Bytes &b) {
        // In a buffer of exactly its size, so that the sanitizer sees a read one byte past it.
        const std::unique_ptr<unsigned char[]> exact(new unsigned char[b.size()]);
        std::memcpy(exact.get(), b.data(), b.size());
        const unsigned char *data = exact.get();
        const std::vector<StreamKey> streams = framework::jpeg::streamsIn(data, b.size(), 8);
        if (streams.size() > 8)
            return fail("more streams than asked for");
        size_t after = 0;
        for (const StreamKey &key : streams) {
            if (!wellFormed(key, b.size()) || key.begin < after)
                return fail("a stream key lies outside its data or before the stream before it");
            after = key.end;
            if (!framework::jpeg::sameKey(data, key, data, key))
                return fail("a key differs from itself");
            const Bytes joined = keyBytes(b, key);
            const auto again = framework::jpeg::streamKey(bytesOf(joined), joined.size(), 0);
            if (!again || again->end != joined.size() ||
                !framework::jpeg::sameKey(data, key, bytesOf(joined), *again))
                return fail("the bytes of a key, read on their own, give another key");
        }
        const auto first = framework::jpeg::streamKey(data, b.size(), 0);
        if (first.has_value() != !streams.empty() ||
            (first && !framework::jpeg::sameKey(data, *first, data, streams.front())))
            return fail("the first stream of a file is not the key of its start");
        return true;
    }

    bool decodesHold(const Bytes &b) {
        using framework::PictureProblem;
        const auto file = framework::make<framework::FolderItem>(input());
        const framework::PictureRead read = Picture::Read(file);
        const framework::PictureRead small = Picture::Read(file, 100, 75);
        const Ref<Picture> &full = read.picture;
        if ((read.problem.reason == PictureProblem::None) != bool(full) ||
            (small.problem.reason == PictureProblem::None) != bool(small.picture))
            return fail("Read answers a picture together with a problem, or neither");
        // Only memory may suffice for the small scale and not for the full one.
        if (small.problem.reason != read.problem.reason &&
            read.problem.reason != PictureProblem::NotEnoughMemory)
            return fail("Read at a small size and at full size give different answers");
        if (full && (full->Width() < 1 || full->Height() < 1 ||
                     int64_t{full->Width()} * full->Height() > Picture::MaxPixels))
            return fail("Read made a picture of a size it may not have");
        return sameAsItsKey(b, full);
    }

    // A stream that fills its file decodes as its key's bytes alone do: same pixels, or neither.
    bool sameAsItsKey(const Bytes &b, const Ref<Picture> &full) {
        const auto key = framework::jpeg::streamKey(bytesOf(b), b.size(), 0);
        if (!key || key->end != b.size() || !framework::jpeg::hasSignature(bytesOf(b), b.size()))
            return true;
        const std::string keyFile = work_ + "/key.jpg";
        kelvarotest::writeFile(keyFile, keyBytes(b, *key));
        const Ref<Picture> fromKey = Picture::Open(framework::make<framework::FolderItem>(keyFile));
        if (bool(full) != bool(fromKey))
            return fail("a stream and the bytes of its key disagree on whether it reads");
        if (full && (full->Width() != fromKey->Width() || full->Height() != fromKey->Height() ||
                     !std::equal(full->pixels(),
                                 full->pixels() + size_t(full->Width()) * full->Height(),
                                 fromKey->pixels())))
            return fail("a stream and the bytes of its key decode to different pixels");
        return true;
    }

    std::string work_;
};

// --- The run -----------------------------------------------------------------------------------

struct Options {
    double seconds = 10;
    uint64_t iterations = UINT64_MAX;
    uint64_t seed = 20;
    std::string work;
    std::vector<std::string> replays;
};

std::optional<Options> parse(int argc, char **argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool valued = i + 1 < argc;
        if (arg == "--seconds" && valued)
            options.seconds = std::atof(argv[++i]);
        else if (arg == "--iterations" && valued)
            options.iterations = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--seed" && valued)
            options.seed = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--work" && valued)
            options.work = argv[++i];
        else if (!arg.starts_with("--"))
            options.replays.push_back(arg);
        else
            return std::nullopt;
    }
    return options;
}

// The earlier findings: each file, or each file of each folder, named.
std::vector<std::string> replayFiles(const std::vector<std::string> &names) {
    std::vector<std::string> files;
    for (const std::string &name : names) {
        if (std::filesystem::is_directory(name)) {
            for (const auto &entry : std::filesystem::directory_iterator(name))
                files.push_back(entry.path());
        } else {
            files.push_back(name);
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

int main(int argc, char **argv) {
    const std::optional<Options> options = parse(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: jpeg_fuzz [--seconds S] [--iterations N] [--seed N] "
                             "[--work DIR] [FILE...]\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The toolkit's image readers warn about every damaged input; millions of lines say nothing.
    setenv("QT_LOGGING_RULES", "qt.gui.*=false;default.warning=false", 0);
    framework::RuntimeInit();
    std::optional<kelvarotest::TempFolder> temporary;
    std::string work = options->work;
    if (work.empty()) {
        temporary.emplace();
        work = temporary->path();
    }
    std::filesystem::create_directories(work);
    Checks checks(work);

    for (const std::string &file : replayFiles(options->replays))
        if (!checks.hold(kelvarotest::readFile(file))) {
            std::fprintf(stderr, "jpeg_fuzz: the earlier finding %s fails again\n", file.c_str());
            return 1;
        }

    const Seeds seeds = makeSeeds();
    Mutator mutator(options->seed);
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    uint64_t tried = 0;
    bool held = true;
    for (const Bytes &seed : seeds.small)
        held = held && checks.hold(seed);
    while (held && tried < options->iterations && elapsed() < options->seconds) {
        held = checks.hold(mutator.mutate(seeds));
        ++tried;
    }
    std::printf("jpeg_fuzz: %llu inputs from seed %llu in %.1f s, %s\n",
                static_cast<unsigned long long>(tried),
                static_cast<unsigned long long>(options->seed), elapsed(),
                held ? "every check held" : "a check failed");
    if (!held) {
        // The input stays, in the current folder, for whoever looks into it.
        const std::string kept = "jpeg_fuzz-finding-" + std::to_string(options->seed) + "-" +
                                 std::to_string(tried) + ".jpg";
        std::filesystem::copy_file(checks.input(), kept,
                                   std::filesystem::copy_options::overwrite_existing);
        std::fprintf(stderr, "jpeg_fuzz: kept as %s\n", kept.c_str());
    }
    temporary.reset();
    framework::RuntimeExit();
    return held ? 0 : 1;
}
