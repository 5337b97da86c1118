// The main window: its state (source paths, runners, progress flags, the GIF step's lists), its
// members in method-table order, and its construction. Every member is virtual, so a call from
// one member to another goes through the method table.
#pragma once

#include "gifobjects.h"
#include "listreport.h"
#include "runner.h"
#include "shownpictures.h"
#include "window1_controls.h"

#include "framework/introspection.h"
#include "framework/memoryblock.h"
#include "framework/menu.h"
#include "framework/picture.h"
#include "framework/window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kelvaro {

// Where a step's messages go, fixed when the step starts: to a message box, one per message, or,
// for a step that a list run has handed an item, into that run's report, told once at its end.
class StepMessages {
public:
    explicit StepMessages(std::shared_ptr<ListReport> listReport)
        : listReport_(std::move(listReport)) {}
    // Tells message; an empty one says nothing.
    void tell(const std::string &message) const;
    // Where a report goes that comes after the step has returned (an extraction's).
    std::function<void(const std::string &)> later() const;

private:
    std::shared_ptr<ListReport> listReport_;
};

class Window1 : public framework::Window, public ifMyCmd {
public:
    Window1() = default;
    ~Window1() override;

    const char *registeredClassName() const override { return "Window1.Window1"; }
    static const framework::ClassInfo &classInfo();
    // The window's settings as a Property block.
    static const std::string &settingsBlock();

    // Construction events.
    void Layout() override;
    void CreateControls() override;
    virtual void CreateControls0();

    // Control handlers, in the order they are bound.
    virtual void PushButton1_Action();
    virtual void tpfad1_DropObject(framework::DragItem &obj, int32_t action);
    virtual void tpfad1_Open();
    virtual void PushButton5_Action();
    virtual void PushButton5_Open();
    virtual void PushButton5_DropObject(framework::DragItem &obj, int32_t action);
    virtual void PushButton6_Action();
    virtual void Canvas2_Paint(framework::Graphics &g);
    virtual void Canvas1_Paint(framework::Graphics &g);
    virtual void Canvas3_Paint(framework::Graphics &g);
    virtual void Canvas4_Paint(framework::Graphics &g);
    virtual void PushButton7_Action();
    virtual void PushButton7_Open();
    virtual void PushButton7_DropObject(framework::DragItem &obj, int32_t action);
    virtual void tpfad2_DropObject(framework::DragItem &obj, int32_t action);
    virtual void tpfad2_Open();
    virtual void Canvas5_Paint(framework::Graphics &g);
    virtual bool Canvas5_MouseDown(int32_t x, int32_t y);
    virtual void StaticText6_MouseUp(int32_t x, int32_t y);
    virtual bool StaticText6_MouseDown(int32_t x, int32_t y);
    virtual void PushButton8_Action();
    virtual void dropfeld_DropObject(framework::DragItem &obj, int32_t action);
    virtual void dropfeld_Open();
    virtual void RadioButton1_Action();
    virtual void RadioButton2_Action();
    virtual void PushButton9_Action();

    // Menu-item accessors: the item of that name in the window's menu bar, or nil.
    virtual framework::Ref<framework::MenuItem> EditMenu();
    virtual framework::Ref<framework::MenuItem> EditSelectAll();
    virtual framework::Ref<framework::MenuItem> EditClear();
    virtual framework::Ref<framework::MenuItem> EditPaste();
    virtual framework::Ref<framework::MenuItem> EditCopy();
    virtual framework::Ref<framework::MenuItem> EditCut();
    virtual framework::Ref<framework::MenuItem> UntitledMenu0();
    virtual framework::Ref<framework::MenuItem> EditUndo();
    virtual framework::Ref<framework::MenuItem> FileMenu();
    virtual framework::Ref<framework::QuitMenuItem> FileQuit();
    virtual framework::Ref<framework::MenuItem> UntitledMenu1();

