// The source checks that the extraction's report and the prints share: why a picture file cannot
// be read, as reading it answered.
#include "sourcefiles.h"
#include "tempfolder.h"

#include "framework/folderitem.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace kelvaro::testing {
namespace {

std::string shell(const std::string &path) {
    return framework::make<framework::FolderItem>(path)->ShellPath();
}

// A small JPEG of that pixel format (TJPF_RGB or TJPF_CMYK) as its bytes.
std::string jpegBytes(int format) {
    const int width = 16, height = 16;
    std::vector<unsigned char> pixels(width * height * tjPixelSize[format], 128);
    tjhandle handle = tjInitCompress();
    unsigned char *out = nullptr;
    unsigned long size = 0;
    const int status = tjCompress2(handle, pixels.data(), width, 0, height, format, &out, &size,
                                   TJSAMP_444, 90, 0);
    std::string bytes = status == 0 ? std::string(reinterpret_cast<char *>(out), size) : "";
    tjFree(out);
    tjDestroy(handle);
    return bytes;
}

// The same JPEG with a frame header that claims 60000 x 60000 pixels.
std::string hugeHeader(std::string jpeg) {
    for (size_t i = 2; i + 8 < jpeg.size(); ++i)
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && static_cast<unsigned char>(jpeg[i + 1]) == 0xC0) {
            for (size_t b = i + 5; b < i + 9; b += 2) {
                jpeg[b] = static_cast<char>(60000 >> 8);
                jpeg[b + 1] = static_cast<char>(60000 & 0xFF);
            }
            return jpeg;
        }
    return "";
}

struct UnreadableCase {
    const char *name;
    std::function<void(const std::string &path)> make;
    const char *why;
};

// What the user is told of a file, from what reading it answered.
std::string toldOf(const std::string &shellPath) {
    const framework::PictureRead read =
        openPictures({shellPath}, framework::Meanwhile::HoldEvents).at(0);
    return read.picture ? "" : unreadableReason(shellPath, read.problem);
}

TEST(UnreadableReason, saysWhatReadingTheFileFound) {
    kelvarotest::TempFolder folder;
    const std::string good = jpegBytes(TJPF_RGB);
    ASSERT_FALSE(good.empty());
    const UnreadableCase cases[] = {
        {"good.jpg", [&](const std::string &p) { kelvarotest::writeFile(p, good); }, ""},
        {"missing.jpg", [](const std::string &) {}, "does not exist"},
        {"folder.jpg", [](const std::string &p) { std::filesystem::create_directory(p); },
         "is not a file"},
        {"empty.jpg", [](const std::string &p) { kelvarotest::writeFile(p, ""); }, "is empty"},
        {"text.jpg", [](const std::string &p) { kelvarotest::writeFile(p, "plain words"); },
         "is not a JPEG picture"},
        {"cut.jpg",
         [&](const std::string &p) { kelvarotest::writeFile(p, good.substr(0, good.size() / 2)); },
         "is damaged or cut short"},
        {"cmyk.jpg", [](const std::string &p) { kelvarotest::writeFile(p, jpegBytes(TJPF_CMYK)); },
         "is a kind of JPEG that cannot be read (CMYK, 12-bit or lossless)"},
        {"huge.jpg", [&](const std::string &p) { kelvarotest::writeFile(p, hugeHeader(good)); },
         "is larger than the 150 megapixels a picture may have"},
    };
    for (const UnreadableCase &c : cases) {
        const std::string path = folder / c.name;
        c.make(path);
        EXPECT_EQ(toldOf(shell(path)), c.why) << c.name;
    }
    // A name one byte too long for the file system: not missing, but not to be had either.
    EXPECT_EQ(toldOf(shell(folder / (std::string(252, 'n') + ".jpg"))),
              "cannot be opened (File name too long)");
    EXPECT_EQ(toldOf("relative/R.jpg"), "is not a file name");
}

}  // namespace
}  // namespace kelvaro::testing
