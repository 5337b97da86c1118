// Windows on QMainWindow: the content area is the central widget, the menu bar the window's own
// toolkit menu bar built from its MenuBar object. The framework's list of open windows holds one
// reference to each window from its construction until it is closed.
#include "framework/window.h"

#include "framework/application.h"
#include "framework/eventloop.h"
#include "menubuilder.h"
#include "qtbridge.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

#include <algorithm>

namespace framework {

namespace {

// Never destroyed: the list is emptied by RuntimeReleaseWindowLists while the toolkit lives, and
// exit handlers must not tear down windows (the toolkit exits by itself when its display is lost).
std::vector<Ref<Window>> &windowList() {
    static auto *list = new std::vector<Ref<Window>>;
    return *list;
}

int toolkitSize(int32_t value) { return std::clamp<int32_t>(value, 0, QWIDGETSIZE_MAX); }

}  // namespace

class WindowWidget : public QMainWindow {
public:
    explicit WindowWidget(Window &window) : window_(window) {}

protected:
    void closeEvent(QCloseEvent *event) override {
        event->accept();
        window_.closedByUser();
    }

private:
    Window &window_;
};

// The content area; its size hint is the window's Width x Height, so the toolkit sizes the
// window around it with the menu bar above.
class ContentWidget : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return hint; }
    QSize hint;
};

struct Window::Widgets {
    WindowWidget *main = nullptr;
    ContentWidget *content = nullptr;
};

Window::Window() : widgets_(std::make_unique<Widgets>()) {
    declareProperty("Placement", int32_t(0));
    declareProperty("Left", int32_t(0));
    declareProperty("Top", int32_t(0));
    declareProperty("Width", int32_t(300));
    declareProperty("Height", int32_t(300));
    declareProperty("MinWidth", int32_t(64));
    declareProperty("MinHeight", int32_t(64));
    declareProperty("MaxWidth", int32_t(32000));
    declareProperty("MaxHeight", int32_t(32000));
    declareProperty("Frame", int32_t(0));
    declareProperty("Composite", false);
    declareProperty("HasBackColor", false);
    declareProperty("BackColor", Color(0xFFFFFF));
    declareProperty("Title", std::string());
    declareProperty("Visible", false);
    declareProperty("FullScreen", false);
    declareProperty("MenuBarVisible", true);
    declareProperty("CloseButton", true);
    declareProperty("Resizeable", true);
    declareProperty("LiveResize", true);
    declareProperty("MaximizeButton", true);
    declareProperty("MinimizeButton", true);
    declareProperty("MacProcId", int32_t(0));

    widgets_->main = new WindowWidget(*this);
    widgets_->main->setAttribute(Qt::WA_DeleteOnClose, false);
    widgets_->content = new ContentWidget(widgets_->main);
    widgets_->main->setCentralWidget(widgets_->content);
    applyGeometry();
}

Window::~Window() {
    controls_.clear();
    delete widgets_->main;
}

QWidget *Window::widget() const { return widgets_->main; }
QWidget *Window::contentWidget() const { return widgets_->content; }

void Window::Constructor() {
    windowList().push_back(Ref<Window>(this));
    open_ = true;
    constructing_ = true;
    try {
        Layout();
        CreateControls();
    } catch (...) {
        constructing_ = false;
        open_ = false;
        std::erase(windowList(), Ref<Window>(this));
        throw;
    }
    constructing_ = false;
    if (Visible())
        Show();
}

void Window::AddControl(std::string_view name, Ref<RectControl> control) {
    if (!control)
        throw NilObjectException();
    if (controlByName(name))
        throw ProgrammingError("a control named " + std::string(name) + " exists already");
    control->setProperty("Name", std::string(name));
    controls_.push_back(std::move(control));
}

Ref<RectControl> Window::controlByName(std::string_view name) const {
    for (const auto &c : controls_)
        if (c->Name() == name)
            return c;
    return nullptr;
}

void Window::throwWrongClass(std::string_view name) {
    throw ProgrammingError("control " + std::string(name) + " is of another class");
}

void Window::setMenuBar(Ref<framework::MenuBar> bar) {
    menuBar_ = std::move(bar);
    widgets_->main->setMenuBar(menuBar_ ? buildMenuBar(*menuBar_) : new QMenuBar);
}

