// Pictures decoded ahead from an MPO file: a file cut out of it and rewritten by another program
// opens as a copy of that decoding, and nothing else does, so an Open never gives a picture that
// decoding the file itself would not give.
#include "framework/foreseenpictures.h"
#include "framework/folderitem.h"
#include "framework/picture.h"
#include "mpowriter.h"
#include "tempfolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace framework;
using namespace std::string_literals;
using kelvarotest::TempFolder;

namespace {

// A thumbnail's size: 640 x 480 pictures decode at a quarter.
constexpr int32_t FitWidth = 100, FitHeight = 75;

Ref<FolderItem> item(const std::string &path) { return GetFolderItem(path, PathModeNative); }

bool samePixels(const Ref<Picture> &a, const Ref<Picture> &b) {
    if (!a || !b)
        return !a && !b;
    return a->Width() == b->Width() && a->Height() == b->Height() &&
           std::memcmp(a->pixels(), b->pixels(),
                       static_cast<size_t>(a->Height()) * a->bytesPerRow()) == 0;
}

// What a program that cuts a picture out of an MPO file may write: the picture with metadata of
// its own in front.
std::string withExif(const std::string &jpeg) {
    const std::string exif = "\xFF\xE1\x00\x0A" "Exif\0\0MM"s;
    return jpeg.substr(0, 2) + exif + jpeg.substr(2);
}

class ForeseenPicturesOfAnMpo : public testing::Test {
protected:
    ForeseenPicturesOfAnMpo()
        : first_(kelvarotest::encodeJpeg(kelvarotest::gradientImage(640, 480, 0), 90)),
          second_(kelvarotest::encodeJpeg(kelvarotest::gradientImage(640, 480, 2), 90)) {
        kelvarotest::writeFile(folder_ / "pair.mpo", kelvarotest::makeMpo(first_, second_));
    }

    // The file written with these bytes, opened at the thumbnail fit, and the same file opened
    // while nothing is foreseen.
    struct Opened {
        Ref<Picture> foreseen;
        Ref<Picture> decoded;
        int32_t taken;
    };
    Opened open(const std::string &bytes, int32_t fitWidth = FitWidth,
                int32_t fitHeight = FitHeight) {
        const std::string path = folder_ / "cut.jpg";
        kelvarotest::writeFile(path, bytes);
        Opened opened;
        opened.decoded = Picture::Open(item(path), fitWidth, fitHeight);
        ForeseenPictures foreseen(item(folder_ / "pair.mpo"), FitWidth, FitHeight);
        opened.foreseen = Picture::Open(item(path), fitWidth, fitHeight);
        opened.taken = foreseen.taken();
        return opened;
    }

    TempFolder folder_;
    std::string first_;
    std::string second_;
};

TEST_F(ForeseenPicturesOfAnMpo, PictureCutOutAndRewrittenOpensAsTheDecodingAhead) {
    for (const std::string *picture : {&first_, &second_}) {
        const Opened opened = open(withExif(*picture));
        ASSERT_TRUE(opened.decoded);
        EXPECT_EQ(opened.taken, 1);
        EXPECT_EQ(opened.foreseen->Width(), 160);
        EXPECT_TRUE(samePixels(opened.foreseen, opened.decoded));
    }
}

TEST_F(ForeseenPicturesOfAnMpo, EachOpenGetsAPictureOfItsOwn) {
    const std::string path = folder_ / "cut.jpg";
    kelvarotest::writeFile(path, second_);
    ForeseenPictures foreseen(item(folder_ / "pair.mpo"), FitWidth, FitHeight);
    const std::vector<Ref<Picture>> both =
        Picture::Open({item(path), item(path)}, FitWidth, FitHeight,
                      framework::Meanwhile::AnswerEvents);
    ASSERT_TRUE(both[0] && both[1]);
    EXPECT_EQ(foreseen.taken(), 2);
    EXPECT_NE(both[0].get(), both[1].get());
    both[0]->row(0)[0] = 0xFF123456u;
    EXPECT_NE(both[1]->row(0)[0], 0xFF123456u);
}

struct Different {
    const char *name;
    std::function<std::string(const std::string &)> make;
};

std::string codedByteChanged(const std::string &jpeg) {
    std::string changed = jpeg;
    changed[jpeg.size() - 100] ^= 0x10;
    return changed;
}

std::string quantisationChanged(const std::string &jpeg) {
    std::string changed = jpeg;
    changed[jpeg.find("\xFF\xDB") + 10] ^= 0x01;
    return changed;
}

// Files that decode otherwise than the picture in the MPO file, or not at all.
const Different differentFiles[] = {
    {"CutShort", [](const std::string &j) { return j.substr(0, j.size() / 2); }},
    {"CodedByteChanged", codedByteChanged},
    {"QuantisationChanged", quantisationChanged},
    {"AnotherPicture",
     [](const std::string &) {
         return kelvarotest::encodeJpeg(kelvarotest::gradientImage(640, 480, 1), 90);
     }},
};

class FileUnlikeTheForeseenPictures : public ForeseenPicturesOfAnMpo,
                                      public testing::WithParamInterface<Different> {};

TEST_P(FileUnlikeTheForeseenPictures, IsDecodedItself) {
    const Opened opened = open(GetParam().make(second_));
    EXPECT_EQ(opened.taken, 0);
    EXPECT_TRUE(samePixels(opened.foreseen, opened.decoded));
}

INSTANTIATE_TEST_SUITE_P(ForeseenPictures, FileUnlikeTheForeseenPictures,
                         testing::ValuesIn(differentFiles),
                         [](const testing::TestParamInfo<Different> &info) { return info.param.name; });

TEST_F(ForeseenPicturesOfAnMpo, OpenAtAnotherSizeDecodesTheFileItself) {
    const Opened opened = open(second_, 640, 480);
    EXPECT_EQ(opened.taken, 0);
    ASSERT_TRUE(opened.foreseen);
    EXPECT_EQ(opened.foreseen->Width(), 640);
    EXPECT_TRUE(samePixels(opened.foreseen, opened.decoded));
}

// A damaged picture in the MPO file decodes to nothing ahead; the file cut out of it is then
// decoded itself and is nil as it would be anyway.
TEST_F(ForeseenPicturesOfAnMpo, DamagedPictureIsNotTakenFromAhead) {
    second_ = second_.substr(0, second_.size() / 2) + "\xFF\xD9";
    kelvarotest::writeFile(folder_ / "pair.mpo", kelvarotest::makeMpo(first_, second_));
    const Opened opened = open(second_);
    EXPECT_EQ(opened.taken, 0);
    EXPECT_FALSE(opened.foreseen);
    EXPECT_FALSE(opened.decoded);
}

TEST(ForeseenPictures, FileWithoutPicturesChangesNoOpen) {
    TempFolder folder;
    kelvarotest::writeFile(folder / "notes.mpo", "not a picture");
    const std::string jpeg = kelvarotest::encodeJpeg(kelvarotest::gradientImage(64, 48, 0), 90);
    kelvarotest::writeFile(folder / "picture.jpg", jpeg);
    ForeseenPictures foreseen(item(folder / "notes.mpo"), FitWidth, FitHeight);
    ForeseenPictures missing(item(folder / "missing.mpo"), FitWidth, FitHeight);
    EXPECT_TRUE(Picture::Open(item(folder / "picture.jpg"), FitWidth, FitHeight));
    EXPECT_EQ(foreseen.taken() + missing.taken(), 0);
}

}  // namespace
