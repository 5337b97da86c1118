// Windows: a titled top-level window with a content area of Width x Height pixels, a menu bar,
// and controls placed by pixel coordinates in that area. The framework keeps a window alive from
// its construction until it is closed, and finds an open window by its registered class name.
#pragma once

#include "framework/controls.h"
#include "framework/menu.h"
#include "framework/object.h"
#include "framework/properties.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace framework {

class Window : public Object, public PropertyHolder {
public:
    Window();
    ~Window() override;

    // The name under which the framework finds the open window of this class.
    virtual const char *registeredClassName() const { return "Window"; }

    // The construction: raises Layout, then CreateControls; a window whose Visible is then True
    // is shown. The framework holds the window from here until it is closed.
    void Constructor();

    // Makes a control of class T for this window (not yet registered).
    template <class T>
    Ref<T> New() {
        return make<T>(*this);
    }
    // Registers control under name; a name already taken raises ProgrammingError.
    void AddControl(std::string_view name, Ref<RectControl> control);
    // The control of that name, or nil.
    Ref<RectControl> controlByName(std::string_view name) const;
    // The control of that name as class T; nil if there is none, ProgrammingError if it is of
    // another class.
    template <class T>
    Ref<T> control(std::string_view name) const {
        Ref<RectControl> c = controlByName(name);
        if (!c)
            return nullptr;
        Ref<T> typed = dynamicCast<T>(c);
        if (!typed)
            throwWrongClass(name);
        return typed;
    }
    // In creation order.
    const std::vector<Ref<RectControl>> &controls() const { return controls_; }

    const Ref<framework::MenuBar> &MenuBar() const { return menuBar_; }
    void setMenuBar(Ref<framework::MenuBar> bar);

    int32_t Width() const { return int32Property("Width"); }
    int32_t Height() const { return int32Property("Height"); }
    const std::string &Title() const { return stringProperty("Title"); }
    bool Visible() const { return booleanProperty("Visible"); }

    // Shows the window (and brings it to the front); the first showing raises the controls' Open.
    void Show();
    // Closes the window as its close button does.
    void Close();
    bool isOpen() const { return open_; }
    // Whether the window's controls have had their Open event.
    bool opened() const { return opened_; }

    // The toolkit's top-level widget and the content area that holds the controls.
    QWidget *widget() const;
    QWidget *contentWidget() const;

protected:
    // The window's construction events; a class handles them by overriding.
    virtual void Layout() {}
    virtual void CreateControls() {}
    void propertyChanged(const std::string &name) override;

private:
    friend class WindowWidget;
    [[noreturn]] static void throwWrongClass(std::string_view name);
    void applyGeometry();
    void applyFlags();
    void raiseOpen();
    void closedByUser();

    struct Widgets;
    std::unique_ptr<Widgets> widgets_;
    std::vector<Ref<RectControl>> controls_;
    Ref<framework::MenuBar> menuBar_;
    bool constructing_ = false;
    bool showing_ = false;
    bool open_ = false;
    bool opened_ = false;
};

// The open window registered under className, or nil.
Ref<Window> GetImplicitWindow(std::string_view className);
// The open windows, oldest first.
std::vector<Ref<Window>> openWindows();
// Lets go of every window the framework holds (at shut-down).
void RuntimeReleaseWindowLists();

Ref<RectControl> RuntimeWindowControlByName(const Window &window, std::string_view name);
void InstallInstanceEventHandler(RectControl &control, std::string_view event,
                                 Ref<Delegate> delegate);

}  // namespace framework
