// The controls a window holds: the RectControl base (place, size, visibility, events, drop kinds)
// and the eight control classes. A control is made through its window (Window::New), registered
// under a name (Window::AddControl) and configured through its properties, usually by a Property
// block. Every property that a class declares can be read back by name.
#pragma once

#include "framework/events.h"
#include "framework/object.h"
#include "framework/picture.h"
#include "framework/properties.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace framework {

class Window;

class RectControl : public Object, public PropertyHolder {
public:
    ~RectControl() override;

    // The framework's class name: "PushButton", "Canvas", ...
    const std::string &className() const { return className_; }
    // The window that made the control; nil-safe only while the window lives.
    Window &window() const { return *window_; }

    const std::string &Name() const { return stringProperty("Name"); }
    int32_t Left() const { return int32Property("Left"); }
    int32_t Top() const { return int32Property("Top"); }
    int32_t Width() const { return int32Property("Width"); }
    int32_t Height() const { return int32Property("Height"); }
    bool Visible() const { return booleanProperty("Visible"); }
    void setVisible(bool visible) { setProperty("Visible", visible); }
    bool Enabled() const { return booleanProperty("Enabled"); }
    void setEnabled(bool enabled) { setProperty("Enabled", enabled); }

    // The kinds of drop the control takes; DropObject is raised only for these, wherever in the
    // control the drop lands, and nothing else happens on a drop (a text control never inserts
    // the dropped text itself). A file type must be registered (FileType) before a control names
    // it, else ProgrammingError.
    void AcceptPictureDrop();
    void AcceptFileDrop(std::string_view fileTypeName);
    void AcceptTextDrop();
    bool acceptsDrops() const {
        return acceptsPictures_ || acceptsText_ || !acceptedFileTypes_.empty();
    }
    bool acceptsPictureDrops() const { return acceptsPictures_; }
    bool acceptsTextDrops() const { return acceptsText_; }
    const std::vector<std::string> &acceptedFileTypes() const { return acceptedFileTypes_; }

    // Binds delegate to the named event of this control. The event must be one the class raises
    // and the delegate's signature must be the event's (else ProgrammingError). A second binding
    // of the same event replaces the first.
    void installHandler(std::string_view event, Ref<Delegate> delegate);
    bool hasHandler(std::string_view event) const;
    // The events the class raises, with their signature texts.
    const std::map<std::string, std::string, std::less<>> &events() const { return events_; }

    // Raising events; each is a no-op when no handler is bound. These run the handler directly;
    // the toolkit's callbacks reach them through invokeGuarded.
    void raise(std::string_view event);
    void raiseDropObject(DragItem &item, int32_t action);
    bool raiseMouseDown(int32_t x, int32_t y);
    void raiseMouseUp(int32_t x, int32_t y);
    void raisePaint(Graphics &g);

    // The toolkit widget behind the control (for the framework and for tests that drive it).
    QWidget *widget() const;

protected:
    RectControl(Window &window, std::string className, QWidget *widget);
    void declareEvent(std::string name, std::string_view signature);
    void declareTextProperties();
    // What a text field and a text area share: their text, its colours, limits and editing.
    void declareEditableTextProperties();
    // Stores a value that the user changed in the widget, without writing it back to the widget.
    void storeFromWidget(std::string_view name, PropertyValue value);
    // Mirrors a property that code set into the widget; subclasses handle their own properties
    // and pass the rest on.
    virtual void applyProperty(const std::string &name);
    virtual void applyFont();

private:
    void propertyChanged(const std::string &name) final;
    const Delegate *handler(std::string_view event, std::string_view signature) const;
    void applyGeometry();
    void acceptDrops();

    Window *window_;
    std::string className_;
    struct WidgetHandle;
    std::unique_ptr<WidgetHandle> widget_;
    std::map<std::string, std::string, std::less<>> events_;
    std::map<std::string, Ref<Delegate>, std::less<>> handlers_;
    std::vector<std::string> acceptedFileTypes_;
    bool acceptsPictures_ = false;
    bool acceptsText_ = false;
    bool storing_ = false;
    bool mouseUpWanted_ = false;
    friend class ControlEvents;
};

class PushButton : public RectControl {
public:
    explicit PushButton(Window &window);
    const std::string &Caption() const { return stringProperty("Caption"); }
    void setCaption(std::string_view caption) { setProperty("Caption", std::string(caption)); }

protected:
    void applyProperty(const std::string &name) override;
};

class StaticText : public RectControl {
public:
    explicit StaticText(Window &window);
    // Lines of a multi-line text are separated by Chr(13).
    const std::string &Text() const { return stringProperty("Text"); }
    void setText(std::string_view text) { setProperty("Text", std::string(text)); }
    float TextSize() const { return singleProperty("TextSize"); }
    void setTextSize(float size) { setProperty("TextSize", size); }

protected:
    void applyProperty(const std::string &name) override;
};

class TextField : public RectControl {
public:
    explicit TextField(Window &window);
    const std::string &Text() const { return stringProperty("Text"); }
    void setText(std::string_view text) { setProperty("Text", std::string(text)); }

protected:
    void applyProperty(const std::string &name) override;
};

// Multi-line text. Text gives its lines joined by Chr(13), whatever the toolkit stores, and takes
// Chr(13), Chr(10) or both as a line break.
class TextArea : public RectControl {
public:
    explicit TextArea(Window &window);
    const std::string &Text() const { return stringProperty("Text"); }
    void setText(std::string_view text) { setProperty("Text", std::string(text)); }

protected:
    void applyProperty(const std::string &name) override;
};

class Canvas : public RectControl {
public:
    explicit Canvas(Window &window);
    // The canvas's picture, or nil; setting it repaints the canvas. The canvas itself draws
    // nothing of it: its Paint handler does.
    const Ref<Picture> &Backdrop() const { return backdrop_; }
    void setBackdrop(Ref<Picture> picture);
    // Counts the settings of Backdrop, so that a caller can tell whether it is still the picture
    // that it set itself.
    uint64_t backdropSettings() const { return backdropSettings_; }
    // Paints the canvas now into a picture of its size (white where nothing is drawn).
    Ref<Picture> renderToPicture();

protected:
    void applyProperty(const std::string &name) override;

private:
    Ref<Picture> backdrop_;
    uint64_t backdropSettings_ = 0;
};

class RadioButton : public RectControl {
public:
    explicit RadioButton(Window &window);
    const std::string &Caption() const { return stringProperty("Caption"); }
    bool Value() const { return booleanProperty("Value"); }
    // Selecting from code raises no Action: Action stands for the user's choice.
    void setValue(bool value) { setProperty("Value", value); }

protected:
    void applyProperty(const std::string &name) override;

private:
    bool applyingValue_ = false;
};

class Listbox : public RectControl {
public:
    explicit Listbox(Window &window);
    void AddRow(std::string_view text);
    int32_t ListCount() const;
    std::string List(int32_t row) const;
};

class ProgressWheel : public RectControl {
public:
    explicit ProgressWheel(Window &window);
};

}  // namespace framework