void Window::Show() {
    if (!open_)
        return;
    if (!menuBar_ && App() && App()->MenuBar())
        setMenuBar(App()->MenuBar());
    widgets_->main->menuBar()->setVisible(booleanProperty("MenuBarVisible"));
    if (!opened_) {
        applyFlags();
        applyGeometry();
        raiseOpen();
    }
    showing_ = true;
    setProperty("Visible", true);
    showing_ = false;
    if (booleanProperty("FullScreen"))
        widgets_->main->showFullScreen();
    else
        widgets_->main->show();
    widgets_->main->raise();
    widgets_->main->activateWindow();
}

// The controls' Open events, in creation order, and their keyboard order by TabIndex.
void Window::raiseOpen() {
    opened_ = true;
    for (const auto &c : std::vector<Ref<RectControl>>(controls_))
        invokeGuarded([&] { c->raise("Open"); });
    std::vector<RectControl *> order;
    for (const auto &c : controls_)
        order.push_back(c.get());
    std::stable_sort(order.begin(), order.end(), [](auto *a, auto *b) {
        return a->int32Property("TabIndex") < b->int32Property("TabIndex");
    });
    for (size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1]->widget(), order[i]->widget());
}

void Window::Close() {
    if (!open_)
        return;
    if (widgets_->main->isVisible())
        widgets_->main->close();
    else
        closedByUser();
}

// The window leaves the list at once, so it is no longer found; its last framework reference
// goes after the current event, since the toolkit may still be inside one of its handlers.
void Window::closedByUser() {
    if (!open_)
        return;
    open_ = false;
    auto &list = windowList();
    const auto it = std::find(list.begin(), list.end(), Ref<Window>(this));
    if (it == list.end())
        return;
    Ref<Window> last = std::move(*it);
    list.erase(it);
    QTimer::singleShot(0, QCoreApplication::instance(), [held = std::move(last)] {});
}

void Window::propertyChanged(const std::string &name) {
    QMainWindow *main = widgets_->main;
    if (name == "Width" || name == "Height" || name == "MinWidth" || name == "MinHeight" ||
        name == "MaxWidth" || name == "MaxHeight" || name == "Resizeable")
        applyGeometry();
    else if (name == "Title")
        main->setWindowTitle(toQString(Title()));
    else if (name == "Visible" && !constructing_ && !showing_) {
        if (Visible() && !main->isVisible())
            Show();
        else if (!Visible())
            main->hide();
    } else if (name == "MenuBarVisible" && main->menuBar())
        main->menuBar()->setVisible(booleanProperty(name));
}

// The content area is Width x Height; a window that cannot be resized is fixed at that size,
// one that can keeps its content within the limits.
void Window::applyGeometry() {
    QMainWindow *main = widgets_->main;
    ContentWidget *content = widgets_->content;
    content->hint = QSize(toolkitSize(Width()), toolkitSize(Height()));
    if (booleanProperty("Resizeable")) {
        main->layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
        content->setMinimumSize(toolkitSize(int32Property("MinWidth")),
                                toolkitSize(int32Property("MinHeight")));
        content->setMaximumSize(toolkitSize(int32Property("MaxWidth")),
                                toolkitSize(int32Property("MaxHeight")));
    } else {
        content->setFixedSize(content->hint);
        main->layout()->setSizeConstraint(QLayout::SetFixedSize);
    }
    content->updateGeometry();
    // Not adjustSize: it would hold a large window to a part of the screen.
    main->resize(main->sizeHint());
}

void Window::applyFlags() {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (booleanProperty("CloseButton"))
        flags |= Qt::WindowCloseButtonHint;
    if (booleanProperty("MinimizeButton"))
        flags |= Qt::WindowMinimizeButtonHint;
    if (booleanProperty("MaximizeButton") && booleanProperty("Resizeable"))
        flags |= Qt::WindowMaximizeButtonHint;
    widgets_->main->setWindowFlags(flags);
}

Ref<Window> GetImplicitWindow(std::string_view className) {
    for (const auto &w : windowList())
        if (w->isOpen() && className == w->registeredClassName())
            return w;
    return nullptr;
}

std::vector<Ref<Window>> openWindows() { return windowList(); }

void RuntimeReleaseWindowLists() {
    auto windows = std::move(windowList());
    windowList().clear();
    for (auto &w : windows)
        w->Close();
}

Ref<RectControl> RuntimeWindowControlByName(const Window &window, std::string_view name) {
    return window.controlByName(name);
}

void InstallInstanceEventHandler(RectControl &control, std::string_view event,
                                 Ref<Delegate> delegate) {
    control.installHandler(event, std::move(delegate));
}

}  // namespace framework