    // ifMyCmd
    void CmdComplete() override;
    void CmdTick(int32_t count) override;
    void CmdDataAvailable() override;

    // The GIF writing step, scaling and cropping.
    virtual void Convert8bit(const framework::Ref<framework::Picture> &picture);
    virtual void Convert8bit();
    virtual void Write(GIFZQM gif, int32_t index);
    virtual void Write();
    virtual framework::Ref<framework::Picture> scalepicture(const framework::Ref<framework::Picture> &p,
                                                           int32_t x, int32_t y);
    virtual framework::Ref<framework::Picture> hcrop(const framework::Ref<framework::Picture> &p,
                                                    int32_t dx, int32_t dy);

    // Workflow.
    virtual void Runexif();
    virtual void process();
    virtual void process2();
    virtual void Runexif2();

    // State, in declaration order.
    framework::Ref<MyCmd> pMyCmd;
    std::string bildpfad1;

protected:
    std::vector<framework::Ref<framework::MemoryBlock>> data;

public:
    std::vector<framework::Ref<framework::Picture>> images;

protected:
    std::vector<GifPaletteZQM> palettes;

public:
    int32_t aniflag = 0;
    std::string bildpfad2;
    framework::Ref<MyCmd> pMyCmd2;
    framework::Ref<MyCmd> pMyCmd3;
    framework::Ref<MyCmd> pMyCmd4;
    int32_t Rprogress = 0;
    int32_t Pprogress = 0;

    // Calls step as a list run hands it an item: with the run's report, which the step takes
    // when it starts (takeStepMessages).
    void runListStep(void (Window1::*step)(), const std::shared_ptr<ListReport> &report);
    // Where the messages of a step that starts now go. Only the step that a list run calls takes
    // that run's report; any other, also one that a click starts while the list's step lets
    // events run, shows its messages itself.
    StepMessages takeStepMessages() {
        return StepMessages(std::exchange(listReportHandedOver_, nullptr));
    }

    // The controls, from their creation on.
    const Window1Controls &ui() const { return ui_; }
    // Whether the "loreo" layout is chosen rather than "photoscope".
    bool loreoChosen() const { return ui_.RadioButton1->Value(); }
    // Shows or hides the progress wheel that says a step is under way.
    void showWheel(bool shown) const { ui_.ProgressWheel1->setVisible(shown); }
    // The size that thumbnails are decoded to cover: that of the largest thumbnail canvas.
    struct ThumbnailFit {
        int32_t width = 1;
        int32_t height = 1;
    };
    ThumbnailFit thumbnailFit() const;
    // What the thumbnails show, for the check of an extraction's pictures.
    std::shared_ptr<const ShownPictures> shownPictures() const { return thumbnails_; }

private:
    Window1Controls ui_;
    framework::Ref<framework::MenuItem> menuItem(std::string_view name) const;
    std::vector<std::pair<framework::Ref<framework::Canvas>, std::string>> thumbnailFiles();
    // Shows the picture of each file in its canvas.
    void showThumbnails(
        const std::vector<std::pair<framework::Ref<framework::Canvas>, std::string>> &thumbnails);

    // What each thumbnail last showed; shared with the extractions' checks.
    std::shared_ptr<ShownPictures> thumbnails_ = std::make_shared<ShownPictures>();
    // A completion is reading the thumbnails; another completion has come since it began.
    bool readingThumbnails_ = false;
    bool thumbnailsChanged_ = false;
    // The report of the list run whose step is being called, until that step takes it.
    std::shared_ptr<ListReport> listReportHandedOver_;
    // 1 while a run of "exiftool list" or of "process list" is under way.
    int32_t extractionListRuns_ = 0;
    int32_t printListRuns_ = 0;
};

namespace implicit {
// The open main window, or a new one (constructed and shown).
framework::Ref<kelvaro::Window1> Window1();
}  // namespace implicit

}  // namespace kelvaro
