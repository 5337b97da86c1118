// The main window's side of its runners: what it does when a runner completes, ticks or has
// output.
#include "window1.h"

#include "picturenames.h"
#include "picturereading.h"

#include "framework/strings.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kelvaro {

// Shows the pictures of both sources as they stand now, whichever runner completed. Reading them
// lets events run, so further completions may arrive meanwhile: they leave the reading to the one
// under way, which reads again once it is done, as often as completions came, with the paths and
// the layout mode as they stand then.
void Window1::CmdComplete() {
    if (readingThumbnails_) {
        thumbnailsChanged_ = true;
    } else {
        readingThumbnails_ = true;
        struct Done {
            bool &flag;
            ~Done() { flag = false; }
        } done{readingThumbnails_};
        do {
            thumbnailsChanged_ = false;
            showThumbnails(thumbnailFiles());
        } while (thumbnailsChanged_ && isOpen());
    }
    Rprogress = 0;
    showWheel(false);
}

Window1::ThumbnailFit Window1::thumbnailFit() const {
    ThumbnailFit fit;
    for (const auto &canvas : {ui().Canvas1, ui().Canvas2, ui().Canvas3, ui().Canvas4}) {
        fit.width = std::max(fit.width, canvas->Width());
        fit.height = std::max(fit.height, canvas->Height());
    }
    return fit;
}

// Each thumbnail canvas and the file it shows in the current layout mode, leaving out those whose
// runner still writes: such a picture is not whole yet, and its runner's own completion shows it.
// The runners write the canvases' pictures in the canvases' order, in both layouts.
std::vector<std::pair<framework::Ref<framework::Canvas>, std::string>> Window1::thumbnailFiles() {
    const std::string base1 = baseName(bildpfad1);
    std::vector<std::pair<framework::Ref<framework::Canvas>, std::string>> thumbnails = {
        {ui().Canvas1, base1 + "R.jpg"}, {ui().Canvas2, base1 + "L.jpg"}};
    if (!loreoChosen()) {
        const std::string base2 = baseName(bildpfad2);
        thumbnails.push_back({ui().Canvas3, base2 + "R.jpg"});
        thumbnails.push_back({ui().Canvas4, base2 + "L.jpg"});
    }
    const framework::Ref<MyCmd> *writers[] = {&pMyCmd, &pMyCmd2, &pMyCmd3, &pMyCmd4};
    std::vector<std::pair<framework::Ref<framework::Canvas>, std::string>> whole;
    for (size_t i = 0; i < thumbnails.size(); ++i)
        if (!*writers[i] || !(*writers[i])->IsRunning())
            whole.push_back(std::move(thumbnails[i]));
    return whole;
}

// The completions of one extraction come close together and each shows all pictures; a file that
// still holds what a thumbnail shows is not decoded again. The others are read side by side,
// small, while events go on; a completion that arrives meanwhile shows the files as they stand
// later, so a canvas that it has set keeps what it got. The content is taken before reading, so a
// file that changes while it is read is read again next time.
void Window1::showThumbnails(
    const std::vector<std::pair<framework::Ref<framework::Canvas>, std::string>> &thumbnails) {
    struct Reading {
        framework::Ref<framework::Canvas> canvas;
        ShownPictures::Shown file;
    };
    std::vector<Reading> readings;
    std::vector<std::string> paths;
    for (const auto &[canvas, shellPath] : thumbnails) {
        const ShownPictures::Shown now{shellPath, fileContent(shellPath), {},
                                       canvas->backdropSettings()};
        const ShownPictures::Shown &shown = thumbnails_->of(*canvas);
        if (shown.shellPath == now.shellPath && now.content && shown.content == now.content &&
            shown.setting == now.setting)
            continue;
        readings.push_back({canvas, now});
        paths.push_back(shellPath);
    }
    if (readings.empty())
        return;
    // Decoded no larger than the canvases show them: a thumbnail needs a few hundred pixels across.
    const ThumbnailFit fit = thumbnailFit();
    const std::vector<framework::PictureRead> pictures =
        openPictures(paths, fit.width, fit.height, framework::Meanwhile::AnswerEvents);
    if (!isOpen())
        return;
    for (size_t i = 0; i < readings.size(); ++i) {
        Reading &r = readings[i];
        if (r.canvas->backdropSettings() != r.file.setting)
            continue;
        r.canvas->setBackdrop(pictures[i].picture);
        r.file.problem = pictures[i].problem;
        r.file.setting = r.canvas->backdropSettings();
        thumbnails_->keep(*r.canvas, std::move(r.file));
    }
}

void Window1::CmdTick(int32_t count) {
    ui().StaticText2->setText(framework::CStr(count) + " Seconds");
}

// The output of the first runner, whichever runner has output.
void Window1::CmdDataAvailable() {
    ui().Listbox1->AddRow(pMyCmd->ReadAll());
}

}  // namespace kelvaro
